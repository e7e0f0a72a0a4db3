// The facts of a locale, read once from ICU and kept for the process's
// life, and the locale items of GetLocaleInfoW.
//
// ICU's patterns become Windows pictures: the short date is ICU's short date
// with the year always in four digits (a two-digit year is ambiguous, and
// the Windows short dates carry the full year), the long date is ICU's full
// date, the time format ICU's medium time. Facts ICU does not have take the
// values Windows gives nearly every locale: two fractional digits and a
// leading zero.
#include <unicode/calendar.h>
#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uloc.h>

#include <cstring>
#include <map>
#include <mutex>

#include "platform/nls/nls.h"
#include "platform/nls/nls_internal.h"

namespace platform::nls {

namespace {

// Copies by length, because getBuffer() does not promise a terminating zero.
std::u16string to_u16(const icu::UnicodeString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.getBuffer()), size_t(s.length()));
}
// Each byte goes through unsigned char first, so a byte above 0x7F cannot sign-extend into a wrong
// UTF-16 unit.
std::u16string to_u16(const char* ascii) {
  std::u16string out;
  for (const char* p = ascii; *p; ++p) out += char16_t((unsigned char)*p);
  return out;
}

// ICU puts these invisible direction marks beside signs in right-to-left locales. Left in, they
// would keep a sign or shape from matching.
bool is_bidi_mark(char16_t c) { return c == 0x200E || c == 0x200F || c == 0x061C; }
// Locales use no-break, narrow no-break and thin spaces where others use a plain one; shapes and
// picture trimming treat all four alike.
bool is_space_char(char16_t c) { return c == u' ' || c == 0x00A0 || c == 0x202F || c == 0x2009; }
// ASCII letters only: these are the ones ICU reserves as pattern fields, so a character such as
// U+5E74 in a date pattern counts as literal text.
bool is_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

std::u16string strip_marks(const std::u16string& s) {
  std::u16string out;
  for (char16_t c : s)
    if (!is_bidi_mark(c)) out += c;
  return out;
}

// "3;0" for groups of 3, "3;2;0" for 3 then 2s, "0" without grouping.
std::u16string grouping_text(const icu::DecimalFormat* df) {
  // A null pointer comes from a failed dynamic_cast in build() and reads as "no grouping".
  if (!df || !df->isGroupingUsed() || df->getGroupingSize() <= 0) return u"0";
  const int primary = df->getGroupingSize(), secondary = df->getSecondaryGroupingSize();
  std::u16string out = to_u16(std::to_string(primary).c_str());
  // A secondary size that is unset or equal to the primary adds nothing, since the closing 0
  // already makes the last size repeat.
  if (secondary > 0 && secondary != primary) out += u";" + to_u16(std::to_string(secondary).c_str());
  return out + u";0";
}

// A formatted amount reduced to a shape: the number as "1.1", the currency
// symbol as "$", any space as " ", the minus sign as "-", parentheses kept.
std::u16string shape_of(const std::u16string& text, const std::u16string& symbol, const std::u16string& minus) {
  // Marks are stripped from the text and from the sign alike, so that the sign can still be found.
  // For example "-$1.50" with symbol "$" becomes "-$1.1", which is entry 1 of the negative
  // currency shapes.
  const std::u16string s = strip_marks(text);
  const std::u16string m = strip_marks(minus);
  std::u16string out;
  bool in_number = false;
  for (size_t i = 0; i < s.size();) {
    // The symbol is tried before single characters, so one of several letters is taken whole. The
    // empty check is vital: an empty symbol, as passed for plain numbers, would match everywhere
    // and advance by nothing, and the loop would not end.
    if (!symbol.empty() && s.compare(i, symbol.size(), symbol) == 0) {
      out += u'$';
      i += symbol.size();
      in_number = false;
      continue;
    }
    // The same guard against an empty match holds for the minus sign, which may also be longer
    // than one unit.
    if (!m.empty() && s.compare(i, m.size(), m) == 0) {
      out += u'-';
      i += m.size();
      in_number = false;
      continue;
    }
    const char16_t c = s[i];
    if (c == u'(' || c == u')') {
      out += c;
      in_number = false;
    } else if (is_space_char(c)) {
      // A space between digits groups them; any other ends the number.
      const bool grouping = in_number && i + 1 < s.size() && s[i + 1] >= u'0' && s[i + 1] <= u'9';
      // A grouping space is swallowed with the digits, so "1 234" stays one number, while the
      // space in "1,50 €" ends it and is kept in the shape.
      if (!grouping) {
        out += u' ';
        in_number = false;
      }
    } else if (!in_number) {
      // Written once when the number starts. Later digits and separators add nothing until a
      // space, sign, symbol or parenthesis ends the number, so the shape does not depend on how
      // many digits the locale shows.
      out += u"1.1";  // digits with their separators
      in_number = true;
    }
    ++i;
  }
  return out;
}

// Only an exact match counts; a shape outside the table gives the caller's fallback.
int index_of_shape(const std::u16string& shape, const char* const* shapes, int count, int fallback) {
  for (int i = 0; i < count; ++i)
    if (shape == to_u16(shapes[i])) return i;
  return fallback;
}

// The position in each of these three tables is the value stored in the facts and reported by
// GetLocaleInfoW. The pattern tables in nls_format.cpp are indexed by the same values, so the
// order must stay the same in both places.
const char* const number_shapes[] = {"(1.1)", "-1.1", "- 1.1", "1.1-", "1.1 -"};
const char* const positive_currency_shapes[] = {"$1.1", "1.1$", "$ 1.1", "1.1 $"};
const char* const negative_currency_shapes[] = {"($1.1)", "-$1.1",  "$-1.1",   "$1.1-",  "(1.1$)", "-1.1$",
                                                "1.1-$",  "1.1$-",  "-1.1 $",  "-$ 1.1", "1.1 $-", "$ 1.1-",
                                                "$ -1.1", "1.1- $", "($ 1.1)", "(1.1 $)"};

// An ICU date or time pattern as a Windows picture. Fields Windows pictures
// cannot show (zones, fractions of seconds, week numbers, quarters) are
// dropped; literal letters are quoted.
std::u16string picture_of(const icu::UnicodeString& pattern, bool widen_year) {
  const std::u16string p = to_u16(pattern);
  // Literal text is collected unquoted in `literal`, across quoted and bare stretches, and is
  // written out only when the next field or the end arrives.
  std::u16string out, literal;
  // Quotes the collected text as one piece if it holds a letter or apostrophe, since a bare letter
  // would be read as a field later. ICU's "d 'de' MMMM" gathers " de " and becomes "d' de 'MMMM".
  auto flush_literal = [&] {
    if (literal.empty()) return;
    bool letters = false;
    for (char16_t c : literal) letters = letters || is_letter(c) || c == u'\'';
    if (letters) {
      out += u'\'';
      // Inside the quotes an apostrophe must be doubled, or it would end the quoted run early.
      for (char16_t c : literal) {
        if (c == u'\'')
          out += u"''";
        else
          out += c;
      }
      out += u'\'';
    } else {
      out += literal;
    }
    literal.clear();
  };
  for (size_t i = 0; i < p.size();) {
    const char16_t c = p[i];
    if (c == u'\'') {
      // A quoted run, or '' for one apostrophe.
      if (i + 1 < p.size() && p[i + 1] == u'\'') {
        // Tested before the quoted run; otherwise '' would open and close an empty run and the
        // apostrophe would be lost.
        literal += u'\'';
        i += 2;
        continue;
      }
      ++i;
      // A run without a closing apostrophe extends to the end of the pattern.
      while (i < p.size()) {
        if (p[i] == u'\'') {
          if (i + 1 < p.size() && p[i + 1] == u'\'') {
            literal += u'\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        literal += p[i++];
      }
      continue;
    }
    // Separators and non-ASCII text need no quotes in an ICU pattern, so they arrive here and join
    // the literal.
    if (!is_letter(c)) {
      literal += c;
      ++i;
      continue;
    }
    // The length of the run of equal letters is the field's width and decides its form below.
    size_t n = 1;
    while (i + n < p.size() && p[i + n] == c) ++n;
    i += n;
    std::u16string field;
    switch (c) {
      case u'y':
      case u'Y':
      // Only "yy" without widening stays at two digits. A single "y" means the full year in ICU,
      // so it becomes "yyyy" either way; "M/d/yy" with widening gives "M/d/yyyy".
      case u'u': field = (n == 2 && !widen_year) ? u"yy" : u"yyyy"; break;
      case u'M':
      // Stand-alone months (L) share the letter M. ICU's five-letter narrow form has no
      // counterpart and is cut to the full name, "MMMM".
      case u'L': field = std::u16string(n > 4 ? 4 : n, u'M'); break;
      case u'd': field = std::u16string(n > 2 ? 2 : n, u'd'); break;
      case u'E':
      case u'c':
      // Weekdays are written with d in a Windows picture, and three or four letters mean a name
      // there, so shorter ICU runs are raised to "ddd" and cannot turn into the day of the month.
      case u'e': field = n >= 4 ? u"dddd" : u"ddd"; break;
      case u'G': field = u"g"; break;
      case u'h':
      // K counts 0 to 11 and h counts 1 to 12, but a picture has one 12-hour letter, so both
      // become h. The same goes for k and H below.
      case u'K': field = std::u16string(n > 2 ? 2 : n, u'h'); break;
      case u'H':
      case u'k': field = std::u16string(n > 2 ? 2 : n, u'H'); break;
      case u'm': field = std::u16string(n > 2 ? 2 : n, u'm'); break;
      case u's': field = std::u16string(n > 2 ? 2 : n, u's'); break;
      case u'a':
      case u'b':
      // ICU's finer day periods (b and B) are reduced to the plain morning or afternoon marker.
      case u'B': field = u"tt"; break;
      default: break;  // dropped
    }
    // A dropped field does not flush, so the literal text on both sides of it runs together.
    if (field.empty()) continue;
    flush_literal();
    out += field;
  }
  flush_literal();
  // Dropped fields may leave spaces at the ends.
  size_t b = 0, e = out.size();
  while (b < e && is_space_char(out[b])) ++b;
  while (e > b && is_space_char(out[e - 1])) --e;
  // When everything was dropped or blank, b equals e and the result is an empty picture.
  return out.substr(b, e - b);
}

// The first character between two fields of a picture (the separator).
std::u16string separator_of(const std::u16string& picture, const char16_t* field_letters) {
  // Skips to the first field, passes over all field letters that follow it and takes one
  // character: "yyyy-MM-dd" gives "-", and "d. MMMM" gives ".".
  const std::u16string letters(field_letters);
  auto is_field = [&](char16_t c) { return letters.find(c) != std::u16string::npos; };
  size_t i = 0;
  while (i < picture.size() && !is_field(picture[i])) ++i;
  while (i < picture.size() && is_field(picture[i])) ++i;
  // A quoted literal or a picture that ends after its first field has no simple separator, so the
  // result is empty.
  if (i < picture.size() && picture[i] != u'\'') return picture.substr(i, 1);
  return std::u16string();
}

int date_order_of(const std::u16string& picture) {
  // find() returns npos, the largest size_t, for a missing field, so an absent field compares as
  // coming last.
  const size_t y = picture.find(u'y'), m = picture.find(u'M'), d = picture.find(u'd');
  // Year first is 2, day before month is 1, anything else 0. "M/d/yyyy" has M at 0, d at 2 and y
  // at 4 and gives 0; "dd/MM/yyyy" gives 1.
  if (y < m && y < d) return 2;
  if (d < m) return 1;
  return 0;
}

// Copies n names starting at index `first`. Names beyond ICU's count are skipped and leave their
// entries as they were, so a short list cannot cause a read past its end.
void fill_names(std::u16string* out, const icu::UnicodeString* names, int32_t count, int first, int n) {
  for (int i = 0; i < n; ++i) {
    const int k = first + i;
    if (k < count) out[i] = to_u16(names[k]);
  }
}

// Gathers the facts in order: names, then numbers and currency, then pictures and what is derived
// from them, then names of days and months. A failure in the names, symbols or formatters gives
// nullptr; a failing calendar only leaves first_day at its default.
std::shared_ptr<facts> build(const locale_row& row) {
  auto f = std::make_shared<facts>();
  // Must come first, because the ICU locale below is made from the icu_name it fills in.
  if (!name_facts(row, *f)) return nullptr;
  // The invariant locale borrows the en-US data through name_facts(); the currency sign and the
  // pictures are then set by hand.
  const bool invariant = row.lcid == LOCALE_INVARIANT;
  const icu::Locale loc(f->icu_name.c_str());

  // Numbers.
  UErrorCode st = U_ZERO_ERROR;
  const icu::DecimalFormatSymbols sym(loc, st);
  if (U_FAILURE(st)) return nullptr;
  f->decimal = to_u16(sym.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
  f->thousand = to_u16(sym.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
  // Signs are stored without direction marks, so they are plain text when put into a formatted
  // number.
  f->negative_sign = strip_marks(to_u16(sym.getSymbol(icu::DecimalFormatSymbols::kMinusSignSymbol)));
  f->positive_sign = strip_marks(to_u16(sym.getSymbol(icu::DecimalFormatSymbols::kPlusSignSymbol)));
  f->mon_decimal = to_u16(sym.getSymbol(icu::DecimalFormatSymbols::kMonetarySeparatorSymbol));
  f->mon_thousand = to_u16(sym.getSymbol(icu::DecimalFormatSymbols::kMonetaryGroupingSeparatorSymbol));
  f->currency = invariant ? u"\u00A4" : to_u16(sym.getSymbol(icu::DecimalFormatSymbols::kCurrencySymbol));
  // Kept with its marks; shape_of() strips them itself.
  const std::u16string minus = to_u16(sym.getSymbol(icu::DecimalFormatSymbols::kMinusSignSymbol));
  {
    // The status is reset before each stage, as ICU calls do nothing when handed a status that
    // already holds a failure.
    st = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> nf(icu::NumberFormat::createInstance(loc, st));
    if (U_FAILURE(st) || !nf) return nullptr;
    f->grouping = grouping_text(dynamic_cast<icu::DecimalFormat*>(nf.get()));
    icu::UnicodeString neg;
    // A sample is formatted and its layout read back, instead of taking the pattern apart. In
    // en-US the text "-1.5" has the shape "-1.1", index 1, which is also the fallback.
    nf->format(-1.5, neg);
    f->negative_number = index_of_shape(shape_of(to_u16(neg), std::u16string(), minus), number_shapes, 5, 1);
  }
  {
    st = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> cf(icu::NumberFormat::createCurrencyInstance(loc, st));
    if (U_FAILURE(st) || !cf) return nullptr;
    auto* dcf = dynamic_cast<icu::DecimalFormat*>(cf.get());
    f->mon_grouping = grouping_text(dcf);
    // The currency decides this count, for example 2 for the dollar and 0 for the yen.
    f->currency_digits = cf->getMaximumFractionDigits();
    // The stored currency of the invariant locale is U+00A4, but the formatter writes the en-US
    // symbol, so the shapes are matched against ICU's own symbol.
    const std::u16string symbol = to_u16(sym.getSymbol(icu::DecimalFormatSymbols::kCurrencySymbol));
    icu::UnicodeString pos, neg;
    // A currency without fractional digits rounds the sample, as in "¥2", but the shape is still
    // "$1.1".
    cf->format(1.5, pos);
    cf->format(-1.5, neg);
    const std::u16string ps = shape_of(to_u16(pos), symbol, minus);
    const std::u16string ns = shape_of(to_u16(neg), symbol, minus);
    // Picks a fallback on the right side of the number for shapes outside the tables: "1.1 $" (3)
    // and "-1.1 $" (8) for a trailing symbol, "$1.1" (0) and "-$1.1" (1) for a leading one. If no
    // symbol was found, npos makes this true.
    const bool suffix = ps.find(u'$') > ps.find(u'1');
    f->positive_currency = index_of_shape(ps, positive_currency_shapes, 4, suffix ? 3 : 0);
    f->negative_currency = index_of_shape(ns, negative_currency_shapes, 16, suffix ? 8 : 1);
  }

  // Dates and times.
  auto pattern = [&](bool date, icu::DateFormat::EStyle style) {
    std::unique_ptr<icu::DateFormat> df(date ? icu::DateFormat::createDateInstance(style, loc)
                                             : icu::DateFormat::createTimeInstance(style, loc));
    icu::UnicodeString p;
    // If ICU returns no formatter, or one that is not pattern-based, the cast gives null and the
    // pattern stays empty.
    if (auto* s = dynamic_cast<icu::SimpleDateFormat*>(df.get())) s->toPattern(p);
    return p;
  };
  if (invariant) {
    // Fixed pictures: two-digit month and day and a 24-hour clock, which the borrowed en-US
    // patterns would not give.
    f->short_date = u"MM/dd/yyyy";
    f->long_date = u"dddd, dd MMMM yyyy";
    f->time_format = u"HH:mm:ss";
  } else {
    // Only the short date widens its year; en-US "M/d/yy" is stored as "M/d/yyyy".
    f->short_date = picture_of(pattern(true, icu::DateFormat::kShort), true);
    f->long_date = picture_of(pattern(true, icu::DateFormat::kFull), false);
    f->time_format = picture_of(pattern(false, icu::DateFormat::kMedium), false);
  }
  // The order, separators and clock flags are read from the finished pictures, so they agree with
  // them; these lines must stay after the pictures are set. "M/d/yyyy" gives order 0 and separator
  // "/".
  f->date_order = date_order_of(f->short_date);
  f->date_separator = separator_of(f->short_date, u"yMd");
  f->time_separator = separator_of(f->time_format, u"hHms");
  f->time_24 = f->time_format.find(u'H') != std::u16string::npos ? 1 : 0;
  {
    const size_t t = f->time_format.find(u't');
    const size_t h = f->time_format.find_first_of(u"hH");
    // With "tt h:mm" the marker is at 0 and the hour at 3, giving 1; "h:mm tt" gives 0. Without a
    // marker the result is 0.
    f->time_marker_first = (t != std::u16string::npos && t < h) ? 1 : 0;
  }

  st = U_ZERO_ERROR;
  const icu::DateFormatSymbols ds(loc, st);
  if (U_FAILURE(st)) return nullptr;
  // Shared by the getters below, also through the days lambda: each call overwrites it with the
  // length of its own list, so it must be used before the next call.
  int32_t n = 0;
  const icu::UnicodeString* ampm = ds.getAmPmStrings(n);
  if (n >= 2) {
    f->am = to_u16(ampm[0]);
    f->pm = to_u16(ampm[1]);
  }
  using DFS = icu::DateFormatSymbols;
  // ICU numbers the days from Sunday = 1; the items start at Monday.
  auto days = [&](std::u16string* out, DFS::DtWidthType width) {
    const icu::UnicodeString* w = ds.getWeekdays(n, DFS::STANDALONE, width);
    // Entry 0 of ICU's list is unused. Entries 2 to 7, Monday to Saturday, go to out[0] to out[5],
    // and Sunday, entry 1, goes to out[6].
    fill_names(out, w, n, 2, 6);
    if (n > 1) out[6] = to_u16(w[1]);
  };
  days(f->day_names, DFS::WIDE);
  days(f->abbrev_day_names, DFS::ABBREVIATED);
  days(f->shortest_day_names, DFS::SHORT);
  // Stand-alone forms are for a month named by itself and are what GetLocaleInfoW returns. The
  // format forms read below are for dates that also show a day, where many languages inflect the
  // name; render_date() chooses between them.
  const icu::UnicodeString* m = ds.getMonths(n, DFS::STANDALONE, DFS::WIDE);
  fill_names(f->month_names, m, n, 0, 12);
  m = ds.getMonths(n, DFS::STANDALONE, DFS::ABBREVIATED);
  fill_names(f->abbrev_month_names, m, n, 0, 12);
  m = ds.getMonths(n, DFS::FORMAT, DFS::WIDE);
  fill_names(f->month_names_format, m, n, 0, 12);
  m = ds.getMonths(n, DFS::FORMAT, DFS::ABBREVIATED);
  fill_names(f->abbrev_month_names_format, m, n, 0, 12);
  const icu::UnicodeString* eras = ds.getEras(n);
  // The last era in ICU's list is taken, so BC and AD give AD.
  if (n > 0) f->era = to_u16(eras[n - 1]);

  st = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(loc, st));
  if (U_SUCCESS(st) && cal) {
    const int first = int(cal->getFirstDayOfWeek(st));  // 1 Sunday .. 7 Saturday
    // Sunday, 1, becomes 6; Monday, 2, becomes 0; Saturday, 7, becomes 5.
    if (U_SUCCESS(st)) f->first_day = (first + 5) % 7;  // 0 Monday .. 6 Sunday
  }
  return f;
}

// Writes a text item: the count with the terminator, 0 when the buffer is
// too small. A count of 0 asks for the size.
int put_text(const std::u16string& s, char16_t* out, int cch) {
  const int need = int(s.size()) + 1;
  // Answered before the buffer is looked at, so a size request may pass a null pointer.
  if (cch == 0) return need;
  // A buffer that is too small is left untouched; no part of the text is written. "en" needs a
  // count of 3.
  if (!out || cch < need) return 0;
  std::memcpy(out, s.data(), s.size() * sizeof(char16_t));
  out[s.size()] = 0;
  return need;
}

}  // namespace

// Fills only the names and the ICU locale name, without loading number or calendar data. build()
// starts with it, and GetLocaleInfoW calls it alone for items that need nothing more. False means
// that ICU could not convert the tag.
bool name_facts(const locale_row& row, facts& f) {
  const bool invariant = row.lcid == LOCALE_INVARIANT;
  f.name = to_u16(row.name);
  UErrorCode st = U_ZERO_ERROR;
  char icu_name[ULOC_FULLNAME_CAPACITY] = {0};
  int32_t parsed = 0;
  // Turns a language tag such as "en-US" into ICU's form "en_US". The invariant locale is mapped
  // to en-US here, which is where its borrowed data comes from.
  uloc_forLanguageTag(invariant ? "en-US" : row.name, icu_name, sizeof icu_name, &parsed, &st);
  if (U_FAILURE(st)) return false;
  f.icu_name = icu_name;
  const icu::Locale loc(icu_name);
  // The invariant locale reports its own codes, not those of the en-US data behind it.
  f.iso639 = invariant ? u"iv" : to_u16(loc.getLanguage());
  f.iso3166 = invariant ? u"IV" : to_u16(loc.getCountry());
  return true;
}

// Packs a grouping text into the number form that group() reads: "3;0" gives 3, "3;2;0" gives 32,
// and "3" gives 30. The roles of the 0 are reversed: a final 0 means "repeat" in the text but
// "stop" in the number.
unsigned grouping_number(const std::u16string& text) {
  unsigned g = 0;
  unsigned last = 0;
  size_t i = 0;
  for (;;) {
    unsigned v = 0;
    bool digits = false;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
      v = v * 10 + unsigned(text[i] - u'0');
      digits = true;
      ++i;
    }
    if (!digits) v = 3;
    // A zero adds no digit here; it only matters as the last value, which decides the return
    // below.
    if (v) g = g * 10 + v;
    last = v;
    if (i >= text.size()) break;
    ++i;  // the ";"
  }
  // An empty text means no grouping. The loop has by then read it as one missing size of 3, so it
  // must be caught before the last return.
  if (text.empty()) return 0;
  return last ? g * 10 : g;
}

// Looks up the row first and uses its own id as the cache key. Returns nullptr for an id without a
// row or when build() fails. The caller shares ownership of facts that are not changed after they
// are stored.
std::shared_ptr<const facts> facts_of(uint32_t lcid) {
  const locale_row* row = find_lcid(lcid);
  if (!row) return nullptr;
  static std::mutex lock;
  // Allocated once and not freed, so no destructor takes it away while the process shuts down.
  static std::map<uint32_t, std::shared_ptr<const facts>>* cache =
      new std::map<uint32_t, std::shared_ptr<const facts>>();
  // Held while building too: two threads asking for the same locale build it once, and the second
  // finds it in the cache.
  std::lock_guard<std::mutex> guard(lock);
  auto it = cache->find(row->lcid);
  if (it != cache->end()) return it->second;
  std::shared_ptr<const facts> f = build(*row);
  // A failure is not stored, so the next call tries again.
  if (f) (*cache)[row->lcid] = f;
  return f;
}

}  // namespace platform::nls

namespace {

// The legacy single- or double-byte code page that programs of the
// locale's language used before Unicode: the language decides, and the
// script or region where a language was written in two (Serbian, Azeri,
// Uzbek and Bosnian in Latin or Cyrillic letters, Chinese in simplified or
// traditional characters). 0 for a language that only Unicode writes.
int ansi_code_page(std::u16string_view language, std::u16string_view name) {
  struct page_row {
    const char16_t* languages;  // space-separated, each followed by a space
    int page;
  };
  static constexpr page_row pages[] = {
      {u"en fr de es it pt nl da sv nb nn no fi is ca eu gl af id ms sw ga gd cy fo lb rm fy fil zu xh st tn nso "
       u"rw wo qu oc br co ha ig yo kl mt ",
       1252},
      {u"cs sk pl hu hr sl ro sq hsb dsb ", 1250},
      {u"ru uk be bg mk kk ky tt mn ba sah tg ", 1251},
      {u"el ", 1253},
      {u"tr az uz ", 1254},
      {u"he ", 1255},
      {u"ar fa ur ps ug prs sd ", 1256},
      {u"lt lv et ", 1257},
      {u"vi ", 1258},
      {u"th ", 874},
      {u"ja ", 932},
      {u"ko ", 949},
  };
  const auto has = [&](std::u16string_view part) { return name.find(part) != std::u16string_view::npos; };
  // Script or region can mark traditional Chinese: zh-Hant and zh-TW both give 950, and zh-CN
  // gives 936.
  if (language == u"zh") return has(u"-Hant") || has(u"-TW") || has(u"-HK") || has(u"-MO") ? 950 : 936;
  if (language == u"sr" || language == u"bs") return has(u"-Cyrl") ? 1251 : 1250;
  // Must come before the table, which lists both languages under 1254 for their Latin form.
  if ((language == u"az" || language == u"uz") && has(u"-Cyrl")) return 1251;
  // The added space makes the key match only at the end of a listed code; the check in the loop
  // makes sure that it also starts there. "so " is found inside "nso " but refused, because an "n"
  // stands before it.
  const std::u16string key = std::u16string(language) + u' ';
  for (const page_row& r : pages) {
    const std::u16string_view list(r.languages);
    for (size_t at = list.find(key); at != std::u16string_view::npos; at = list.find(key, at + 1))
      if (at == 0 || list[at - 1] == u' ') return r.page;
  }
  return 0;
}

// A numeric item (a negative value: the item has none): as a 32-bit word,
// which takes two characters, or as decimal text.
int put_numeric_item(int value, bool number, char16_t* out, int capacity) {
  if (value < 0) return 0;
  if (number) {
    if (!out || capacity < 2) return 0;
    const uint32_t word = uint32_t(value);
    // Copied as bytes, since a char16_t buffer need not be aligned for a 32-bit word.
    std::memcpy(out, &word, sizeof word);
    return 2;
  }
  std::u16string s;
  // Runs at least once, so 0 becomes "0". Digits come lowest first and are put in front: 1252
  // grows as "2", "52", "252", "1252".
  do {
    s.insert(s.begin(), char16_t(u'0' + value % 10));
    value /= 10;
  } while (value);
  return platform::nls::put_text(s, out, capacity);
}

}  // namespace

int GetLocaleInfoW(uint32_t Locale, uint32_t LCType, char16_t* lpLCData, int cchData) {
  if (cchData < 0) return 0;
  const bool number = (LCType & LOCALE_RETURN_NUMBER) != 0;
  // The modifier bits are removed so that the item can be compared with the plain constants.
  const uint32_t item = LCType & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER);
  // Needs only the language and the name, so it is answered without building the full facts.
  if (item == LOCALE_IDEFAULTANSICODEPAGE) {
    const platform::nls::locale_row* row = platform::nls::find_lcid(Locale);
    platform::nls::facts names;
    if (!row || !platform::nls::name_facts(*row, names)) return 0;
    return put_numeric_item(ansi_code_page(names.iso639, names.name), number, lpLCData, cchData);
  }
  // When a number is asked for, these text items go on to the switch instead, where value stays -1
  // and the call returns 0.
  if (!number && (item == LOCALE_SISO639LANGNAME || item == LOCALE_SISO3166CTRYNAME || item == LOCALE_SNAME)) {
    // The names need none of the number and calendar data the other facts
    // load: a program asking only for its language does not load them.
    const platform::nls::locale_row* row = platform::nls::find_lcid(Locale);
    platform::nls::facts names;
    if (!row || !platform::nls::name_facts(*row, names)) return 0;
    const std::u16string& text = item == LOCALE_SNAME             ? names.name
                                 : item == LOCALE_SISO639LANGNAME ? names.iso639
                                                                  : names.iso3166;
    return platform::nls::put_text(text, lpLCData, cchData);
  }
  // The shared pointer also keeps alive the strings that `text` points into until the copy is
  // made.
  const std::shared_ptr<const platform::nls::facts> f = platform::nls::facts_of(Locale);
  if (!f) return 0;

  // Each case sets either value or text; -1 marks an item without a number.
  int value = -1;  // numeric items
  const std::u16string* text = nullptr;
  switch (item) {
    case LOCALE_SDECIMAL: text = &f->decimal; break;
    case LOCALE_STHOUSAND: text = &f->thousand; break;
    case LOCALE_SGROUPING: text = &f->grouping; break;
    case LOCALE_IDIGITS: value = f->digits; break;
    case LOCALE_ILZERO: value = f->leading_zero; break;
    case LOCALE_INEGNUMBER: value = f->negative_number; break;
    case LOCALE_SCURRENCY: text = &f->currency; break;
    case LOCALE_SMONDECIMALSEP: text = &f->mon_decimal; break;
    case LOCALE_SMONTHOUSANDSEP: text = &f->mon_thousand; break;
    case LOCALE_SMONGROUPING: text = &f->mon_grouping; break;
    case LOCALE_ICURRDIGITS: value = f->currency_digits; break;
    case LOCALE_ICURRENCY: value = f->positive_currency; break;
    case LOCALE_INEGCURR: value = f->negative_currency; break;
    case LOCALE_SDATE: text = &f->date_separator; break;
    case LOCALE_STIME: text = &f->time_separator; break;
    case LOCALE_SSHORTDATE: text = &f->short_date; break;
    case LOCALE_SLONGDATE: text = &f->long_date; break;
    case LOCALE_STIMEFORMAT: text = &f->time_format; break;
    case LOCALE_IDATE: value = f->date_order; break;
    case LOCALE_ITIME: value = f->time_24; break;
    case LOCALE_ITIMEMARKPOSN: value = f->time_marker_first; break;
    case LOCALE_IFIRSTDAYOFWEEK: value = f->first_day; break;
    case LOCALE_S1159: text = &f->am; break;
    case LOCALE_S2359: text = &f->pm; break;
    case LOCALE_SPOSITIVESIGN: text = &f->positive_sign; break;
    case LOCALE_SNEGATIVESIGN: text = &f->negative_sign; break;
    case LOCALE_SISO639LANGNAME: text = &f->iso639; break;
    case LOCALE_SISO3166CTRYNAME: text = &f->iso3166; break;
    case LOCALE_SNAME: text = &f->name; break;
    // Day and month items are runs of consecutive constants, so the distance from the first is the
    // array index: LOCALE_SDAYNAME1 + 2 is day_names[2], Wednesday.
    default:
      if (item >= LOCALE_SDAYNAME1 && item < LOCALE_SDAYNAME1 + 7)
        text = &f->day_names[item - LOCALE_SDAYNAME1];
      else if (item >= LOCALE_SABBREVDAYNAME1 && item < LOCALE_SABBREVDAYNAME1 + 7)
        text = &f->abbrev_day_names[item - LOCALE_SABBREVDAYNAME1];
      else if (item >= LOCALE_SSHORTESTDAYNAME1 && item < LOCALE_SSHORTESTDAYNAME1 + 7)
        text = &f->shortest_day_names[item - LOCALE_SSHORTESTDAYNAME1];
      else if (item >= LOCALE_SMONTHNAME1 && item < LOCALE_SMONTHNAME1 + 12)
        text = &f->month_names[item - LOCALE_SMONTHNAME1];
      else if (item >= LOCALE_SABBREVMONTHNAME1 && item < LOCALE_SABBREVMONTHNAME1 + 12)
        text = &f->abbrev_month_names[item - LOCALE_SABBREVMONTHNAME1];
      else
        return 0;
  }
  // A text item asked for as a number arrives here with -1 and gives 0, so `text` is read only for
  // a text request.
  if (number || value >= 0) return put_numeric_item(value, number, lpLCData, cchData);
  return platform::nls::put_text(*text, lpLCData, cchData);
}
