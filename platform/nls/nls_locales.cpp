// Locale identifiers: the table of Windows identifiers and BCP-47 names,
// the default locales, and the name lookups.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/nls/nls.h"
#include "platform/nls/nls_internal.h"

namespace platform::nls {

namespace {

// Specific locales, each under its Windows identifier. Neutral identifiers
// (the language alone, sub-language 0) are derived from the first row of
// their language.
const locale_row rows[] = {
    {0x0401, "ar-SA"},      {0x0402, "bg-BG"},      {0x0403, "ca-ES"},      {0x0404, "zh-TW"},
    {0x0405, "cs-CZ"},      {0x0406, "da-DK"},      {0x0407, "de-DE"},      {0x0408, "el-GR"},
    {0x0409, "en-US"},      {0x040B, "fi-FI"},      {0x040C, "fr-FR"},      {0x040D, "he-IL"},
    {0x040E, "hu-HU"},      {0x040F, "is-IS"},      {0x0410, "it-IT"},      {0x0411, "ja-JP"},
    {0x0412, "ko-KR"},      {0x0413, "nl-NL"},      {0x0414, "nb-NO"},      {0x0415, "pl-PL"},
    {0x0416, "pt-BR"},      {0x0417, "rm-CH"},      {0x0418, "ro-RO"},      {0x0419, "ru-RU"},
    {0x041A, "hr-HR"},      {0x041B, "sk-SK"},      {0x041C, "sq-AL"},      {0x041D, "sv-SE"},
    {0x041E, "th-TH"},      {0x041F, "tr-TR"},      {0x0420, "ur-PK"},      {0x0421, "id-ID"},
    {0x0422, "uk-UA"},      {0x0423, "be-BY"},      {0x0424, "sl-SI"},      {0x0425, "et-EE"},
    {0x0426, "lv-LV"},      {0x0427, "lt-LT"},      {0x0428, "tg-Cyrl-TJ"}, {0x0429, "fa-IR"},
    {0x042A, "vi-VN"},      {0x042B, "hy-AM"},      {0x042C, "az-Latn-AZ"}, {0x042D, "eu-ES"},
    {0x042E, "hsb-DE"},     {0x042F, "mk-MK"},      {0x0432, "tn-ZA"},      {0x0434, "xh-ZA"},
    {0x0435, "zu-ZA"},      {0x0436, "af-ZA"},      {0x0437, "ka-GE"},      {0x0438, "fo-FO"},
    {0x0439, "hi-IN"},      {0x043A, "mt-MT"},      {0x043B, "se-NO"},      {0x043E, "ms-MY"},
    {0x043F, "kk-KZ"},      {0x0440, "ky-KG"},      {0x0441, "sw-KE"},      {0x0442, "tk-TM"},
    {0x0443, "uz-Latn-UZ"}, {0x0444, "tt-RU"},      {0x0445, "bn-IN"},      {0x0446, "pa-IN"},
    {0x0447, "gu-IN"},      {0x0448, "or-IN"},      {0x0449, "ta-IN"},      {0x044A, "te-IN"},
    {0x044B, "kn-IN"},      {0x044C, "ml-IN"},      {0x044D, "as-IN"},      {0x044E, "mr-IN"},
    {0x044F, "sa-IN"},      {0x0450, "mn-MN"},      {0x0451, "bo-CN"},      {0x0452, "cy-GB"},
    {0x0453, "km-KH"},      {0x0454, "lo-LA"},      {0x0455, "my-MM"},      {0x0456, "gl-ES"},
    {0x0457, "kok-IN"},     {0x045A, "syr-SY"},     {0x045B, "si-LK"},      {0x045E, "am-ET"},
    {0x0461, "ne-NP"},      {0x0462, "fy-NL"},      {0x0463, "ps-AF"},      {0x0464, "fil-PH"},
    {0x0465, "dv-MV"},      {0x0468, "ha-Latn-NG"}, {0x046A, "yo-NG"},      {0x046C, "nso-ZA"},
    {0x046D, "ba-RU"},      {0x046E, "lb-LU"},      {0x046F, "kl-GL"},      {0x0470, "ig-NG"},
    {0x0473, "ti-ET"},      {0x0475, "haw-US"},     {0x0478, "ii-CN"},      {0x047E, "br-FR"},
    {0x0480, "ug-CN"},      {0x0481, "mi-NZ"},      {0x0482, "oc-FR"},      {0x0483, "co-FR"},
    {0x0485, "sah-RU"},     {0x0487, "rw-RW"},      {0x0488, "wo-SN"},      {0x0491, "gd-GB"},
    {0x0801, "ar-IQ"},      {0x0804, "zh-CN"},      {0x0807, "de-CH"},      {0x0809, "en-GB"},
    {0x080A, "es-MX"},      {0x080C, "fr-BE"},      {0x0810, "it-CH"},      {0x0813, "nl-BE"},
    {0x0814, "nn-NO"},      {0x0816, "pt-PT"},      {0x081D, "sv-FI"},      {0x0820, "ur-IN"},
    {0x082C, "az-Cyrl-AZ"}, {0x082E, "dsb-DE"},     {0x083B, "se-SE"},      {0x083C, "ga-IE"},
    {0x083E, "ms-BN"},      {0x0843, "uz-Cyrl-UZ"}, {0x0845, "bn-BD"},      {0x0849, "ta-LK"},
    {0x0861, "ne-IN"},      {0x0873, "ti-ER"},      {0x0C01, "ar-EG"},      {0x0C04, "zh-HK"},
    {0x0C07, "de-AT"},      {0x0C09, "en-AU"},      {0x0C0A, "es-ES"},      {0x0C0C, "fr-CA"},
    {0x0C3B, "se-FI"},      {0x1001, "ar-LY"},      {0x1004, "zh-SG"},      {0x1007, "de-LU"},
    {0x1009, "en-CA"},      {0x100A, "es-GT"},      {0x100C, "fr-CH"},      {0x101A, "hr-BA"},
    {0x1401, "ar-DZ"},      {0x1404, "zh-MO"},      {0x1407, "de-LI"},      {0x1409, "en-NZ"},
    {0x140A, "es-CR"},      {0x140C, "fr-LU"},      {0x141A, "bs-Latn-BA"}, {0x1801, "ar-MA"},
    {0x1809, "en-IE"},      {0x180A, "es-PA"},      {0x180C, "fr-MC"},      {0x1C01, "ar-TN"},
    {0x1C09, "en-ZA"},      {0x1C0A, "es-DO"},      {0x2001, "ar-OM"},      {0x2009, "en-JM"},
    {0x200A, "es-VE"},      {0x2401, "ar-YE"},      {0x240A, "es-CO"},      {0x241A, "sr-Latn-RS"},
    {0x2801, "ar-SY"},      {0x2809, "en-BZ"},      {0x280A, "es-PE"},      {0x281A, "sr-Cyrl-RS"},
    {0x2C01, "ar-JO"},      {0x2C09, "en-TT"},      {0x2C0A, "es-AR"},      {0x2C1A, "sr-Latn-ME"},
    {0x3001, "ar-LB"},      {0x3009, "en-ZW"},      {0x300A, "es-EC"},      {0x301A, "sr-Cyrl-ME"},
    {0x3401, "ar-KW"},      {0x3409, "en-PH"},      {0x340A, "es-CL"},      {0x3801, "ar-AE"},
    {0x380A, "es-UY"},      {0x3C01, "ar-BH"},      {0x3C0A, "es-PY"},      {0x4001, "ar-QA"},
    {0x4009, "en-IN"},      {0x400A, "es-BO"},      {0x4409, "en-MY"},      {0x440A, "es-SV"},
    {0x4809, "en-SG"},      {0x480A, "es-HN"},      {0x4C0A, "es-NI"},      {0x500A, "es-PR"},
    {0x540A, "es-US"},
};

// Neutral rows: the primary language identifier and the language's name.
struct neutral_table {
  // Sized for the largest possible case, one language per row; only the first count entries are
  // filled.
  locale_row items[sizeof(rows) / sizeof(rows[0])];
  unsigned count = 0;
  // Owns the characters that items[].name points at. A copy of the table would keep pointing into
  // the strings of its source, so it has to be used in place.
  std::string names[sizeof(rows) / sizeof(rows[0])];
  // Walks the rows in table order and keeps the first of each primary language, so the order of
  // the rows decides which name a neutral identifier gets: 0x041A (hr-HR) and 0x241A (sr-Latn-RS)
  // both reduce to 0x1A, and the earlier row makes it "hr".
  neutral_table() {
    for (const locale_row& r : rows) {
      // The low ten bits hold the primary language and the bits above them the sub-language:
      // 0x0C07 (de-AT) and 0x0407 (de-DE) both give 0x07.
      const uint32_t id = r.lcid & 0x3FF;
      bool seen = false;
      for (unsigned i = 0; i < count; ++i) seen = seen || items[i].lcid == id;
      if (seen) continue;
      // Cuts at the first hyphen, so a script goes together with the region: "tg-Cyrl-TJ" becomes
      // "tg".
      const char* dash = std::strchr(r.name, '-');
      names[count] = dash ? std::string(r.name, size_t(dash - r.name)) : std::string(r.name);
      items[count] = locale_row{id, nullptr};
      ++count;
    }
    for (unsigned i = 0; i < count; ++i) items[i].name = names[i].c_str();
  }
};

// Built on the first call, once even when several threads arrive together. The table then stays in
// place, which lets the lookups return pointers to its rows.
const neutral_table& neutrals() {
  static const neutral_table t;
  return t;
}

// Kept apart from both tables; find_lcid and find_name check for it explicitly before they search.
const locale_row invariant_row = {LOCALE_INVARIANT, ""};

// Folds ASCII letters only, independent of the C locale; other characters have to match exactly.
char16_t lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

// Equal only when both texts end together. With "en" against "en-US" the loop stops after two
// characters and the final test finds '-' instead of the terminator, so a language does not match
// its regional row.
bool same_name(const std::u16string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size(); ++i) {
    // The row's name ended first; stopping here also keeps the index inside that string.
    if (!b[i]) return false;
    if (lower(a[i]) != lower(char16_t((unsigned char)b[i]))) return false;
  }
  return b[i] == 0;
}

// A POSIX locale text as a BCP-47 name: "de_DE.UTF-8@euro" -> "de-DE".
std::u16string posix_to_bcp47(const char* posix) {
  std::u16string out;
  // The copy ends at the first '.' or '@', so the character set and any modifier play no part in
  // the choice of locale.
  for (const char* p = posix; *p && *p != '.' && *p != '@'; ++p) out += *p == '_' ? u'-' : char16_t((unsigned char)*p);
  return out;
}

// Goes through a null-terminated list of variable names in order of priority. The first one that
// is set and not empty decides, even if its locale is unknown: with LC_ALL=C and LANG=de_DE the
// result is en-US, and LANG is not looked at.
uint32_t lcid_from_env(const char* const* vars) {
  for (const char* const* v = vars; *v; ++v) {
    const char* s = std::getenv(*v);
    if (s && *s) return lcid_of_posix_name(s);
  }
  // Zero means that no variable had a value. It cannot be confused with a result, because
  // lcid_of_posix_name does not return 0.
  return 0;
}

// LANG=... in a system locale file, or empty.
std::string lang_from_file(const char* path) {
  // A file that cannot be opened makes the first getline fail, so it gives the same empty result
  // as a file without the setting.
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line)) {
    size_t i = line.find("LANG=");
    // The key has to start the line, which passes over comments, indented lines and keys such as
    // LC_LANG=. LANGUAGE= does not contain the searched text at all.
    if (i != 0) continue;
    std::string v = line.substr(5);
    // LANG="de_DE.UTF-8" yields de_DE.UTF-8. The size test comes first because size() - 2 would
    // wrap around for a shorter value.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) v = v.substr(1, v.size() - 2);
    // The first matching line ends the search, even when its value is empty.
    return v;
  }
  return std::string();
}

}  // namespace

// Does not return 0, so callers can use the result as an identifier without a further check. A
// text with a language alone gives the neutral identifier: "de" becomes 0x07.
uint32_t lcid_of_posix_name(const char* posix) {
  if (!posix || !*posix) return 0x0409;
  const std::u16string name = posix_to_bcp47(posix);
  const locale_row* r = find_name(name);
  // The invariant row turns up when nothing precedes the '.' or '@', as in ".UTF-8", because the
  // name is then empty. "C" and "POSIX" have no row and arrive here as null.
  if (!r || r->lcid == LOCALE_INVARIANT) return 0x0409;  // "C", "POSIX" and unknown names
  return r->lcid;
}

// The result points into storage that lasts for the whole program; callers must not free it.
const locale_row* find_lcid(uint32_t lcid) {
  lcid &= 0xFFFF;  // the sort identifier plays no part here
  // Defaults are resolved before the search, so they go through the same tables as an explicit
  // identifier. This cannot loop: the default functions search by name and do not call back here.
  if (lcid == 0 || lcid == LOCALE_USER_DEFAULT)
    lcid = GetUserDefaultLCID();
  else if (lcid == LOCALE_SYSTEM_DEFAULT)
    lcid = GetSystemDefaultLCID();
  if (lcid == LOCALE_INVARIANT) return &invariant_row;
  for (const locale_row& r : rows)
    if (r.lcid == lcid) return &r;
  // Neutral identifiers lie below 0x400 and the specific rows start at 0x0401, so the two searches
  // cannot compete for the same number.
  const neutral_table& n = neutrals();
  for (unsigned i = 0; i < n.count; ++i)
    if (n.items[i].lcid == lcid) return &n.items[i];
  return nullptr;
}

const locale_row* find_name(const std::u16string& name) {
  // An empty name selects the invariant locale and is not treated as unknown; callers that want
  // something else for it must test beforehand, as GetLcidFromRfc1766 does for a leading hyphen.
  if (name.empty()) return &invariant_row;
  for (const locale_row& r : rows)
    if (same_name(name, r.name)) return &r;
  const neutral_table& n = neutrals();
  for (unsigned i = 0; i < n.count; ++i)
    if (same_name(name, n.items[i].name)) return &n.items[i];
  return nullptr;
}

}  // namespace platform::nls

// LC_ALL outranks LC_MESSAGES, which outranks LANG. The environment is read again on each call, so
// a change made while the program runs takes effect.
uint32_t GetUserDefaultLCID() {
  static const char* const vars[] = {"LC_ALL", "LC_MESSAGES", "LANG", nullptr};
  const uint32_t id = platform::nls::lcid_from_env(vars);
  return id ? id : 0x0409;
}

// Looks only at the system files, not at the environment, so it can differ from the user's
// default. The second file counts only when the first gives no value; a value that names an
// unknown locale still ends the search with en-US.
uint32_t GetSystemDefaultLCID() {
  for (const char* path : {"/etc/default/locale", "/etc/locale.conf"}) {
    const std::string lang = platform::nls::lang_from_file(path);
    if (!lang.empty()) return platform::nls::lcid_of_posix_name(lang.c_str());
  }
  return 0x0409;
}

// A null name means the user's default and an empty one the invariant locale. Zero reports an
// unknown name, as no row has that identifier.
LCID LocaleNameToLCID(LPCWSTR lpName, DWORD dwFlags) {
  (void)dwFlags;
  if (!lpName) return GetUserDefaultLCID();
  const platform::nls::locale_row* r = platform::nls::find_name(std::u16string(lpName));
  return r ? r->lcid : 0;
}

// Tries the whole name first, then only its language. "fr-XY" has no row, so "fr" is looked up and
// gives 0x0C with S_FALSE, which tells the caller that the region was not honoured. On failure
// *plcid is left as it was.
HRESULT GetLcidFromRfc1766(LCID* plcid, LPCWSTR rfc1766) {
  constexpr HRESULT s_ok = S_OK, s_false = 1, e_fail = E_FAIL;
  if (!plcid || !rfc1766) return e_fail;
  std::u16string name(rfc1766);
  if (const platform::nls::locale_row* r = platform::nls::find_name(name)) {
    *plcid = r->lcid;
    return s_ok;
  }
  const size_t dash = name.find(u'-');
  // Without a hyphen there is nothing shorter to try. A hyphen at the start would leave an empty
  // name, which find_name would accept as the invariant locale.
  if (dash == std::u16string::npos || dash == 0) return e_fail;
  if (const platform::nls::locale_row* r = platform::nls::find_name(name.substr(0, dash))) {
    *plcid = r->lcid;
    return s_false;
  }
  return e_fail;
}
