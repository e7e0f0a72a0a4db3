// National-language support of the platform layer: locale identifiers,
// locale items, number, currency, date and time formatting and locale-aware
// string comparison, under their Windows names and signatures, implemented
// over ICU.
//
// Locale identifiers (LCIDs) are the Windows numbers (0x0409 en-US, 0x0407
// de-DE, ...). The layer knows a fixed table of them, each with its BCP-47
// name; ICU supplies the facts of each locale. 0x0400 (LOCALE_USER_DEFAULT)
// and 0 stand for the user's locale, taken from LC_ALL, LC_MESSAGES or LANG;
// 0x0800 (LOCALE_SYSTEM_DEFAULT) for the system's, taken from LANG in
// /etc/default/locale or /etc/locale.conf; 0x007F (LOCALE_INVARIANT) for the
// invariant locale (English names, "." and ",", the generic currency sign).
// The process locale of the C library is never consulted.
//
// Text is UTF-16 (char16_t); narrow text (CompareStringA) is UTF-8. Results
// follow the Windows conventions: counts include the terminating zero, a
// count of 0 asks for the size needed, and 0 is the answer of every failure
// (an unknown locale, bad flags, a malformed value, a buffer too small).
#pragma once

#include "platform/base/pl_types.h"

// --- records ----------------------------------------------------------------------
struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;      // 1-12
  WORD wDayOfWeek;  // 0 Sunday .. 6 Saturday (ignored on input)
  WORD wDay;        // 1-31
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

struct NUMBERFMTW {
  UINT NumDigits;    // fractional digits, 0-9
  UINT LeadingZero;  // 1: "0.5", 0: ".5"
  UINT Grouping;     // group sizes as digits: 3 = 3 repeated, 30 = one group of 3, 32 = 3 then 2s
  LPWSTR lpDecimalSep;
  LPWSTR lpThousandSep;
  UINT NegativeOrder;  // 0 "(1.1)", 1 "-1.1", 2 "- 1.1", 3 "1.1-", 4 "1.1 -"
};

struct CURRENCYFMTW {
  UINT NumDigits;
  UINT LeadingZero;
  UINT Grouping;
  LPWSTR lpDecimalSep;
  LPWSTR lpThousandSep;
  UINT NegativeOrder;  // 0-15, see nls_format.cpp
  UINT PositiveOrder;  // 0 "$1.1", 1 "1.1$", 2 "$ 1.1", 3 "1.1 $"
  LPWSTR lpCurrencySymbol;
};

typedef DWORD LCTYPE;

// --- locale identifiers -----------------------------------------------------------------
inline constexpr DWORD LOCALE_INVARIANT = 0x007F;
inline constexpr DWORD LOCALE_USER_DEFAULT = 0x0400;
inline constexpr DWORD LOCALE_SYSTEM_DEFAULT = 0x0800;

// --- locale items (GetLocaleInfoW) ---------------------------------------------------
inline constexpr DWORD LOCALE_NOUSEROVERRIDE = 0x80000000;
inline constexpr DWORD LOCALE_USE_CP_ACP = 0x40000000;
inline constexpr DWORD LOCALE_RETURN_NUMBER = 0x20000000;

inline constexpr DWORD LOCALE_SDECIMAL = 0x0E;
inline constexpr DWORD LOCALE_STHOUSAND = 0x0F;
inline constexpr DWORD LOCALE_SGROUPING = 0x10;
inline constexpr DWORD LOCALE_IDIGITS = 0x11;
inline constexpr DWORD LOCALE_ILZERO = 0x12;
inline constexpr DWORD LOCALE_SCURRENCY = 0x14;
inline constexpr DWORD LOCALE_SMONDECIMALSEP = 0x16;
inline constexpr DWORD LOCALE_SMONTHOUSANDSEP = 0x17;
inline constexpr DWORD LOCALE_SMONGROUPING = 0x18;
inline constexpr DWORD LOCALE_ICURRDIGITS = 0x19;
inline constexpr DWORD LOCALE_ICURRENCY = 0x1B;
inline constexpr DWORD LOCALE_INEGCURR = 0x1C;
inline constexpr DWORD LOCALE_SDATE = 0x1D;
inline constexpr DWORD LOCALE_STIME = 0x1E;
inline constexpr DWORD LOCALE_SSHORTDATE = 0x1F;
inline constexpr DWORD LOCALE_SLONGDATE = 0x20;
inline constexpr DWORD LOCALE_IDATE = 0x21;
inline constexpr DWORD LOCALE_ITIME = 0x23;
inline constexpr DWORD LOCALE_S1159 = 0x28;
inline constexpr DWORD LOCALE_S2359 = 0x29;
inline constexpr DWORD LOCALE_SDAYNAME1 = 0x2A;          // Monday; ..7 = 0x30 Sunday
inline constexpr DWORD LOCALE_SABBREVDAYNAME1 = 0x31;    // ..7 = 0x37
inline constexpr DWORD LOCALE_SSHORTESTDAYNAME1 = 0x60;  // ..7 = 0x66
inline constexpr DWORD LOCALE_SMONTHNAME1 = 0x38;        // ..12 = 0x43
inline constexpr DWORD LOCALE_SABBREVMONTHNAME1 = 0x44;  // ..12 = 0x4F
inline constexpr DWORD LOCALE_SPOSITIVESIGN = 0x50;
inline constexpr DWORD LOCALE_SNEGATIVESIGN = 0x51;
inline constexpr DWORD LOCALE_SISO639LANGNAME = 0x59;
inline constexpr DWORD LOCALE_SISO3166CTRYNAME = 0x5A;
inline constexpr DWORD LOCALE_SNAME = 0x5C;
inline constexpr DWORD LOCALE_STIMEFORMAT = 0x1003;
inline constexpr DWORD LOCALE_IDEFAULTANSICODEPAGE = 0x1004;
inline constexpr DWORD LOCALE_ITIMEMARKPOSN = 0x1005;
inline constexpr DWORD LOCALE_IFIRSTDAYOFWEEK = 0x100C;
inline constexpr DWORD LOCALE_INEGNUMBER = 0x1010;

// --- formatting flags ---------------------------------------------------------------
inline constexpr DWORD DATE_SHORTDATE = 0x1;
inline constexpr DWORD DATE_LONGDATE = 0x2;
inline constexpr DWORD TIME_NOMINUTESORSECONDS = 0x1;
inline constexpr DWORD TIME_NOSECONDS = 0x2;
inline constexpr DWORD TIME_NOTIMEMARKER = 0x4;
inline constexpr DWORD TIME_FORCE24HOURFORMAT = 0x8;

// --- comparison flags and results --------------------------------------------------------
inline constexpr DWORD NORM_IGNORECASE = 0x1;
inline constexpr DWORD NORM_IGNORENONSPACE = 0x2;
inline constexpr DWORD NORM_IGNORESYMBOLS = 0x4;
inline constexpr DWORD SORT_DIGITSASNUMBERS = 0x8;
inline constexpr DWORD LINGUISTIC_IGNORECASE = 0x10;
inline constexpr DWORD LINGUISTIC_IGNOREDIACRITIC = 0x20;
inline constexpr DWORD SORT_STRINGSORT = 0x1000;
inline constexpr DWORD NORM_IGNOREKANATYPE = 0x10000;
inline constexpr DWORD NORM_IGNOREWIDTH = 0x20000;
inline constexpr DWORD NORM_LINGUISTIC_CASING = 0x8000000;

inline constexpr int CSTR_LESS_THAN = 1;
inline constexpr int CSTR_EQUAL = 2;
inline constexpr int CSTR_GREATER_THAN = 3;

// --- functions ----------------------------------------------------------------------

// The text of a locale item (with LOCALE_RETURN_NUMBER: its number, written
// as a 32-bit word into the buffer, which must hold 2 characters; the answer
// is then 2). Counts include the terminator; 0 on failure.
int GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData);

// Formats a number given as text: an optional leading "-", digits and at
// most one "."; anything else fails. Without a format record the locale's
// own settings apply (dwFlags may then be LOCALE_NOUSEROVERRIDE); with one,
// dwFlags must be 0. The value is rounded half away from zero to NumDigits.
int GetNumberFormatW(LCID Locale, DWORD dwFlags, LPCWSTR lpValue, const NUMBERFMTW* lpFormat, LPWSTR lpNumberStr,
                     int cchNumber);
int GetCurrencyFormatW(LCID Locale, DWORD dwFlags, LPCWSTR lpValue, const CURRENCYFMTW* lpFormat, LPWSTR lpCurrencyStr,
                       int cchCurrency);

// Formats a date with a picture (d dd ddd dddd, M MM MMM MMMM, y yy yyyy,
// g gg, text in apostrophes) or, without one, the locale's short or long
// date (DATE_SHORTDATE / DATE_LONGDATE; a picture and one of these flags
// fail together). A null date is today. Years 1-30827.
int GetDateFormatW(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpDate, LPCWSTR lpFormat, LPWSTR lpDateStr,
                   int cchDate);
// Formats a time with a picture (h hh H HH m mm s ss t tt, text in
// apostrophes) or, without one, the locale's time format; the TIME_* flags
// drop parts (a dropped part takes the separator before it along).
int GetTimeFormatW(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpTime, LPCWSTR lpFormat, LPWSTR lpTimeStr,
                   int cchTime);

// Compares two texts under the locale's collation: CSTR_LESS_THAN,
// CSTR_EQUAL or CSTR_GREATER_THAN; 0 on failure. A count of -1 means "up to
// the terminating zero".
int CompareStringW(LCID Locale, DWORD dwCmpFlags, LPCWSTR lpString1, int cchCount1, LPCWSTR lpString2, int cchCount2);
// The same for UTF-8 texts (counts in bytes).
int CompareStringA(LCID Locale, DWORD dwCmpFlags, const char* lpString1, int cchCount1, const char* lpString2,
                   int cchCount2);

LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();

// The identifier of a BCP-47 name ("en-US", or a neutral "en"), compared
// without regard to letter case; "" gives LOCALE_INVARIANT, a null name the
// user's locale, an unknown name 0.
LCID LocaleNameToLCID(LPCWSTR lpName, DWORD dwFlags);

// The multi-language service's name lookup: 0 (S_OK) with the identifier of
// a known name; 1 (S_FALSE) with the identifier of its language when only
// the language part is known; 0x80004005 (E_FAIL), *plcid untouched,
// otherwise.
HRESULT GetLcidFromRfc1766(LCID* plcid, LPCWSTR rfc1766);
