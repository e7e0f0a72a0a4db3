// The multi-language service's font linking: which legacy code pages can
// write a piece of text, the script of a code page, and the installed fonts
// of a script.
//
// The class CMultiLanguage (in-process) answers IMultiLanguage, whose own
// calls the engine does not make, and IMLangFontLink2, of which four calls
// are served:
//
// - Code-page sets are bit sets of the fifteen legacy pages below (FS_*).
//   Whether a page writes a UTF-16 unit is found by an iconv round trip:
//   the unit converts without loss and converts back to itself. A
//   surrogate half, written by no legacy page, has the empty set.
// - GetStrCodePages takes units from the start while the running set (the
//   intersection of the units' sets) stays non-empty; while that set holds
//   a page of the priority set, it also stops before a unit that would
//   leave none of them. At least one unit is always taken.
// - CodePageToScriptID knows the fifteen pages; any other number (a code
//   page set among them) fails with E_FAIL.
// - GetScriptFontInfo lists installed families from fontconfig, in
//   fontconfig's order of preference: those that cover the script's
//   language (any family for sidDefault), proportional or fixed-pitch as
//   the flags ask (both when both are asked). A family whose name does not
//   fit the record's 32 units with its terminating zero is left out rather
//   than cut, since a cut name names no font. With a null record array the
//   count is answered alone; else at most *count records are filled.
//
// Costs: the iconv converters are opened once per process and used under
// one lock; a code-page set costs fifteen round trips. A script's list is
// made from fontconfig once per script and flags and kept for the process
// (fonts installed later are not seen).
#pragma once

#include "platform/base/pl_types.h"
#include "platform/com/pl_com.h"

typedef BYTE SCRIPT_ID;
typedef ULONGLONG SCRIPT_IDS;

constexpr SCRIPT_ID sidDefault = 0, sidLatin = 4, sidGreek = 5, sidCyrillic = 6, sidHebrew = 8, sidArabic = 9,
                    sidThai = 19, sidHangul = 23, sidKana = 24, sidHan = 26;

// The code-page bits of a set.
constexpr DWORD FS_LATIN1 = 0x1, FS_LATIN2 = 0x2, FS_CYRILLIC = 0x4, FS_GREEK = 0x8, FS_TURKISH = 0x10,
                FS_HEBREW = 0x20, FS_ARABIC = 0x40, FS_BALTIC = 0x80, FS_VIETNAMESE = 0x100, FS_THAI = 0x10000,
                FS_JISJAPAN = 0x20000, FS_CHINESESIMP = 0x40000, FS_WANSUNG = 0x80000, FS_CHINESETRAD = 0x100000,
                FS_JOHAB = 0x200000;

constexpr DWORD SCRIPTCONTF_FIXED_FONT = 0x1, SCRIPTCONTF_PROPORTIONAL_FONT = 0x2;
constexpr int MAX_MIMEFACE_NAME = 32;

struct SCRIPTFONTINFO {
  SCRIPT_IDS scripts;  // the bit of each script the family serves (1 << sid)
  WCHAR wszFont[MAX_MIMEFACE_NAME];
};

struct IMultiLanguage : IUnknown {
  // {275C23E1-3747-11D0-9FEA-00AA003F8646}
  static constexpr GUID iid = {0x275C23E1, 0x3747, 0x11D0, {0x9F, 0xEA, 0x00, 0xAA, 0x00, 0x3F, 0x86, 0x46}};

 protected:
  ~IMultiLanguage() = default;
};

struct IMLangFontLink2 : IUnknown {
  // {DCCFC162-2B38-11D2-B7EC-00C04F8F5D9A}
  static constexpr GUID iid = {0xDCCFC162, 0x2B38, 0x11D2, {0xB7, 0xEC, 0x00, 0xC0, 0x4F, 0x8F, 0x5D, 0x9A}};
  // The set of the longest start of the text that one set of pages writes
  // (see above) and how many units that start has: S_OK; E_INVALIDARG for
  // no text or a count below 1; out-parameters may be null.
  virtual HRESULT GetStrCodePages(const WCHAR* text, LONG count, DWORD priority, DWORD* code_pages,
                                  LONG* processed) = 0;
  // The set holding the one page: S_OK; E_FAIL for a page not among the
  // fifteen; E_INVALIDARG without `out`.
  virtual HRESULT CodePageToCodePages(UINT code_page, DWORD* out) = 0;
  // The script of the page: S_OK; E_FAIL for an unknown page; E_INVALIDARG
  // without `out`.
  virtual HRESULT CodePageToScriptID(UINT code_page, SCRIPT_ID* out) = 0;
  // The families of the script (see above): S_OK; E_INVALIDARG without
  // `count`.
  virtual HRESULT GetScriptFontInfo(SCRIPT_ID script, DWORD flags, UINT* count, SCRIPTFONTINFO* fonts) = 0;

 protected:
  ~IMLangFontLink2() = default;
};

// {275C23E2-3747-11D0-9FEA-00AA003F8646}
inline constexpr GUID CLSID_CMultiLanguage = {
    0x275C23E2, 0x3747, 0x11D0, {0x9F, 0xEA, 0x00, 0xAA, 0x00, 0x3F, 0x86, 0x46}};

namespace platform {

// Adds CMultiLanguage to the process's class table (in-process); the
// application does this once as it starts, as installing it would.
void register_multi_language_class();

}  // namespace platform
