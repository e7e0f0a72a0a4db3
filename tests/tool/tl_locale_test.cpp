// Locale formatting and comparison (tl_locale, tl_datetime_locale) and the
// national-language functions of the platform layer beneath them.
#include "engine/tool/tl_locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/tool/tl_datetime_locale.h"
#include "platform/delayload/pl_delayload.h"
#include "platform/nls/nls.h"
#include "tests/support/report_recorder.h"

namespace {

using tool::make_slice;
using tool::ustring;

// Copies by the stored length rather than up to a null, and gives the tests a type that compares
// with u"..." literals.
std::u16string s16(const ustring& s) { return std::u16string(s.c_str(), size_t(s.length())); }
tool::slice<char16_t> sl(const char16_t* s) { return make_slice(s); }

// Sets an environment variable for one scope and puts the old value back.
class scoped_env {
 public:
  // A null value removes the variable instead of setting it. Only the pointer to the name is kept,
  // so the name has to outlive the object; the string literals used here do.
  scoped_env(const char* name, const char* value) : _name(name) {
    // getenv may hand out a pointer into the environment itself, which setenv or unsetenv can
    // invalidate, so the old value is copied into _old before the change below.
    const char* old = std::getenv(name);
    _had = old != nullptr;
    if (_had) _old = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // A variable that was not set before is removed again, not left behind as an empty string.
  ~scoped_env() {
    if (_had)
      setenv(_name, _old.c_str(), 1);
    else
      unsetenv(_name);
  }

 private:
  const char* _name;
  // Tells a variable that was unset from one that was set to an empty text, since _old is empty in
  // both cases.
  bool _had;
  std::string _old;
};

// The locale environment of a user of the given POSIX locale.
struct user_locale {
  // In POSIX LC_ALL outranks the other two. They are cleared as well, so that the settings of the
  // machine running the test can't show through.
  scoped_env all, messages, lang;
  explicit user_locale(const char* posix)
      : all("LC_ALL", posix), messages("LC_MESSAGES", nullptr), lang("LANG", nullptr) {}
};

// 2024-03-05 (a Tuesday) 14:05:09.250.
tool::date_time sample_time() { return tool::date_time(2024, 3, 5, 14, 5, 9, 250); }

// --- identifiers ------------------------------------------------------------------------

TEST(Locale, NamesBecomeIdentifiers) {
  // An identifier of 0 means that the name is not known. Letter case plays no part (EN-us), the
  // empty name is the invariant locale 0x007F, and a known language with an unknown region (en-XX)
  // gives 0 rather than the language alone.
  struct row {
    const char16_t* name;
    uint32_t lcid;
  } rows[] = {
      {u"en-US", 0x0409}, {u"EN-us", 0x0409}, {u"de-DE", 0x0407},      {u"fr-FR", 0x040C}, {u"hi-IN", 0x0439},
      {u"en-GB", 0x0809}, {u"zh-CN", 0x0804}, {u"sr-Latn-RS", 0x241A}, {u"en", 0x0009},    {u"de", 0x0007},
      {u"", 0x007F},      {u"xx-YY", 0},      {u"en-XX", 0},
  };
  for (const row& r : rows)
    EXPECT_EQ(tool::locale_name_to_lcid(sl(r.name)), r.lcid) << std::string(r.name, r.name + 5).c_str();
}

// Covers the three outcomes: an exact match, a match of the language only, which still writes an
// identifier, and a failure, which leaves the output as it was.
TEST(Locale, MultiLanguageLookupFallsBackToTheLanguage) {
  LCID id = 0x1234;
  EXPECT_EQ(GetLcidFromRfc1766(&id, u"de-DE"), S_OK);
  EXPECT_EQ(id, 0x0407u);
  EXPECT_EQ(GetLcidFromRfc1766(&id, u"de-XX"), 1);  // S_FALSE: the language alone
  EXPECT_EQ(id, 0x0007u);
  // Set again because the calls above have overwritten it; only then does the last check show that
  // a failed call writes nothing.
  id = 0x1234;
  EXPECT_EQ(GetLcidFromRfc1766(&id, u"qq-XX"), E_FAIL);
  EXPECT_EQ(id, 0x1234u);
}

// Run in a process of its own (see CMakeLists.txt): with the platform's
// LocaleNameToLCID missing, names go through the multi-language lookup,
// which keeps the user's locale (0x400) for names it does not know.
TEST(LocaleFallback, DISABLED_WithoutLocaleNameToLcid) {
  // Each of the three functions reports failure, so neither a module nor an entry point can be
  // found through this loader. It is static because set_module_loader is given its address, not a
  // copy.
  static const mswin::detail::module_loader failing = {
      [](HWND, LPWSTR, int, BOOL) -> BOOL { return FALSE; },
      [](LPCWSTR, HANDLE, DWORD) -> HMODULE { return nullptr; },
      [](HMODULE, const char*) -> FARPROC { return nullptr; },
  };
  // The earlier loader is kept so that the end of the test can install it again.
  const mswin::detail::module_loader* previous = mswin::detail::set_module_loader(&failing);
  EXPECT_EQ(tool::locale_name_to_lcid(sl(u"en-US")), 0x0409u);
  EXPECT_EQ(tool::locale_name_to_lcid(sl(u"de-XX")), 0x0007u);  // the proxy would answer 0
  EXPECT_EQ(tool::locale_name_to_lcid(sl(u"qq-XX")), 0x0400u);
  // Formatting has to work on this path too, with the identifier found by the lookup.
  EXPECT_EQ(s16(tool::format_number(sl(u"de-DE"), sl(u"1234.5"), nullptr)), u"1.234,50");
  mswin::detail::set_module_loader(previous);
}

TEST(Locale, DefaultIdentifiersFollowTheEnvironment) {
  {
    // The codeset and the modifier after the language and country don't matter: de_DE.UTF-8@euro
    // still gives 0x0407. Each block has its own user_locale, so the environment is restored
    // before the next one changes it.
    user_locale env("de_DE.UTF-8@euro");
    EXPECT_EQ(GetUserDefaultLCID(), 0x0407u);
    // 0 and 0x400 stand for the user's locale.
    EXPECT_EQ(s16(tool::format_number(sl(u"xx-YY"), sl(u"1234.5"), nullptr)), u"1.234,50");
    ustring lang, country;
    // Language and country come back as two separate texts, taken from the same environment
    // variables.
    EXPECT_TRUE(tool::get_system_language(lang, country, true));
    EXPECT_EQ(s16(lang), u"de");
    EXPECT_EQ(s16(country), u"DE");
  }
  {
    // The C locale names no language, and the default identifier is then that of en-US.
    user_locale env("C.UTF-8");
    EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
  }
  {
    user_locale env("hi_IN");
    EXPECT_EQ(GetUserDefaultLCID(), 0x0439u);
  }
}

// The language set here is shared state that outlives the test, so the order matters: set and
// read, empty, change the environment, read again, empty.
TEST(Locale, LanguageCache) {
  ustring lang, country;
  EXPECT_TRUE(tool::set_language(ustring(u"pt"), ustring(u"BR")));
  EXPECT_TRUE(tool::get_language(lang, country, true));
  EXPECT_EQ(s16(lang), u"pt");
  EXPECT_EQ(s16(country), u"BR");
  // An emptied cache is filled from the system again.
  tool::set_language(ustring(), ustring());
  // Takes effect only because the cache was emptied just before; otherwise pt and BR would come
  // back and the environment would not be asked.
  user_locale env("fr_FR.UTF-8");
  EXPECT_TRUE(tool::get_language(lang, country, true));
  EXPECT_EQ(s16(lang), u"fr");
  EXPECT_EQ(s16(country), u"FR");
  // The cache now holds fr and FR, while env puts the old environment back at the end of the
  // scope. Without this call later tests would see the French values.
  tool::set_language(ustring(), ustring());
}

// --- the locale table --------------------------------------------------------------------

struct locale_facts {
  const char16_t* name;
  const char16_t* decimal;
  const char16_t* thousand;
  // The sizes of the digit groups counted from the decimal point; the closing 0 means that the
  // last size repeats.
  const char16_t* grouping;
  // The same grouping as one number, with the sizes as digits and the closing 0 left out: "3;0"
  // gives 3 and "3;2;0" gives 32.
  unsigned grouping_number;
  const char16_t* number;      // 1234567.891 without options
  const char16_t* currency;    // 1234567.5 in the locale's currency format
  const char16_t* negative;    // -1234.5 in the currency format
  const char16_t* short_date;  // 2024-03-05
  const char16_t* long_date;
};

// The French rows use U+202F, a narrow no-break space, between the groups; an ordinary space would
// look alike in the source but fail the comparison.
const locale_facts facts[] = {
    {u"en-US", u".", u",", u"3;0", 3, u"1,234,567.89", u"$1,234,567.50", u"-$1,234.50", u"3/5/2024",
     u"Tuesday, March 5, 2024"},
    {u"de-DE", u",", u".", u"3;0", 3, u"1.234.567,89", u"1.234.567,50 \u20AC", u"-1.234,50 \u20AC", u"05.03.2024",
     u"Dienstag, 5. M\u00E4rz 2024"},
    {u"fr-FR", u",", u"\u202F", u"3;0", 3, u"1\u202F234\u202F567,89", u"1\u202F234\u202F567,50 \u20AC",
     u"-1\u202F234,50 \u20AC", u"05/03/2024", u"mardi 5 mars 2024"},
    {u"hi-IN", u".", u",", u"3;2;0", 32, u"12,34,567.89", u"\u20B912,34,567.50", u"-\u20B91,234.50", u"5/3/2024",
     u"\u092E\u0902\u0917\u0932\u0935\u093E\u0930, 5 \u092E\u093E\u0930\u094D\u091A 2024"},
};

TEST(Locale, FactsOfFourLocales) {
  for (const locale_facts& f : facts) {
    // Each name in the table is exactly five units long, which is what name + 5 relies on; a name
    // of another length needs another way to find its end.
    SCOPED_TRACE(std::string(f.name, f.name + 5));
    const uint32_t id = tool::locale_name_to_lcid(sl(f.name));
    // The object is bound to one identifier and then called once for each item wanted.
    const tool::get_locale_info_s item(id);
    EXPECT_EQ(s16(item(LOCALE_SDECIMAL)), f.decimal);
    EXPECT_EQ(s16(item(LOCALE_STHOUSAND)), f.thousand);
    EXPECT_EQ(s16(item(LOCALE_SGROUPING)), f.grouping);
    EXPECT_EQ(tool::get_locale_info_g(id)(), f.grouping_number);
    EXPECT_EQ(tool::get_locale_info_i(id)(LOCALE_IDIGITS), 2u);
    EXPECT_EQ(tool::get_locale_info_i(id)(LOCALE_ILZERO), 1u);
    // Without a record of options the digits, separators and grouping are the locale's own:
    // 1234567.891 is rounded to two digits, and hi-IN groups it as 12,34,567.89.
    EXPECT_EQ(s16(tool::format_number(sl(f.name), sl(u"1234567.891"), nullptr)), f.number);
    EXPECT_EQ(s16(tool::format_currency(sl(f.name), sl(u"1234567.5"), nullptr)), f.currency);
    EXPECT_EQ(s16(tool::format_currency(sl(f.name), sl(u"-1234.5"), nullptr)), f.negative);
    EXPECT_EQ(s16(tool::format_date(sl(f.name), sample_time(), sl(u"short"))), f.short_date);
    EXPECT_EQ(s16(tool::format_date(sl(f.name), sample_time(), sl(u"long"))), f.long_date);
  }
}

TEST(Locale, CurrencySymbols) {
  // The empty name is the invariant locale, whose symbol is the generic currency sign U+00A4.
  const char16_t* symbols[][2] = {
      {u"en-US", u"$"}, {u"de-DE", u"\u20AC"}, {u"fr-FR", u"\u20AC"}, {u"hi-IN", u"\u20B9"}, {u"", u"\u00A4"}};
  for (auto& s : symbols)
    EXPECT_EQ(s16(tool::get_locale_info_s(tool::locale_name_to_lcid(sl(s[0])))(LOCALE_SCURRENCY)), s[1]);
}

// The locale's two fraction digits apply only when the text has a fraction: "1234567" gets none,
// while "-1234.5" is filled up to .50. A half rounds away from zero, so 0.005 becomes 0.01.
TEST(Locale, NumbersWithoutAFractionGetNoDigits) {
  EXPECT_EQ(s16(tool::format_number(sl(u"en-US"), sl(u"1234567"), nullptr)), u"1,234,567");
  EXPECT_EQ(s16(tool::format_number(sl(u"en-US"), sl(u"-1234.5"), nullptr)), u"-1,234.50");
  EXPECT_EQ(s16(tool::format_number(sl(u"en-US"), sl(u"0.005"), nullptr)), u"0.01");
}

// Accepted numbers are digits with at most one point and at most one leading minus; a plus sign,
// an exponent or a leading space already rejects them. The caller gets its own text back and no
// error.
TEST(Locale, RejectedNumbersComeBackUnchanged) {
  for (const char16_t* text : {u"12a", u"1e5", u"", u"--1", u"1.2.3", u"+1", u" 1"})
    EXPECT_EQ(s16(tool::format_number(sl(u"en-US"), sl(text), nullptr)), text);
  EXPECT_EQ(s16(tool::format_currency(sl(u"en-US"), sl(u"abc"), nullptr)), u"abc");
}

TEST(Locale, NumberOptions) {
  tool::number_format nf;
  nf.precision = 3u;
  // Three digits next to the decimal separator, then groups of two.
  nf.grouping = 32u;
  nf.decimal_sep = u"_";
  nf.grouping_sep = u"'";
  // Order 0 puts a negative number in parentheses. For -1234567.5 the groups from the right are
  // 567, 34 and 12, and the precision of 3 turns .5 into 500.
  nf.negative_order = 0u;
  EXPECT_EQ(s16(tool::format_number(sl(u"en-US"), sl(u"-1234567.5"), &nf)), u"(12'34'567_500)");
  // With the leading zero off, a number below one starts with its separator: 0.25 becomes "_250".
  nf.leading_zero = 0u;
  EXPECT_EQ(s16(tool::format_number(sl(u"en-US"), sl(u"0.25"), &nf)), u"_250");
  // Out of the platform's range: the text comes back.
  nf.precision = 12u;
  EXPECT_EQ(s16(tool::format_number(sl(u"en-US"), sl(u"1.5"), &nf)), u"1.5");
}

TEST(Locale, CurrencyOptionsUseFixedDefaultsAndTheLocaleGrouping) {
  tool::number_format nf;
  // Parsing also fills the members that the text does not name, so the record carries the symbol
  // "$", the separators "." and "," and a grouping of 3.
  ASSERT_TRUE(tool::parse_number_format(sl(u"precision: 3"), nf));
  EXPECT_EQ(s16(tool::format_currency(sl(u"en-US"), sl(u"1234.5"), &nf)), u"$1,234.500");
  // Even for de-DE the result has the dollar sign and the point, since the record's members
  // replace those of the locale.
  EXPECT_EQ(s16(tool::format_currency(sl(u"de-DE"), sl(u"1234.5"), &nf)), u"$1,234.500");
  // The parsed grouping (3) is an option; a record without it takes the
  // locale's grouping.
  tool::number_format bare;
  // With only the symbol and the order set, the group sizes come from hi-IN (12,34,567), while the
  // separators and the two digits are the fixed defaults.
  bare.currency = u"Rs";
  bare.positive_order = 2u;
  EXPECT_EQ(s16(tool::format_currency(sl(u"hi-IN"), sl(u"1234567"), &bare)), u"Rs 12,34,567.00");
  // Order 15 is the form in parentheses with the symbol last after a space. It applies to the
  // negative number only; positive_order stays at 2.
  bare.negative_order = 15u;
  EXPECT_EQ(s16(tool::format_currency(sl(u"hi-IN"), sl(u"-5"), &bare)), u"(5.00 Rs)");
}

TEST(Locale, ParseNumberFormat) {
  tool::number_format nf;
  ASSERT_TRUE(tool::parse_number_format(sl(u"precision: 3"), nf));
  // Only the precision was in the text. The checks after it pin the defaults, among them a leading
  // zero of 0, although the four locales above report 1 for theirs.
  EXPECT_EQ(nf.precision._v, 3u);
  EXPECT_EQ(nf.leading_zero._v, 0u);
  EXPECT_EQ(nf.grouping._v, 3u);
  EXPECT_EQ(s16(nf.decimal_sep), u".");
  EXPECT_EQ(s16(nf.grouping_sep), u",");
  EXPECT_EQ(nf.negative_order._v, 0u);
  EXPECT_EQ(nf.positive_order._v, 0u);
  EXPECT_EQ(s16(nf.currency), u"$");

  // Both ";" and "," may separate members, so a comma meant as a value has to be quoted, as it is
  // for decimal-sep.
  ASSERT_TRUE(tool::parse_number_format(
      sl(u"leading-zero: true; grouping: 32, decimal-sep: ','; grouping-sep: \" \"; currency: EUR; "
         u"negative-order: 8; positive-order: 3"),
      nf));
  // The record held 3 from the parse above and the new text names no precision, so 2 is the
  // default: a successful parse starts afresh and does not merge with earlier values.
  EXPECT_EQ(nf.precision._v, 2u);
  EXPECT_EQ(nf.leading_zero._v, 1u);
  EXPECT_EQ(nf.grouping._v, 32u);
  EXPECT_EQ(s16(nf.decimal_sep), u",");
  EXPECT_EQ(s16(nf.grouping_sep), u" ");
  EXPECT_EQ(s16(nf.currency), u"EUR");
  EXPECT_EQ(nf.negative_order._v, 8u);
  EXPECT_EQ(nf.positive_order._v, 3u);
  // Grouping 32 with a space gives 12 34 567, the precision of 2 gives ",50", and order 8 puts the
  // minus first and the symbol last after a space.
  EXPECT_EQ(s16(tool::format_currency(sl(u"en-US"), sl(u"-1234567.5"), &nf)), u"-12 34 567,50 EUR");

  // A syntax error leaves the record alone.
  tool::number_format kept;
  // A value that is neither the default nor the one in the text, so any write shows. The text has
  // a valid "precision: 3" before its error, and even this must not reach the record.
  kept.precision = 7u;
  EXPECT_FALSE(tool::parse_number_format(sl(u"precision: 3 :: }"), kept));
  EXPECT_EQ(kept.precision._v, 7u);
  EXPECT_TRUE(kept.currency.is_empty());
  // A text that is not a map of members.
  EXPECT_FALSE(tool::parse_number_format(sl(u"[1,2]"), kept));
}

// --- dates and times ------------------------------------------------------------------------

TEST(Locale, DateFormats) {
  const tool::date_time t = sample_time();
  // "medium" and an empty format give the short date, and "full" gives the long one. Other texts
  // are read as pictures.
  EXPECT_EQ(s16(tool::format_date(sl(u"en-US"), t, sl(u"medium"))), u"3/5/2024");
  EXPECT_EQ(s16(tool::format_date(sl(u"en-US"), t, sl(u""))), u"3/5/2024");
  EXPECT_EQ(s16(tool::format_date(sl(u"en-US"), t, sl(u"full"))), u"Tuesday, March 5, 2024");
  EXPECT_EQ(s16(tool::format_date(sl(u"en-US"), t, sl(u"dd MMM yy"))), u"05 Mar 24");
  // Text in single quotes is copied as it stands. The number of d's picks the form: one is the day
  // number, three the short weekday name, four the full one.
  EXPECT_EQ(s16(tool::format_date(sl(u"en-US"), t, sl(u"ddd d 'of' MMMM yyyy"))), u"Tue 5 of March 2024");
  EXPECT_EQ(s16(tool::format_date(sl(u"de-DE"), t, sl(u"dddd"))), u"Dienstag");
  // A time of day has no date: the date text is empty.
  uint32_t flags = 0;
  // The text has no seconds either; they count as 0, as the time formatted below shows.
  const tool::date_time time_only = tool::date_time::parse_iso(make_slice("12:01"), flags);
  EXPECT_EQ(s16(tool::format_date(sl(u"en-US"), time_only, sl(u"short"))), u"");
  EXPECT_EQ(s16(tool::format_time(sl(u"de-DE"), time_only, sl(u"long"))), u"12:01:00");
}

TEST(Locale, MonthNamesTakeTheirGenitiveFormNextToADay) {
  const tool::date_time t = sample_time();
  // The picture alone decides: with a day number beside it the Russian month takes its genitive
  // ending, and by itself it stays in the nominative.
  EXPECT_EQ(s16(tool::format_date(sl(u"ru-RU"), t, sl(u"d MMMM"))), u"5 \u043C\u0430\u0440\u0442\u0430");
  EXPECT_EQ(s16(tool::format_date(sl(u"ru-RU"), t, sl(u"MMMM"))), u"\u043C\u0430\u0440\u0442");
}

TEST(Locale, TimeFormats) {
  const tool::date_time t = sample_time();
  EXPECT_EQ(s16(tool::format_time(sl(u"de-DE"), t, sl(u"long"))), u"14:05:09");
  EXPECT_EQ(s16(tool::format_time(sl(u"de-DE"), t, sl(u"short"))), u"14:05");
  // An empty format means the short time, as it means the short date for format_date.
  EXPECT_EQ(s16(tool::format_time(sl(u"de-DE"), t, sl(u""))), u"14:05");
  // The space before PM is U+202F, not an ordinary one. The Hindi format below has a plain space
  // and a lower-case designator.
  EXPECT_EQ(s16(tool::format_time(sl(u"en-US"), t, sl(u"long"))), u"2:05:09\u202FPM");
  EXPECT_EQ(s16(tool::format_time(sl(u"en-US"), t, sl(u"short"))), u"2:05\u202FPM");
  EXPECT_EQ(s16(tool::format_time(sl(u"hi-IN"), t, sl(u"long"))), u"2:05:09 pm");
  // "medium" and "full" are pictures: m is the minute, the rest literal.
  EXPECT_EQ(s16(tool::format_time(sl(u"en-US"), t, sl(u"medium"))), u"5ediu5");
  // The quotes keep the middle h as a letter; unquoted it would be the hour on the twelve-hour
  // clock. A single t gives only the first letter of the designator.
  EXPECT_EQ(s16(tool::format_time(sl(u"en-US"), t, sl(u"HH'h'mm t"))), u"14h05 P");
}

TEST(Locale, LocaleDateText) {
  const tool::date_time t = sample_time();
  EXPECT_EQ(s16(tool::format_locale(t, false, tool::DT_PART_DATE, sl(u"en-US"))), u"3/5/2024");
  // The flag picks the long or short form for both parts at once, and one space joins them, with
  // the date first.
  EXPECT_EQ(s16(tool::format_locale(t, true, tool::DT_PART_DATE | tool::DT_PART_TIME, sl(u"en-US"))),
            u"Tuesday, March 5, 2024 2:05:09\u202FPM");
  EXPECT_EQ(s16(tool::format_locale(t, false, tool::DT_PART_DATE | tool::DT_PART_TIME, sl(u"de-DE"))),
            u"05.03.2024 14:05");
  EXPECT_EQ(s16(tool::format_locale(t, false, tool::DT_PART_TIME, sl(u"fr-FR"))), u"14:05");
  // Before 1601 there are no calendar fields.
  EXPECT_EQ(s16(tool::format_locale(tool::date_time(int64_t(-1)), true, 3, sl(u"en-US"))), u"");
  // In this overload the date comes first, then the picture, then the locale; the other one takes
  // locale, date, format. Picture and locale are both slices, so the compiler does not notice when
  // they are swapped.
  EXPECT_EQ(s16(tool::format_date(t, sl(u"yyyy-MM-dd"), sl(u"en-US"))), u"2024-03-05");
  EXPECT_EQ(s16(tool::format_time(t, sl(u"hh:mm tt"), sl(u"en-US"))), u"02:05 PM");
  EXPECT_EQ(s16(tool::format_time(t, sl(u"H:m:s"), sl(u""))), u"14:5:9");
}

TEST(Locale, DateOrderSeparatorAndFirstDay) {
  struct row {
    const char16_t* name;
    // 0 is month, day, year; 1 is day, month, year; 2 is year, month, day. It agrees with the
    // short dates above: 3/5/2024 for en-US and 05.03.2024 for de-DE.
    int order;
    char16_t separator;
    // Counted from Monday as 0, so 6 is Sunday.
    int first_day;
  } rows[] = {
      {u"en-US", 0, u'/', 6}, {u"de-DE", 1, u'.', 0}, {u"fr-FR", 1, u'/', 0},
      {u"hi-IN", 1, u'/', 6}, {u"ja-JP", 2, u'/', 6}, {u"sv-SE", 2, u'-', 0},
  };
  for (const row& r : rows) {
    // Neither starting value is a valid answer, so a call that fails to write its outputs fails
    // the test.
    int order = -1;
    char16_t sep = 0;
    tool::locale_date_order(sl(r.name), order, sep);
    EXPECT_EQ(order, r.order);
    EXPECT_EQ(sep, r.separator);
    EXPECT_EQ(tool::locale_first_day_of_week(sl(r.name)), r.first_day);
  }
}

TEST(Locale, ClockAndDesignators) {
  int h24 = -1, first = -1;
  ustring am, pm;
  tool::locale_time_format(sl(u"en-US"), h24, first, am, pm);
  EXPECT_EQ(h24, 0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(s16(am), u"AM");
  EXPECT_EQ(s16(pm), u"PM");
  // German uses the 24-hour clock, so only that flag is checked; the position and the designators
  // mean little there.
  tool::locale_time_format(sl(u"de-DE"), h24, first, am, pm);
  EXPECT_EQ(h24, 1);
  tool::locale_time_format(sl(u"ko-KR"), h24, first, am, pm);
  EXPECT_EQ(h24, 0);
  // 1 says that the designator goes before the time, as is usual in Korean.
  EXPECT_EQ(first, 1);
  EXPECT_EQ(s16(am), u"\uC624\uC804");
}

// One index covers three runs of names: 0 to 6 are the weekdays from Monday, 7 to 18 the full
// month names and 19 to 30 the short ones. March is thus 7 + 2 = 9. Below 0 and from 31 on the
// result is empty.
TEST(Locale, DayAndMonthNames) {
  EXPECT_EQ(s16(tool::locale_name(0, 0, sl(u"en-US"))), u"Mon");
  // The second argument limits the name to that many characters; 0 leaves it at the normal short
  // form.
  EXPECT_EQ(s16(tool::locale_name(0, 2, sl(u"en-US"))), u"Mo");
  EXPECT_EQ(s16(tool::locale_name(6, 0, sl(u"en-US"))), u"Sun");
  EXPECT_EQ(s16(tool::locale_name(7, 0, sl(u"en-US"))), u"January");
  EXPECT_EQ(s16(tool::locale_name(18, 0, sl(u"en-US"))), u"December");
  EXPECT_EQ(s16(tool::locale_name(19, 0, sl(u"en-US"))), u"Jan");
  EXPECT_EQ(s16(tool::locale_name(30, 0, sl(u"en-US"))), u"Dec");
  EXPECT_EQ(s16(tool::locale_name(9, 0, sl(u"de-DE"))), u"M\u00E4rz");
  EXPECT_EQ(s16(tool::locale_name(31, 0, sl(u"en-US"))), u"");
  EXPECT_EQ(s16(tool::locale_name(-1, 0, sl(u"en-US"))), u"");
}

TEST(Locale, Strftime) {
  // The narrow and the wide overload take the same conversion codes and return texts of their own
  // character type.
  EXPECT_EQ(std::string(tool::strftime_format(sample_time(), "%Y-%m-%d %H:%M:%S").c_str()), "2024-03-05 14:05:09");
  EXPECT_EQ(s16(tool::strftime_format(sample_time(), u"%d.%m.%y")), u"05.03.24");
  // A result longer than the buffer gives the empty text.
  EXPECT_EQ(tool::strftime_format(sample_time(), std::string(200, 'x').c_str()).length(), 0);
}

// --- comparison -----------------------------------------------------------------------------

TEST(Locale, CompareStrings) {
  // A length of -1 stands for a text that ends at its null. The flag after the lengths makes the
  // comparison ignore case.
  EXPECT_EQ(tool::compare_strings(u"Apple", -1, u"apple", -1, true, sl(u"en-US")), 0);
  EXPECT_NE(tool::compare_strings(u"Apple", -1, u"apple", -1, false, sl(u"en-US")), 0);
  // Results are exactly -1, 0 or 1, not just negative or positive, and the checks here compare for
  // equality.
  EXPECT_EQ(tool::compare_strings(u"apple", 5, u"banana", 6, false, sl(u"en-US")), -1);
  EXPECT_EQ(tool::compare_strings(u"b", 1, u"a", 1, false, sl(u"")), 1);
  // The narrow overload reads UTF-8: C3 84 and C3 A4 are the capital and the small a-umlaut, so
  // ignoring case has to work on characters rather than on bytes.
  EXPECT_EQ(tool::compare_strings("\xC3\x84rger", -1, "\xC3\xA4RGER", -1, true, make_slice("de-DE")), 0);
  // Only the two units given by the lengths count, so the differing third letters play no part.
  EXPECT_EQ(tool::compare_strings("abc", 2, "abd", 2, false, make_slice("en-US")), 0);
  EXPECT_EQ(tool::icmp("ABC", "abc"), 0);
  EXPECT_EQ(tool::icmp("abc", "abd"), -1);
  // A null pointer compares like an empty text.
  EXPECT_EQ(tool::icmp(nullptr, ""), 0);
}

TEST(Locale, CollationStrengths) {
  struct row {
    const char16_t* a;
    const char16_t* b;
    // Modes 0 to 3 choose which differences count. With 1 the accent alone decides, since R and r
    // are equal there; with 2 the case alone does, and the capital sorts after the small letter.
    int mode;
    int expected;
  } rows[] = {
      {u"r\u00E9sum\u00E9", u"Resume", 0, 0},  // base letters only
      {u"r\u00E9sum\u00E9", u"Resume", 1, 1},  // accents count
      {u"r\u00E9sum\u00E9", u"resume", 2, 0},  // accents do not, case does
      {u"Resume", u"resume", 2, 1},
      {u"\uFF41\uFF42", u"ab", 3, 0},  // width is ignored
      {u"\u30AB", u"\u304B", 3, 0},    // so is kana type
      {u"\uFF41", u"a", 7, 1},         // plain comparison
      {u"abc", u"abc", 9, 0},
  };
  for (const row& r : rows) EXPECT_EQ(tool::collate(sl(u"en-US"), r.mode, sl(r.a), sl(r.b)), r.expected) << r.mode;
  // The locale's collation: German sorts a-umlaut with a, Swedish after z.
  EXPECT_EQ(tool::collate(sl(u"de-DE"), 3, sl(u"\u00E4"), sl(u"z")), -1);
  // The same pair of letters and the same mode as the German check, so the opposite sign can only
  // come from the locale.
  EXPECT_EQ(tool::collate(sl(u"sv-SE"), 3, sl(u"\u00E4"), sl(u"z")), 1);
  EXPECT_EQ(tool::collate(sl(u"hi-IN"), 3, sl(u"\u0915"), sl(u"\u0916")), -1);
  // Mode 0 passes over the circumflex and the case together.
  EXPECT_EQ(tool::collate(sl(u"fr-FR"), 0, sl(u"c\u00F4te"), sl(u"COTE")), 0);
}

// --- the platform layer directly ------------------------------------------------------------------

TEST(Nls, NumberFormatRecords) {
  // Writable arrays, because the record has pointers to non-const text. It refers to them and
  // doesn't copy them, so they have to live as long as nf is used.
  char16_t dot[] = u".", comma[] = u",";
  NUMBERFMTW nf = {2, 1, 3, dot, comma, 1};
  char16_t out[64];
  // Captures nf by reference, so the changes to its members further down apply to the calls that
  // follow them.
  auto fmt = [&](const char16_t* v) {
    // The count returned includes the closing null, hence n - 1 below; 0 means failure and becomes
    // a text that no number can produce.
    const int n = GetNumberFormatW(0x0409, 0, v, &nf, out, 64);
    return n > 0 ? std::u16string(out, size_t(n - 1)) : std::u16string(u"<fail>");
  };
  // The rounding carries across the decimal point, and in the next check it adds a digit, so
  // grouping has to come after rounding to give 1,000.00.
  EXPECT_EQ(fmt(u"0.995"), u"1.00");
  EXPECT_EQ(fmt(u"999.999"), u"1,000.00");
  // The number rounds to zero and loses its minus sign.
  EXPECT_EQ(fmt(u"-0.001"), u"0.00");
  EXPECT_EQ(fmt(u".5"), u"0.50");
  EXPECT_EQ(fmt(u"-"), u"<fail>");
  nf.Grouping = 30;  // one group of three
  // A closing 0 in the record's number stops the repetition: 30 splits off 567 once and leaves
  // 1234 whole, whereas 3 would go on to 1,234,567.
  EXPECT_EQ(fmt(u"1234567"), u"1234,567.00");
  nf.Grouping = 0;
  EXPECT_EQ(fmt(u"1234567"), u"1234567.00");
  nf.Grouping = 320;  // three, two, then no more
  // From the right, 789 is the group of three and 56 the group of two; the remaining 1234 stays
  // undivided.
  EXPECT_EQ(fmt(u"123456789"), u"1234,56,789.00");
  nf.Grouping = 3;
  nf.NumDigits = 0;
  nf.LeadingZero = 0;
  // No fraction digits and no leading zero would leave nothing of 0.4, so a single 0 is kept.
  EXPECT_EQ(fmt(u"0.4"), u"0");
  // Indexed by NegativeOrder. NumDigits is still 0 here, so 1234.5 rounds away from zero to 1,235.
  const char16_t* negatives[] = {u"(1,235)", u"-1,235", u"- 1,235", u"1,235-", u"1,235 -"};
  for (unsigned order = 0; order < 5; ++order) {
    nf.NegativeOrder = order;
    EXPECT_EQ(fmt(u"-1234.5"), negatives[order]);
  }
  // One past the last order. The call fails even though the number is positive and would not use
  // the order, so the record is checked as a whole.
  nf.NegativeOrder = 5;
  EXPECT_EQ(fmt(u"1"), u"<fail>");
  nf.NegativeOrder = 1;
  // A count of 0 asks for the size; a buffer too small fails.
  EXPECT_EQ(GetNumberFormatW(0x0409, 0, u"1234", &nf, nullptr, 0), 6);
  EXPECT_EQ(GetNumberFormatW(0x0409, 0, u"1234", &nf, out, 5), 0);
  EXPECT_EQ(GetNumberFormatW(0x0409, 0, u"1234", &nf, out, 6), 6);
  // Flags with a format record, or an unknown identifier, fail.
  EXPECT_EQ(GetNumberFormatW(0x0409, LOCALE_NOUSEROVERRIDE, u"1", &nf, out, 64), 0);
  // The same flag is accepted when there is no record, and the locale's two digits then give
  // "1.50", four units and the null.
  EXPECT_EQ(GetNumberFormatW(0x0409, LOCALE_NOUSEROVERRIDE, u"1.5", nullptr, out, 64), 5);  // "1.50"
  EXPECT_EQ(GetNumberFormatW(0x1234, 0, u"1", nullptr, out, 64), 0);
}

TEST(Nls, CurrencyPatterns) {
  char16_t dot[] = u".", comma[] = u",", sym[] = u"$";
  // After the separators come the negative order, the positive order and the symbol; the loops
  // below change the two orders in place.
  CURRENCYFMTW cf = {1, 1, 3, dot, comma, 0, 0, sym};
  char16_t out[64];
  // The position in the list is the NegativeOrder value, so the sequence of the sixteen forms must
  // not change.
  const char16_t* negatives[] = {u"($1.5)", u"-$1.5",  u"$-1.5",   u"$1.5-",  u"(1.5$)", u"-1.5$",
                                 u"1.5-$",  u"1.5$-",  u"-1.5 $",  u"-$ 1.5", u"1.5 $-", u"$ 1.5-",
                                 u"$ -1.5", u"1.5- $", u"($ 1.5)", u"(1.5 $)"};
  for (unsigned order = 0; order < 16; ++order) {
    cf.NegativeOrder = order;
    const int n = GetCurrencyFormatW(0x0409, 0, u"-1.5", &cf, out, 64);
    // Has to stop the test on failure: with n at 0, size_t(n - 1) below would become a huge
    // length.
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::u16string(out, size_t(n - 1)), negatives[order]) << order;
  }
  const char16_t* positives[] = {u"$1.5", u"1.5$", u"$ 1.5", u"1.5 $"};
  for (unsigned order = 0; order < 4; ++order) {
    cf.PositiveOrder = order;
    const int n = GetCurrencyFormatW(0x0409, 0, u"1.5", &cf, out, 64);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::u16string(out, size_t(n - 1)), positives[order]) << order;
  }
  // The valid positive orders end at 3.
  cf.PositiveOrder = 4;
  EXPECT_EQ(GetCurrencyFormatW(0x0409, 0, u"1.5", &cf, out, 64), 0);
}

TEST(Nls, LocaleItems) {
  char16_t out[64];
  // Text items have no number form; numeric items have a text form.
  EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SDECIMAL | LOCALE_RETURN_NUMBER, out, 2), 0);
  // The digit and its null make two units. 0 stands for Monday, as in the table of first days
  // above.
  ASSERT_EQ(GetLocaleInfoW(0x0407, LOCALE_IFIRSTDAYOFWEEK, out, 64), 2);
  EXPECT_EQ(out[0], u'0');
  // A count of 0 asks for the size: "en-US" and its null are six units, so the buffer of five in
  // the next check is too small.
  EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SNAME, nullptr, 0), 6);
  EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SNAME, out, 5), 0);
  EXPECT_EQ(GetLocaleInfoW(0x0409, 0x7777, out, 64), 0);
  ASSERT_GT(GetLocaleInfoW(0x0409, LOCALE_SSHORTDATE, out, 64), 0);
  EXPECT_EQ(std::u16string(out), u"M/d/yyyy");
  ASSERT_GT(GetLocaleInfoW(0x0407, LOCALE_SLONGDATE, out, 64), 0);
  EXPECT_EQ(std::u16string(out), u"dddd, d. MMMM yyyy");
  ASSERT_GT(GetLocaleInfoW(0x0409, LOCALE_STIMEFORMAT, out, 64), 0);
  EXPECT_EQ(std::u16string(out), u"h:mm:ss\u202Ftt");
  // The sort bits of an identifier play no part.
  ASSERT_GT(GetLocaleInfoW(0x10407, LOCALE_SISO639LANGNAME, out, 64), 0);
  // 0x10407 is 0x0407 with a sort value of 1 above the low sixteen bits, and it still finds
  // German.
  EXPECT_EQ(std::u16string(out), u"de");
  // The naming items, answered without the locale's other data, agree
  // with it: the country, the invariant locale's own codes, and no
  // number form.
  ASSERT_GT(GetLocaleInfoW(0x0407, LOCALE_SISO3166CTRYNAME, out, 64), 0);
  EXPECT_EQ(std::u16string(out), u"DE");
  ASSERT_GT(GetLocaleInfoW(LOCALE_INVARIANT, LOCALE_SISO3166CTRYNAME, out, 64), 0);
  EXPECT_EQ(std::u16string(out), u"IV");
  EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SNAME | LOCALE_RETURN_NUMBER, out, 64), 0);
  EXPECT_EQ(GetLocaleInfoW(0x7777, LOCALE_SNAME, out, 64), 0);  // no such locale
}

TEST(Nls, DateAndTimeChecks) {
  char16_t out[64];
  // The third member is the weekday and the fourth the day of the month, so 30 is the day.
  SYSTEMTIME st = {2024, 2, 0, 30, 0, 0, 0, 0};  // no February 30th
  EXPECT_EQ(GetDateFormatW(0x0409, 0, &st, u"d", out, 64), 0);
  st.wDay = 29;  // a leap year
  // The weekday in the record is still 0, Sunday, though this date was a Thursday; the call
  // succeeds, so the field is not checked against the date. "29" and the null make three.
  EXPECT_EQ(GetDateFormatW(0x0409, 0, &st, u"d", out, 64), 3);
  // A flag for a standard format excludes a picture, and in the next check the short and the long
  // flag exclude each other.
  EXPECT_EQ(GetDateFormatW(0x0409, DATE_SHORTDATE, &st, u"d", out, 64), 0);
  EXPECT_EQ(GetDateFormatW(0x0409, DATE_SHORTDATE | DATE_LONGDATE, &st, nullptr, out, 64), 0);
  // A null time stands for the present moment, so only success can be checked, not the text.
  EXPECT_GT(GetDateFormatW(0x0409, 0, nullptr, u"yyyy", out, 64), 0);  // today
  // Hours run from 0 to 23; 24 is refused, not taken as midnight. The hour is then put back to 0
  // for the checks that follow.
  st.wHour = 24;
  EXPECT_EQ(GetTimeFormatW(0x0409, 0, &st, u"H", out, 64), 0);
  st.wHour = 0;
  ASSERT_GT(GetTimeFormatW(0x0409, 0, &st, u"h tt", out, 64), 0);
  // Hour 0 is shown as 12 on the twelve-hour clock, with the morning designator.
  EXPECT_EQ(std::u16string(out), u"12 AM");
  // Forcing the 24-hour clock makes hh print 00 instead of 12, and leaving out the marker also
  // removes the space before it.
  ASSERT_GT(GetTimeFormatW(0x0409, TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT, &st, u"hh:mm tt", out, 64), 0);
  EXPECT_EQ(std::u16string(out), u"00:00");
  // The separators go together with the minutes and seconds, so no colon is left after the hour.
  ASSERT_GT(GetTimeFormatW(0x0409, TIME_NOMINUTESORSECONDS, &st, u"HH:mm:ss", out, 64), 0);
  EXPECT_EQ(std::u16string(out), u"00");
}

}  // namespace
