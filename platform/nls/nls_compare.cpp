// Locale-aware comparison of texts over ICU's collators.
//
// The Windows flags map to collator settings: ignoring case compares at
// secondary strength (accents still count); ignoring diacritics compares at
// primary strength, with the case level switched on when case still counts;
// ignoring symbols shifts punctuation and symbols out of the comparison;
// digits as numbers switches numeric ordering on. Width and kana type are
// folded before comparing: full-width ASCII forms become ASCII, katakana
// become hiragana.
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/nls/nls.h"
#include "platform/nls/nls_internal.h"

namespace platform::nls {

namespace {

std::u16string text_of(const char16_t* s, int n) {
  if (n < 0) {
    n = 0;
    while (s[n]) ++n;
  }
  return std::u16string(s, size_t(n));
}

void fold(std::u16string& s, uint32_t flags) {
  for (char16_t& c : s) {
    if ((flags & NORM_IGNOREWIDTH) && c >= 0xFF01 && c <= 0xFF5E)
      c = char16_t(c - 0xFF01 + 0x21);
    else if ((flags & NORM_IGNOREWIDTH) && c == 0x3000)
      c = u' ';
    if ((flags & NORM_IGNOREKANATYPE) && c >= 0x30A1 && c <= 0x30F6) c = char16_t(c - 0x60);
  }
}

// UTF-8 to UTF-16 for the narrow comparison (malformed bytes become U+FFFD).
std::u16string from_utf8(const char* s, int n) {
  if (n < 0) n = int(std::strlen(s));
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s, n));
  return std::u16string(reinterpret_cast<const char16_t*>(u.getBuffer()), size_t(u.length()));
}

int compare(uint32_t lcid, uint32_t flags, std::u16string a, std::u16string b) {
  const uint32_t known = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | SORT_DIGITSASNUMBERS |
                         LINGUISTIC_IGNORECASE | LINGUISTIC_IGNOREDIACRITIC | SORT_STRINGSORT | NORM_IGNOREKANATYPE |
                         NORM_IGNOREWIDTH | NORM_LINGUISTIC_CASING;
  if (flags & ~known) return 0;
  const std::shared_ptr<const facts> f = facts_of(lcid);
  if (!f) return 0;
  UErrorCode st = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> coll(icu::Collator::createInstance(icu::Locale(f->icu_name.c_str()), st));
  if (U_FAILURE(st) || !coll) return 0;
  const bool no_case = (flags & (NORM_IGNORECASE | LINGUISTIC_IGNORECASE)) != 0;
  const bool no_accents = (flags & (NORM_IGNORENONSPACE | LINGUISTIC_IGNOREDIACRITIC)) != 0;
  if (no_accents) {
    coll->setStrength(icu::Collator::PRIMARY);
    if (!no_case) coll->setAttribute(UCOL_CASE_LEVEL, UCOL_ON, st);
  } else if (no_case) {
    coll->setStrength(icu::Collator::SECONDARY);
  } else {
    coll->setStrength(icu::Collator::TERTIARY);
  }
  if (flags & NORM_IGNORESYMBOLS) coll->setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED, st);
  if (flags & SORT_DIGITSASNUMBERS) coll->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, st);
  if (U_FAILURE(st)) return 0;
  fold(a, flags);
  fold(b, flags);
  const UCollationResult r = coll->compare(reinterpret_cast<const UChar*>(a.data()), int32_t(a.size()),
                                           reinterpret_cast<const UChar*>(b.data()), int32_t(b.size()), st);
  if (U_FAILURE(st)) return 0;
  return r == UCOL_LESS ? CSTR_LESS_THAN : r == UCOL_EQUAL ? CSTR_EQUAL : CSTR_GREATER_THAN;
}

}  // namespace

}  // namespace platform::nls

int CompareStringW(uint32_t Locale, uint32_t dwCmpFlags, const char16_t* lpString1, int cchCount1,
                   const char16_t* lpString2, int cchCount2) {
  if (!lpString1 || !lpString2 || cchCount1 < -1 || cchCount2 < -1) return 0;
  return platform::nls::compare(Locale, dwCmpFlags, platform::nls::text_of(lpString1, cchCount1),
                                platform::nls::text_of(lpString2, cchCount2));
}

int CompareStringA(uint32_t Locale, uint32_t dwCmpFlags, const char* lpString1, int cchCount1, const char* lpString2,
                   int cchCount2) {
  if (!lpString1 || !lpString2 || cchCount1 < -1 || cchCount2 < -1) return 0;
  return platform::nls::compare(Locale, dwCmpFlags, platform::nls::from_utf8(lpString1, cchCount1),
                                platform::nls::from_utf8(lpString2, cchCount2));
}
