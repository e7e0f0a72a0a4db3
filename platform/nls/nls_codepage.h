// Code-page conversion of the platform layer: MultiByteToWideChar,
// WideCharToMultiByte and GetCPInfo under their Windows names and
// signatures, implemented over iconv with a table of the Windows code-page
// numbers this platform can convert.
//
// The system's pages (CP_ACP 0, CP_OEMCP 1, CP_THREAD_ACP 3) are UTF-8 here,
// as CP_UTF8 (65001) is; the layer converts them itself. Every other page
// of the table goes through iconv; a page outside the table fails.
//
// Conversions follow the Windows rules: a source count of -1 means "up to
// and including the terminating zero"; an output count of 0 asks for the
// size needed; too small an output fails. Without MB_ERR_INVALID_CHARS a
// byte sequence the page does not define becomes U+FFFD, and a character a
// page cannot hold becomes the page's default character ("?", or the
// caller's). 0 is the answer of every failure.
#pragma once

#include "platform/base/pl_types.h"

typedef const char* LPCCH;
typedef char* LPSTR;
typedef const WCHAR* LPCWCH;
typedef BOOL* LPBOOL;

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_THREAD_ACP = 3;
inline constexpr UINT CP_UTF8 = 65001;

// MultiByteToWideChar: fail on bytes the page does not define.
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
// WideCharToMultiByte: fail on a lone surrogate (UTF-8 only).
inline constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;

inline constexpr UINT MAX_LEADBYTES = 12;
inline constexpr UINT MAX_DEFAULTCHAR = 2;

struct CPINFO {
  UINT MaxCharSize;  // the longest character, in bytes
  BYTE DefaultChar[MAX_DEFAULTCHAR];
  BYTE LeadByte[MAX_LEADBYTES];  // ranges of lead bytes, pairs ended by 0, 0
};
typedef CPINFO* LPCPINFO;

// The size of the longest character of the page, its default character and
// the lead-byte ranges of a double-byte page; FALSE for a page outside the
// table and for the UTF-16 and UTF-32 pages (which are no byte pages).
BOOL GetCPInfo(UINT CodePage, LPCPINFO lpCPInfo);

// Bytes of the page to UTF-16. Returns the units written (or needed, with
// an output count of 0); 0 on failure.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar);

// UTF-16 to bytes of the page. lpDefaultChar replaces "?" for characters
// the page cannot hold and *lpUsedDefaultChar tells whether it was needed
// (both must be null for the UTF-8 pages). Returns the bytes written (or
// needed); 0 on failure.
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                        int cbMultiByte, LPCCH lpDefaultChar, LPBOOL lpUsedDefaultChar);

namespace platform {

// The iconv name of a Windows code page of the table, or null. The UTF-8
// pages (0, 1, 3, 65001) answer "UTF-8".
const char* code_page_converter_name(unsigned code_page);

}  // namespace platform
