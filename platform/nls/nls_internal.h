// Shared pieces of the national-language layer (not for engine code).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform::nls {

// One row of the identifier table.
struct locale_row {
  uint32_t lcid;
  const char* name;  // BCP-47
};

// The row of an identifier (the sort bits 16-19 are ignored; 0, 0x400 and
// 0x800 are resolved to the default locales first), or null when unknown.
const locale_row* find_lcid(uint32_t lcid);
// The row of a BCP-47 name, compared without regard to letter case; null
// when unknown. Neutral names ("en") have rows of their own.
const locale_row* find_name(const std::u16string& name);
// The identifier of the locale named by a POSIX locale text
// ("de_DE.UTF-8@euro"); en-US for "C", "POSIX", empty or unknown texts.
uint32_t lcid_of_posix_name(const char* posix);

// Every fact the layer reports about one locale, computed once from ICU.
struct facts {
  std::u16string name;  // BCP-47
  std::u16string iso639, iso3166;
  std::u16string decimal, thousand, grouping;  // grouping as "3;0", "3;2;0"
  std::u16string positive_sign, negative_sign;
  int digits = 2, leading_zero = 1, negative_number = 1;
  std::u16string currency, mon_decimal, mon_thousand, mon_grouping;
  int currency_digits = 2, positive_currency = 0, negative_currency = 1;
  std::u16string date_separator, time_separator;
  std::u16string short_date, long_date, time_format;  // Windows pictures
  int date_order = 0, time_24 = 0, time_marker_first = 0, first_day = 6;
  std::u16string am, pm;
  // Monday first; stand-alone forms (the locale items).
  std::u16string day_names[7], abbrev_day_names[7], shortest_day_names[7];
  std::u16string month_names[12], abbrev_month_names[12];
  // Format-context forms (in a date that shows the day of the month).
  std::u16string month_names_format[12], abbrev_month_names_format[12];
  std::u16string era;  // the current era's abbreviated name
  std::string icu_name;
};

// The facts of an identifier, or null when the identifier is unknown.
std::shared_ptr<const facts> facts_of(uint32_t lcid);
// Only the naming facts of a row (name, iso639, iso3166, icu_name), which
// need no locale data; false when ICU cannot read the name.
bool name_facts(const locale_row& row, facts& f);

// Reads a grouping text ("3;2;0") into the grouping number of a format
// record (32).
unsigned grouping_number(const std::u16string& text);

}  // namespace platform::nls
