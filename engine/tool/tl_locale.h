// Locale formatting and comparison: numbers, amounts of money, dates and
// times written the way a named locale writes them, strings compared under
// a locale's collation, and the default language and country.
//
// Thin, stateless layers over the platform's national-language functions
// (platform/nls): each call turns the locale name into a locale identifier,
// fills the platform's format record from the locale and the caller's
// options, formats into a fixed buffer of 256 characters and returns the
// text. Nothing is cached except the language pair of get_language.
//
// Locale names are BCP-47 texts ("en-US"); the empty name is passed on as it
// is (the platform reads it as the invariant locale).
#pragma once

#include <cstdint>

#include "engine/tool/tl_datetime.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_tvalue.h"

struct SYSTEMTIME;

namespace tool {

// Options of number and currency formatting. Every field starts unset; a
// string counts as set when it is not empty.
struct number_format {
  uint_v precision;       // fractional digits;            "precision", default 2
  byte_v leading_zero;    // 1: "0.5", 0: ".5";            "leading-zero", default false
  uint_v grouping;        // 3, 32, ... (see platform/nls); "grouping", default 3
  ustring decimal_sep;    //                               "decimal-sep", default "."
  ustring grouping_sep;   //                               "grouping-sep", default ","
  uint_v negative_order;  // negative number or currency pattern index; "negative-order", default 0
  uint_v positive_order;  // positive currency pattern index;           "positive-order", default 0
  ustring currency;       // the currency symbol;          "currency", default "$"
};

// The locale identifier of a name: the platform's LocaleNameToLCID when it
// has one (0 for a name it does not know), else the multi-language service's
// lookup, which falls back to 0x400 (the user's locale).
uint32_t locale_name_to_lcid(slice<char16_t> name);

// Locale items of one identifier, bound for the length of one formatting
// call.
struct get_locale_info_s {
  uint32_t lcid;
  explicit get_locale_info_s(uint32_t id) : lcid(id) {}
  // The item's text, or the empty string when the platform has none.
  ustring operator()(uint32_t item) const;
};
struct get_locale_info_i {
  uint32_t lcid;
  explicit get_locale_info_i(uint32_t id) : lcid(id) {}
  // The item's number, or 0 when the platform has none.
  uint32_t operator()(uint32_t item) const;
};
struct get_locale_info_g {
  uint32_t lcid;
  explicit get_locale_info_g(uint32_t id) : lcid(id) {}
  // The grouping number of the locale's grouping text: "3;0" gives 3,
  // "3;2;0" 32, "3" 30, "" 0.
  unsigned operator()() const;
};

// `number` is a number's text ("-1234.5"). A text the platform rejects
// comes back unchanged.
ustring format_number(slice<char16_t> locale, slice<char16_t> number, const number_format* options);
// Without options the locale's own currency format (user overrides aside);
// with options a format built from the options and fixed defaults, the
// locale supplying only the grouping.
ustring format_currency(slice<char16_t> locale, slice<char16_t> number, const number_format* options);
// `format` is "short", "medium", "long", "full", empty (short) or a picture
// of the platform. The date-time's calendar fields are used as they stand.
ustring format_date(slice<char16_t> locale, date_time dt, slice<char16_t> format);
ustring format_time(slice<char16_t> locale, date_time dt, slice<char16_t> format);

// Reads options written as the members of a map ("precision: 3;
// currency: '€'"). False, with `nf` untouched, when the text is not such a
// map; otherwise every field is overwritten (defaults for missing keys).
bool parse_number_format(slice<char16_t> text, number_format& nf);

// The calendar fields of a date-time (no zone conversion).
SYSTEMTIME to_systemtime(date_time dt);

// -1, 0 or 1 as the first text sorts before, with or after the second under
// the locale's collation; -2 when the platform call fails.
int compare_strings(const char* a, int a_count, const char* b, int b_count, bool ignore_case, slice<char> locale);
int compare_strings(const char16_t* a, int a_count, const char16_t* b, int b_count, bool ignore_case,
                    slice<char16_t> locale);
// Strength 0: only base letters differ; 1: accents count; 2: case counts but
// not accents; 3: everything but width and kana type; others: plain.
int collate(slice<char16_t> locale, int mode, slice<char16_t> a, slice<char16_t> b);
// Case-insensitive comparison of two zero-terminated texts in the invariant
// locale.
int icmp(const char* a, const char* b);

// The user's (or the system's) language and country ("en", "US"). Always
// true.
bool get_system_language(ustring& language, ustring& country, bool user);
// The cached pair, filled from get_system_language on first use; true when
// the language is not empty.
bool get_language(ustring& language, ustring& country, bool user);
// Replaces the cached pair for the rest of the process.
bool set_language(const ustring& language, const ustring& country);

}  // namespace tool
