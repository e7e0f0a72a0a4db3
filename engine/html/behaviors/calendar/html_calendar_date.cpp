/*
 * Turns day text into year, month and day numbers and back, and supplies the locale data and
 * escaped markup around them. Text goes through scan_ints into a calendar_date, where parse checks
 * the numbers and is_valid composes a full day and reads it back. markup_buffer collects UTF-8
 * bytes, which append_escaped produces from UTF-16 text. Month names and first weekdays are cached
 * in static maps without a lock.
 */
#include "engine/html/behaviors/calendar/html_calendar_date.h"

#include <climits>
#include <cstdio>
#include <map>
#include <string>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_element.h"
#include "engine/tool/tl_basic.h"
#include "engine/tool/tl_datetime_locale.h"
#include "engine/tool/tl_ustring.h"

namespace html::behavior {

namespace {

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// One "%d": white space, an optional sign, digits; false (nothing consumed
// that matters) when no digit follows or the number leaves the int range.
bool read_int(tool::slice<char>& s, int& out) {
  while (s.length && is_blank(s.start[0])) s.pop_front();
  bool negative = false;
  if (s.length && (s.start[0] == '-' || s.start[0] == '+')) {
    negative = s.start[0] == '-';
    s.pop_front();
  }
  if (!s.length || s.start[0] < '0' || s.start[0] > '9') return false;
  int64_t v = 0;
  while (s.length && s.start[0] >= '0' && s.start[0] <= '9') {
    v = v * 10 + (s.pop_front() - '0');
    // One past INT_MAX still passes, because -2147483648 has that magnitude; the exact range is
    // checked once the sign is applied. Stopping here also keeps v from overflowing on long digit
    // runs.
    if (v > int64_t(INT_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v > INT_MAX || v < INT_MIN) return false;
  out = int(v);
  return true;
}

}  // namespace

// Answers how many numbers were read; later entries of out keep the caller's values. The separator
// must follow the digits directly and is consumed before a sign is looked for: with '-',
// "2024-05-17" gives 2024, 5, 17, but "2024--5" gives 2024, -5.
int scan_ints(tool::slice<char> text, char separator, int* out, int count) {
  int n = 0;
  while (n < count) {
    if (n > 0) {
      if (!text.length || text.start[0] != separator) break;
      text.pop_front();
    }
    if (!read_int(text, out[n])) break;
    ++n;
  }
  return n;
}

// --- the record -------------------------------------------------------------------------------

bool calendar_date::is_valid() const {
  if (is_empty()) return false;
  tool::date_time dt = to_date_time();
  // The wall day again, composed with carrying: an impossible day moves
  // into a neighbouring month and no longer matches.
  if (!dt.set_fields(year, month, day, 0, 0, 0, 0, 0, 0)) return false;
  // 31 April composes to 1 May, so the day read back differs and the answer is false.
  return dt.day() == day && dt.month() == month && dt.year() == year;
}

void calendar_date::set_today() {
  tool::date_time now = tool::date_time::now(true);
  // The shift must precede reading the fields, since around midnight the day depends on the zone.
  now.to_zone(zone);
  year = now.year();
  month = now.month();
  day = now.day();
}

// On false the record may already be changed: "2024" alone sets the year and clears the day.
bool calendar_date::parse(tool::slice<char> text) {
  day = 0;
  if (!text.length) return false;
  if (text == tool::make_slice("today") || text == tool::make_slice("now")) {
    set_today();
    return true;
  }
  int fields[3] = {year, month, day};
  const int n = scan_ints(text, '-', fields, 3);
  if (n >= 1) year = fields[0];
  if (n >= 2) month = fields[1];
  if (n >= 3) day = fields[2];
  // A month without a day, such as "2024-05", is accepted and leaves day at 0.
  if (n == 2) return month >= 1 && month <= 12;
  if (n == 3) return month >= 1 && month <= 12 && is_valid();
  return false;
}

bool calendar_date::parse(tool::slice<char16_t> text) {
  const tool::string narrow = tool::to_utf8(text);
  return parse(tool::slice<char>(narrow.c_str(), uint32_t(narrow.length())));
}

void calendar_date::from_date_time(const tool::date_time& dt, int64_t zone_offset) {
  zone = zone_offset;
  tool::date_time t(dt);
  t.to_zone(zone_offset);
  year = t.year();
  month = t.month();
  day = t.day();
}

tool::date_time calendar_date::to_date_time(int y, int m, int d, int64_t zone_offset) {
  tool::date_time dt(y, m, d);
  dt.to_zone_negated(zone_offset);
  return dt;
}

tool::ustring calendar_date::month_name(tool::slice<char16_t> lang) const {
  // Names depend on the language and the month alone: the platform is
  // asked once for each (UI thread only).
  static std::map<std::u16string, tool::ustring> names;
  std::u16string key(lang.start, lang.length);
  key += char16_t(u'#');
  // May in "en" gives the key "en#5". The mask would let month 257 share the key of month 1, so
  // months outside 1 to 12 bypass the map.
  key += char16_t(u'0' + (month & 0xFF));
  if (month >= 1 && month <= 12) {
    auto it = names.find(key);
    if (it != names.end()) return it->second;
  }
  tool::date_time dt = to_date_time();
  // Day 1 exists in each month, so a record's day 0 or 31 cannot shift the name to a neighbouring
  // month.
  dt.set_fields(year, month, 1, 0, 0, 0, 0, 0, 0);
  const tool::ustring name = tool::format_date(dt, tool::make_slice(u"MMMM"), lang);
  if (month >= 1 && month <= 12) names[key] = name;
  return name;
}

tool::string calendar_date::to_text() const {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
  return tool::string(buf);
}

// --- element helpers ---------------------------------------------------------------------------

int64_t time_zone_of(view&, element* e) {
  static const gool::symbol timezone_attr("timezone");
  const tool::ustring* text = e ? e->attributes.value_of(symbol_v(timezone_attr)) : nullptr;
  if (!text || !text->length()) return tool::date_time::local_offset();
  const tool::string narrow = tool::to_utf8(*text);
  return tool::date_time::parse_zone(tool::slice<char>(narrow.c_str(), uint32_t(narrow.length())));
}

// A setting of 1 to 7 becomes 0 to 6, so "7" gives 6. Empty, malformed or out-of-range text yields
// the language's day; a null element gives 0.
int first_day_of_week(element* e) {
  element* source = e;
  // A widget in a popup of an input takes both setting and language from that input.
  if (e && e->tag.val() == tag::T_WIDGET) {
    element* popup = e->parent_element();
    element* owner = popup && popup->tag.val() == tag::T_POPUP ? popup->parent_element() : nullptr;
    if (owner && owner->tag.val() == tag::T_INPUT) source = owner;
  }
  if (!source) return 0;
  tool::ustring text;
  source->get_attr_or_style(tool::make_slice("firstdayofweek"), text);
  // The language's first day, asked of the platform once per language
  // (UI thread only).
  static std::map<std::u16string, int> first_days;
  const tool::ustring lang = source->get_lang();
  const std::u16string key(lang.c_str(), lang.length());
  auto known = first_days.find(key);
  const int by_language =
      known != first_days.end() ? known->second : (first_days[key] = tool::locale_first_day_of_week(lang.chars()));
  const tool::slice<char16_t> t = tool::trim(text.chars());
  if (!t.length) return by_language;
  const tool::string narrow = tool::to_utf8(t);
  tool::slice<char> s(narrow.c_str(), uint32_t(narrow.length()));
  int n = 0;
  // With a count of 1 the separator is never compared. The scan advances its own copy of the
  // slice, so s is still whole for the loop below.
  if (scan_ints(s, 0, &n, 1) != 1) return by_language;
  // The whole text must be the number: the scan leaves nothing behind only
  // when the digits reach the end.
  for (uint32_t i = 0; i < s.length; ++i)
    if (!((s.start[i] >= '0' && s.start[i] <= '9') || (i == 0 && (s.start[i] == '+' || s.start[i] == '-'))))
      return by_language;
  return in_range(n, 1, 7) ? n - 1 : by_language;
}

// --- markup ----------------------------------------------------------------------------------

markup_buffer::markup_buffer(bool bom) { clear(bom); }

void markup_buffer::clear(bool bom) {
  bytes.clear();
  if (bom) {
    bytes.push(0xEF);
    bytes.push(0xBB);
    bytes.push(0xBF);
  }
}

void markup_buffer::append(const char* text) {
  while (*text) bytes.push(uint8_t(*text++));
}

void markup_buffer::append(tool::slice<char> text) {
  for (uint32_t i = 0; i < text.length; ++i) bytes.push(uint8_t(text.start[i]));
}

void markup_buffer::append_int(int64_t n) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(n));
  append(buf);
}

// The push and pop leave a zero byte just behind the content without counting it. The slice points
// into the buffer, so take it again after any change.
tool::slice<uint8_t> markup_buffer::finish() {
  bytes.push(0);
  bytes.pop();
  return tool::slice<uint8_t>(bytes.head(), uint32_t(bytes.size()));
}

tool::ustring markup_buffer::text() { return tool::from_utf8(finish()); }

namespace {

// The lead byte holds the top bits and each following byte six more: 0x20AC becomes E2 82 AC.
// Surrogates are not checked here; append_escaped handles them first.
void put_utf8(markup_buffer& out, uint32_t c) {
  if (c < 0x80) {
    out.append(char(c));
  } else if (c < 0x800) {
    out.append(char(0xC0 | (c >> 6)));
    out.append(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.append(char(0xE0 | (c >> 12)));
    out.append(char(0x80 | ((c >> 6) & 0x3F)));
    out.append(char(0x80 | (c & 0x3F)));
  } else {
    out.append(char(0xF0 | (c >> 18)));
    out.append(char(0x80 | ((c >> 12) & 0x3F)));
    out.append(char(0x80 | ((c >> 6) & 0x3F)));
    out.append(char(0x80 | (c & 0x3F)));
  }
}

}  // namespace

void append_escaped(markup_buffer& out, tool::slice<char16_t> text) {
  for (uint32_t i = 0; i < text.length && text.start[i]; ++i) {
    const char16_t u = text.start[i];
    switch (u) {
      case u'"': out.append("&quot;"); continue;
      case u'&': out.append("&amp;"); continue;
      case u'\'': out.append("&apos;"); continue;
      case u'<': out.append("&lt;"); continue;
      case u'>': out.append("&gt;"); continue;
      default: break;
    }
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.length && text.start[i + 1] >= 0xDC00 &&
        text.start[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i skips the low
      // half, already used.
      put_utf8(out, 0x10000 + ((uint32_t(u) - 0xD800) << 10) + (uint32_t(text.start[i + 1]) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      // An unpaired surrogate has no UTF-8 form, so the replacement character is written.
      put_utf8(out, 0xFFFD);
    } else {
      put_utf8(out, u);
    }
  }
}

}  // namespace html::behavior
