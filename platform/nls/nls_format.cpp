// Number, currency, date and time formatting with Windows format records
// and pictures, over the locale facts of nls_facts.cpp.
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/nls/nls.h"
#include "platform/nls/nls_internal.h"

namespace platform::nls {

namespace {

// Writes a result: the count with the terminator; 0 when the buffer is too
// small; a count of 0 asks for the size.
int put_text(const std::u16string& s, char16_t* out, int cch) {
  const int need = int(s.size()) + 1;
  if (cch < 0) return 0;
  // A size request is answered before the pointer is checked, so the buffer may be null.
  if (cch == 0) return need;
  // Nothing is written unless the whole text and its terminator fit.
  if (!out || cch < need) return 0;
  std::memcpy(out, s.data(), s.size() * sizeof(char16_t));
  out[s.size()] = 0;
  return need;
}

// The width is a minimum: 5 at width 2 gives "05", while 2024 at width 2 stays "2024". Zero still
// yields one digit.
std::u16string digits_of(unsigned v, unsigned width) {
  std::u16string s;
  do {
    s.insert(s.begin(), char16_t(u'0' + v % 10));
    v /= 10;
  } while (v);
  while (s.size() < width) s.insert(s.begin(), u'0');
  return s;
}

// --- numbers ------------------------------------------------------------------------

struct decimal {
  // The sign is kept apart from the digits, so rounding works on the absolute value. Either digit
  // string may be empty, as for ".5" or "5.".
  bool negative = false;
  std::u16string whole, fraction;  // ASCII digits
};

// "-", digits, one "." and digits; at least one digit.
bool parse_decimal(const char16_t* v, decimal& out) {
  // Appends to `out` and only ever sets the sign, so it needs a freshly made decimal. "-12.5"
  // gives negative, "12" and "5"; a plus sign, space, exponent or group separator makes it fail.
  if (!v) return false;
  const char16_t* p = v;
  if (*p == u'-') {
    out.negative = true;
    ++p;
  }
  bool dot = false, any = false;
  for (; *p; ++p) {
    if (*p >= u'0' && *p <= u'9') {
      (dot ? out.fraction : out.whole) += *p;
      any = true;
    } else if (*p == u'.' && !dot) {
      dot = true;
    } else {
      return false;
    }
  }
  // Refuses "", "-" and ".", which have no digit.
  return any;
}

// Rounds half away from zero to `digits` fractional digits (padding with
// zeros) and drops the leading zeros of the whole part.
void round_to(decimal& d, unsigned digits) {
  if (d.fraction.size() > digits) {
    // The first dropped digit alone decides, so it must be read before the resize removes it.
    const bool up = d.fraction[digits] >= u'5';
    d.fraction.resize(digits);
    if (up) {
      // Whole and fraction are joined so that a carry can cross the decimal point. "9.995" at two
      // digits becomes "999", carries to "1000" and splits into "10" and "00".
      std::u16string all = d.whole + d.fraction;
      size_t i = all.size();
      while (i > 0) {
        --i;
        if (all[i] == u'9') {
          all[i] = u'0';
        } else {
          ++all[i];
          break;
        }
        // Reached only when the first digit was a 9 as well, so the number grows by one digit.
        if (i == 0) all.insert(all.begin(), u'1');
      }
      // ".5" at zero digits leaves no digits to carry into; the rounded-up value is 1.
      if (all.empty()) all = u"1";
      // The fraction was cut to exactly `digits` characters, so the joined text is at least that
      // long and the subtraction cannot wrap.
      d.whole = all.substr(0, all.size() - digits);
      d.fraction = all.substr(all.size() - digits);
    }
  }
  while (d.fraction.size() < digits) d.fraction += u'0';
  size_t z = 0;
  while (z < d.whole.size() && d.whole[z] == u'0') ++z;
  // A whole part of zeros ends up empty; number_body() decides whether a "0" is shown.
  d.whole.erase(0, z);
  bool zero = d.whole.empty();
  for (char16_t c : d.fraction) zero = zero && c == u'0';
  // Tested after rounding, so "-0.004" at two digits loses its sign while "-0.005" becomes "-0.01"
  // and keeps it.
  if (zero) d.negative = false;  // no "-0.00"
}

// The whole part with group separators: the grouping number's digits are
// the group sizes from the decimal separator leftwards; a last digit 0 ends
// the grouping, any other last size repeats.
std::u16string group(const std::u16string& whole, unsigned grouping, const std::u16string& sep) {
  std::vector<unsigned> sizes;
  // Taking digits from the low end and inserting in front restores their order: 32 gives the sizes
  // 3, 2. A grouping of 0 gives no sizes and so no separators.
  for (unsigned g = grouping; g; g /= 10) sizes.insert(sizes.begin(), g % 10);
  std::vector<size_t> cuts;
  size_t remaining = whole.size();
  unsigned size = 0;
  for (size_t k = 0;; ++k) {
    // Past the last listed size the previous value stays, which is how it repeats. With 32,
    // "1234567" is cut at 4 and 2 and gives "12,34,567"; with 30 the 0 stops it after one cut,
    // "1234,567".
    if (k < sizes.size()) size = sizes[k];
    // Using <= keeps a separator from appearing in front of the first digit: "123" in groups of 3
    // gets none.
    if (size == 0 || remaining <= size) break;
    remaining -= size;
    cuts.push_back(remaining);
  }
  std::u16string out = whole;
  // The cuts run from right to left, so an insertion does not shift the positions still to come.
  for (size_t c : cuts) out.insert(c, sep);
  return out;
}

// Filled by position from brace lists in GetNumberFormatW and GetCurrencyFormatW, so the order of
// the members must not change.
struct number_layout {
  unsigned digits, leading_zero, grouping;
  std::u16string decimal_sep, thousand_sep;
};

// The absolute value's text.
std::u16string number_body(decimal d, const number_layout& l) {
  // Works on its own copy; callers that need the rounded sign have to round again.
  round_to(d, l.digits);
  std::u16string whole = d.whole;
  // "0.5" without a leading zero gives ".5", but with no fractional digits a "0" is put in
  // regardless, so the text is not empty.
  if (whole.empty() && (l.leading_zero || l.digits == 0)) whole.assign(1, u'0');
  std::u16string out = group(whole, l.grouping, l.thousand_sep);
  if (l.digits) out += l.decimal_sep + d.fraction;
  return out;
}

// Fills a pattern: "$" the symbol, "-" the sign, "1" the number.
std::u16string fill(const char* pattern, const std::u16string& number, const std::u16string& sign,
                    const std::u16string& symbol) {
  // Other characters, the spaces and parentheses, are copied as they are: "-1 $" with "1.50", "-"
  // and "€" gives "-1.50 €".
  std::u16string out;
  for (const char* p = pattern; *p; ++p) {
    if (*p == '1')
      out += number;
    else if (*p == '-')
      out += sign;
    else if (*p == '$')
      out += symbol;
    else
      out += char16_t(*p);
  }
  return out;
}

// These tables are indexed by the order fields of the caller's record or by the facts' values, and
// have 5, 4 and 16 entries. The limits checked in the Get functions must match these sizes.
const char* const negative_number_patterns[] = {"(1)", "-1", "- 1", "1-", "1 -"};
const char* const positive_currency_patterns[] = {"$1", "1$", "$ 1", "1 $"};
const char* const negative_currency_patterns[] = {"($1)", "-$1",  "$-1",  "$1-",  "(1$)", "-1$",  "1-$",   "1$-",
                                                  "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};

// --- pictures --------------------------------------------------------------------------

struct token {
  // For a field the count is its run length and the text is empty; for literal text only the text
  // is used.
  char16_t letter;  // 0 for literal text
  unsigned count;
  std::u16string text;
};

// Splits a picture into runs of one format letter and literal text; text in
// apostrophes is literal, and two apostrophes stand for one.
std::vector<token> tokenize(const char16_t* pic, const char16_t* letters) {
  std::vector<token> out;
  auto literal = [&](char16_t c) {
    // Neighbouring literal characters share one token, whether quoted or not. render_time() relies
    // on this when it removes a whole separator by erasing a single token.
    if (out.empty() || out.back().letter) out.push_back(token{0, 0, std::u16string()});
    out.back().text += c;
  };
  const std::u16string fields(letters);
  for (const char16_t* p = pic; *p;) {
    if (*p == u'\'') {
      if (p[1] == u'\'') {
        literal(u'\'');
        p += 2;
        continue;
      }
      ++p;
      // A quoted run without an end takes in the rest of the picture.
      while (*p) {
        if (*p == u'\'') {
          if (p[1] == u'\'') {
            literal(u'\'');
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        literal(*p++);
      }
      continue;
    }
    // Only the letters passed in are fields, and case counts: "H" in a date picture is plain text.
    if (fields.find(*p) != std::u16string::npos) {
      const char16_t c = *p;
      unsigned n = 0;
      while (*p == c) {
        ++n;
        ++p;
      }
      out.push_back(token{c, n, std::u16string()});
      continue;
    }
    literal(*p++);
  }
  return out;
}

int days_in_month(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2000 is a leap year, 1900 is not. The month must already be within 1 to 12, as it indexes the
  // table.
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return days[m - 1];
}

// 0 Sunday .. 6 Saturday.
int day_of_week(int y, int m, int d) {
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count with the year before, so that a leap day takes effect from March
  // on. For 1 March 2024 the sum is 2024 + 506 - 20 + 5 + 2 + 1 = 2518, and 2518 % 7 = 5, Friday.
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

SYSTEMTIME now_local() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // Zeroed first, so wMilliseconds, which time() cannot supply, is 0.
  SYSTEMTIME st{};
  // struct tm counts years from 1900 and months from 0.
  st.wYear = uint16_t(tm.tm_year + 1900);
  st.wMonth = uint16_t(tm.tm_mon + 1);
  st.wDay = uint16_t(tm.tm_mday);
  st.wDayOfWeek = uint16_t(tm.tm_wday);
  st.wHour = uint16_t(tm.tm_hour);
  st.wMinute = uint16_t(tm.tm_min);
  // A leap second can be reported as 60, which GetTimeFormatW would refuse.
  st.wSecond = uint16_t(tm.tm_sec > 59 ? 59 : tm.tm_sec);
  return st;
}

std::u16string render_date(const facts& f, const SYSTEMTIME& st, const char16_t* picture) {
  const std::vector<token> tokens = tokenize(picture, u"dMyg");
  // Month names take their format-context (genitive) form in a date that
  // shows the day of the month.
  bool has_day = false;
  // Needs a full pass before rendering, since the day may follow the month as in "MMMM d". "ddd"
  // and "dddd" are weekday names and do not count.
  for (const token& t : tokens) has_day = has_day || (t.letter == u'd' && t.count <= 2);
  // Computed from the date itself; the record's wDayOfWeek is not consulted. The name tables start
  // at Monday, so (dow + 6) % 7 turns Sunday, 0, into 6 and Monday, 1, into 0.
  const int dow = day_of_week(st.wYear, st.wMonth, st.wDay);
  std::u16string out;
  for (const token& t : tokens) {
    switch (t.letter) {
      case 0: out += t.text; break;
      case u'd':
        if (t.count == 1)
          out += digits_of(st.wDay, 1);
        else if (t.count == 2)
          out += digits_of(st.wDay, 2);
        else if (t.count == 3)
          out += f.abbrev_day_names[(dow + 6) % 7];
        else
          out += f.day_names[(dow + 6) % 7];
        break;
      case u'M':
        if (t.count == 1)
          out += digits_of(st.wMonth, 1);
        else if (t.count == 2)
          out += digits_of(st.wMonth, 2);
        else if (t.count == 3)
          out += (has_day ? f.abbrev_month_names_format : f.abbrev_month_names)[st.wMonth - 1];
        else
          out += (has_day ? f.month_names_format : f.month_names)[st.wMonth - 1];
        break;
      // The year 2005 gives "5", "05" and, for three or more letters, "2005".
      case u'y':
        if (t.count == 1)
          out += digits_of(st.wYear % 100, 1);
        else if (t.count == 2)
          out += digits_of(st.wYear % 100, 2);
        else
          out += digits_of(st.wYear, 4);
        break;
      case u'g': out += f.era; break;
    }
  }
  return out;
}

std::u16string render_time(const facts& f, const SYSTEMTIME& st, const char16_t* picture, uint32_t flags) {
  std::vector<token> tokens = tokenize(picture, u"hHmst");
  // Dropped parts take the separator before them along (after them, for a
  // part that opens the picture).
  auto dropped = [&](const token& t) {
    // Dropping the minutes drops the seconds as well, so either flag is enough here.
    if (t.letter == u's') return (flags & (TIME_NOSECONDS | TIME_NOMINUTESORSECONDS)) != 0;
    if (t.letter == u'm') return (flags & TIME_NOMINUTESORSECONDS) != 0;
    if (t.letter == u't') return (flags & TIME_NOTIMEMARKER) != 0;
    return false;
  };
  for (size_t i = 0; i < tokens.size();) {
    if (!tokens[i].letter || !dropped(tokens[i])) {
      ++i;
      continue;
    }
    // The index stays put after an erase, because the next token has moved into this place.
    tokens.erase(tokens.begin() + long(i));
    // With TIME_NOSECONDS, "h:mm:ss tt" loses "ss" and the ":" before it, leaving "h:mm tt".
    if (i > 0 && !tokens[i - 1].letter) {
      tokens.erase(tokens.begin() + long(i - 1));
      --i;
    } else if (i == 0 && i < tokens.size() && !tokens[i].letter) {
      // With TIME_NOTIMEMARKER, "tt h:mm" loses the marker and the space after it, leaving "h:mm".
      tokens.erase(tokens.begin());
    }
  }
  const bool force24 = (flags & TIME_FORCE24HOURFORMAT) != 0;
  // Midnight, hour 0, takes the morning marker and noon, hour 12, the afternoon one.
  const std::u16string& marker = st.wHour < 12 ? f.am : f.pm;
  std::u16string out;
  for (const token& t : tokens) {
    const unsigned width = t.count >= 2 ? 2 : 1;
    switch (t.letter) {
      case 0: out += t.text; break;
      case u'h':
        // Hours 0 and 12 both show as 12 and 13 shows as 1, unless the 24-hour flag makes "h"
        // behave like "H".
        if (force24)
          out += digits_of(st.wHour, width);
        else
          out += digits_of(st.wHour % 12 == 0 ? 12 : st.wHour % 12, width);
        break;
      case u'H': out += digits_of(st.wHour, width); break;
      case u'm': out += digits_of(st.wMinute, width); break;
      case u's': out += digits_of(st.wSecond, width); break;
      case u't':
        if (force24) break;
        // A single "t" shows only the first character of the marker; an empty marker adds nothing.
        if (t.count == 1)
          out += marker.substr(0, marker.empty() ? 0 : 1);
        else
          out += marker;
        break;
    }
  }
  return out;
}

}  // namespace

}  // namespace platform::nls

int GetNumberFormatW(uint32_t Locale, uint32_t dwFlags, const char16_t* lpValue, const NUMBERFMTW* lpFormat,
                     char16_t* lpNumberStr, int cchNumber) {
  const std::shared_ptr<const platform::nls::facts> f = platform::nls::facts_of(Locale);
  if (!f || cchNumber < 0) return 0;
  // The caller's record replaces the locale's layout, so no flag may come with it; without a
  // record only LOCALE_NOUSEROVERRIDE is accepted.
  if (lpFormat ? dwFlags != 0 : (dwFlags & ~LOCALE_NOUSEROVERRIDE) != 0) return 0;
  platform::nls::decimal d;
  if (!platform::nls::parse_decimal(lpValue, d)) return 0;
  platform::nls::number_layout l;
  unsigned negative_order;
  if (lpFormat) {
    // NegativeOrder indexes a table of five patterns, so this limit also guards the lookup below.
    if (lpFormat->NumDigits > 9 || lpFormat->NegativeOrder > 4 || !lpFormat->lpDecimalSep || !lpFormat->lpThousandSep)
      return 0;
    l = {lpFormat->NumDigits, lpFormat->LeadingZero, lpFormat->Grouping, lpFormat->lpDecimalSep,
         lpFormat->lpThousandSep};
    negative_order = lpFormat->NegativeOrder;
  } else {
    // The facts hold the grouping as text such as "3;0"; it is converted to the number form that
    // the record's Grouping field uses.
    l = {unsigned(f->digits), unsigned(f->leading_zero), platform::nls::grouping_number(f->grouping), f->decimal,
         f->thousand};
    negative_order = unsigned(f->negative_number);
  }
  const std::u16string body = platform::nls::number_body(d, l);
  platform::nls::decimal rounded = d;
  // The sign has to come from the rounded value: "-0.004" at two digits must print as "0.00"
  // without a minus.
  platform::nls::round_to(rounded, l.digits);
  // The sign text is the locale's even when a record is given. The plain number patterns have no
  // "$", so the symbol is empty.
  const std::u16string text =
      rounded.negative
          ? platform::nls::fill(platform::nls::negative_number_patterns[negative_order], body, f->negative_sign, u"")
          : body;
  return platform::nls::put_text(text, lpNumberStr, cchNumber);
}

int GetCurrencyFormatW(uint32_t Locale, uint32_t dwFlags, const char16_t* lpValue, const CURRENCYFMTW* lpFormat,
                       char16_t* lpCurrencyStr, int cchCurrency) {
  const std::shared_ptr<const platform::nls::facts> f = platform::nls::facts_of(Locale);
  if (!f || cchCurrency < 0) return 0;
  if (lpFormat ? dwFlags != 0 : (dwFlags & ~LOCALE_NOUSEROVERRIDE) != 0) return 0;
  platform::nls::decimal d;
  if (!platform::nls::parse_decimal(lpValue, d)) return 0;
  platform::nls::number_layout l;
  unsigned positive_order, negative_order;
  std::u16string symbol;
  if (lpFormat) {
    // Both order limits equal the last index of their pattern tables, 3 and 15.
    if (lpFormat->NumDigits > 9 || lpFormat->PositiveOrder > 3 || lpFormat->NegativeOrder > 15 ||
        !lpFormat->lpDecimalSep || !lpFormat->lpThousandSep || !lpFormat->lpCurrencySymbol)
      return 0;
    l = {lpFormat->NumDigits, lpFormat->LeadingZero, lpFormat->Grouping, lpFormat->lpDecimalSep,
         lpFormat->lpThousandSep};
    positive_order = lpFormat->PositiveOrder;
    negative_order = lpFormat->NegativeOrder;
    symbol = lpFormat->lpCurrencySymbol;
  } else {
    // Currency has its own separators, grouping and digit count, which may differ from those for
    // plain numbers.
    l = {unsigned(f->currency_digits), unsigned(f->leading_zero), platform::nls::grouping_number(f->mon_grouping),
         f->mon_decimal, f->mon_thousand};
    positive_order = unsigned(f->positive_currency);
    negative_order = unsigned(f->negative_currency);
    symbol = f->currency;
  }
  const std::u16string body = platform::nls::number_body(d, l);
  platform::nls::decimal rounded = d;
  platform::nls::round_to(rounded, l.digits);
  // Positive amounts need a pattern too, since the symbol must be placed: order 3 gives "1.50 €",
  // order 0 "€1.50".
  const std::u16string text =
      rounded.negative
          ? platform::nls::fill(platform::nls::negative_currency_patterns[negative_order], body, f->negative_sign,
                                symbol)
          : platform::nls::fill(platform::nls::positive_currency_patterns[positive_order], body, u"", symbol);
  return platform::nls::put_text(text, lpCurrencyStr, cchCurrency);
}

int GetDateFormatW(uint32_t Locale, uint32_t dwFlags, const SYSTEMTIME* lpDate, const char16_t* lpFormat,
                   char16_t* lpDateStr, int cchDate) {
  const std::shared_ptr<const platform::nls::facts> f = platform::nls::facts_of(Locale);
  if (!f || cchDate < 0) return 0;
  const uint32_t known = DATE_SHORTDATE | DATE_LONGDATE | LOCALE_NOUSEROVERRIDE;
  if (dwFlags & ~known) return 0;
  if ((dwFlags & DATE_SHORTDATE) && (dwFlags & DATE_LONGDATE)) return 0;
  // A caller's picture leaves nothing for the short, long or override flags to choose, so they are
  // refused together.
  if (lpFormat && (dwFlags & known)) return 0;
  const SYSTEMTIME st = lpDate ? *lpDate : platform::nls::now_local();
  // The month is checked before days_in_month() uses it as an index. render_date() relies on these
  // limits for its month tables.
  if (st.wYear < 1 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
      st.wDay > platform::nls::days_in_month(st.wYear, st.wMonth))
    return 0;
  // The locale's pictures belong to the facts, which `f` keeps alive until the text is written.
  const char16_t* picture = lpFormat                    ? lpFormat
                            : (dwFlags & DATE_LONGDATE) ? f->long_date.c_str()
                                                        : f->short_date.c_str();
  return platform::nls::put_text(platform::nls::render_date(*f, st, picture), lpDateStr, cchDate);
}

int GetTimeFormatW(uint32_t Locale, uint32_t dwFlags, const SYSTEMTIME* lpTime, const char16_t* lpFormat,
                   char16_t* lpTimeStr, int cchTime) {
  const std::shared_ptr<const platform::nls::facts> f = platform::nls::facts_of(Locale);
  if (!f || cchTime < 0) return 0;
  const uint32_t parts = TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT;
  if (dwFlags & ~(parts | LOCALE_NOUSEROVERRIDE)) return 0;
  // Unlike the override flag, the flags that drop parts or force 24 hours do work together with a
  // caller's picture.
  if (lpFormat && (dwFlags & LOCALE_NOUSEROVERRIDE)) return 0;
  const SYSTEMTIME st = lpTime ? *lpTime : platform::nls::now_local();
  if (st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 || st.wMilliseconds > 999) return 0;
  const char16_t* picture = lpFormat ? lpFormat : f->time_format.c_str();
  // Only the part flags are handed on; LOCALE_NOUSEROVERRIDE has no effect on the rendering.
  return platform::nls::put_text(platform::nls::render_time(*f, st, picture, dwFlags & parts), lpTimeStr, cchTime);
}
