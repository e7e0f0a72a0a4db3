/*
 * Runs an input field split by a mask such as ##/##/0000 into fixed-width groups, with one span
 * element per group and text nodes for the fixed characters between. The mask, from markup or a
 * script, becomes groups in parse_mask_text or apply_mask; assign_text then deals whole texts out
 * to them, while typed keys go to the group numbered by current. The text in the spans is the
 * content itself: values, validity and copies are read back from it. select_group runs leave on
 * the old group, which pads, corrects and flags it, then enter on the new one.
 */
#include "engine/html/behaviors/editors/html_ctl_masked_edit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/html/base/html_debug.h"
#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/calendar/html_calendar_date.h"
#include "engine/html/behaviors/editing/html_paste_bound.h"
#include "engine/html/behaviors/editors/html_ctl_textarea.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/events/html_clipboard_access.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_basic.h"
#include "engine/tool/tl_unicode.h"
#include "engine/tool/tl_ustring.h"

namespace html::behavior {

namespace {

tool::handle<ctl_factory> the_masked_factory;

// Answers to COMMAND_CHECK, which on_command passes back as the result of the event.
enum : int { COMMAND_AVAILABLE = 0, COMMAND_UNAVAILABLE = 2 };

// The slice points into s, so s must outlive it. Callers therefore keep text() in a named string
// before trimming, or use the result within the same expression.
tool::slice<char16_t> trimmed(const tool::ustring& s) { return tool::trim(s.chars()); }

// A decimal integer after optional white space with an optional sign, the
// whole rest being digits (trailing white space allowed); false on
// anything else or beyond 64 bits.
bool read_decimal(tool::slice<char16_t> t, int64_t& out) {
  t = tool::trim(t);
  bool negative = false;
  if (t.length && (t.start[0] == u'-' || t.start[0] == u'+')) {
    negative = t.start[0] == u'-';
    t.pop_front();
  }
  if (!t.length) return false;
  int64_t v = 0;
  for (uint32_t i = 0; i < t.length; ++i) {
    const char16_t c = t.start[i];
    if (c < u'0' || c > u'9') return false;
    // Tested before the multiplication, since signed overflow is undefined. The magnitude is built
    // as a positive number, so the lowest 64-bit value, whose magnitude is one more than
    // INT64_MAX, is refused too.
    if (v > (INT64_MAX - (c - u'0')) / 10) return false;
    v = v * 10 + (c - u'0');
  }
  // Written on success alone, so a value the caller has preset survives a failure.
  out = negative ? -v : v;
  return true;
}

tool::ustring decimal(int64_t v) { return tool::utf8_to_ustring(tool::make_slice(std::to_string(v).c_str())); }

tool::ustring repeat(char16_t c, int n) {
  tool::array<char16_t> a;
  for (int i = 0; i < n; ++i) a.push(c);
  return tool::ustring(tool::slice<char16_t>(a));
}

// Text as wide as width or wider comes back whole: padding adds and does not cut.
tool::ustring pad_left(tool::slice<char16_t> t, int width, char16_t with) {
  tool::array<char16_t> a;
  for (int i = int(t.length); i < width; ++i) a.push(with);
  a.push(t);
  return tool::ustring(tool::slice<char16_t>(a));
}

tool::ustring pad_right(tool::slice<char16_t> t, int width) {
  tool::array<char16_t> a;
  a.push(t);
  for (int i = int(t.length); i < width; ++i) a.push(u' ');
  return tool::ustring(tool::slice<char16_t>(a));
}

// Strips blanks on the right alone, so an enum item that begins with blanks still compares equal
// to its shown text.
tool::slice<char16_t> trim_trailing_blanks(tool::slice<char16_t> t) {
  while (t.length && t.start[t.length - 1] == u' ') --t.length;
  return t;
}

// Whether c is in the character-set filter: "^" first inverts, "a~z" adds
// a range, "\x" adds x, any other character adds itself.
bool filter_has(tool::slice<char16_t> f, char16_t c) {
  bool inverted = false;
  uint32_t i = 0;
  if (f.length && f.start[0] == u'^') {
    inverted = true;
    i = 1;
  }
  bool listed = false;
  while (i < f.length && !listed) {
    char16_t a = f.start[i];
    // The escape is looked for before the range, so an escaped character cannot open one: \a~z
    // lists a, ~ and z singly. A backslash at the very end has nothing to escape and stands for
    // itself.
    if (a == u'\\' && i + 1 < f.length) {
      listed = f.start[i + 1] == c;
      i += 2;
      continue;
    }
    // A range needs a character on both sides: 0~9 matches the ten digits, while a trailing a~
    // lists a and ~ as themselves.
    if (i + 2 < f.length && f.start[i + 1] == u'~') {
      listed = c >= a && c <= f.start[i + 2];
      i += 3;
      continue;
    }
    listed = a == c;
    ++i;
  }
  return inverted ? !listed : listed;
}

int clamp_width(int w) { return w < 1 ? 1 : (w > masked_edit_ctl::MAX_WIDTH ? masked_edit_ctl::MAX_WIDTH : w); }

// Gives the template character for a group of a list mask; parse_mask_text maps the same
// characters back to types. An enum shares the default with text, so the template alone cannot
// tell the two apart and the type is kept in the group.
char16_t mask_char_of(int type) {
  switch (type) {
    case masked_edit_ctl::G_LETTERS: return u'@';
    case masked_edit_ctl::G_INTEGER: return u'#';
    case masked_edit_ctl::G_LEADING_ZERO: return u'0';
    default: return u'_';
  }
}

bool is_template_char(char16_t c) { return c == u'#' || c == u'0' || c == u'@' || c == u'_'; }

}  // namespace

// A negative count means that v is not a list, which callers must tell from an empty list with its
// count of 0.
int array_like_count(const tool::value& v) {
  if (v.is_array()) return v.get_array()->elements.size();
  if (v.is_object_proxy()) return v.get_object_proxy()->size();
  return -1;
}

tool::value array_like_item(const tool::value& v, int i) { return v.nth(i); }

// --- one group --------------------------------------------------------------------------------

tool::ustring masked_edit_ctl::group::text() const {
  // The text sits in the first child of the span, the text node create_group_span put there. A
  // missing span or node trips the assertion and reads as empty.
  element* s = span.ptr();
  if (!TOOL_ASSERT(s)) return tool::ustring();
  node* first = s->children.size() ? s->children[0].ptr() : nullptr;
  if (!TOOL_ASSERT(first)) return tool::ustring();
  if (!TOOL_ASSERT(first->is_text())) return tool::ustring();
  return first->get_text();
}

// Writes t as it stands; padding and redrawing are up to the caller. An existing text node is
// reused, so text() goes on finding one as first child.
void masked_edit_ctl::group::put(view& v, element* host, tool::slice<char16_t> t) {
  element* s = span.ptr();
  if (!s) return;
  node* first = s->children.size() ? s->children[0].ptr() : nullptr;
  if (first && first->is_text())
    static_cast<html::text*>(first)->set_text(t, &v);
  else
    s->set_text_content(&v, t);
}

// Pads short text by type: with width 4, 7 becomes three blanks and 7 in an integer group, 0007 in
// a leading-zero group, and 7 and three blanks in the others. Empty text goes in unpadded. Text
// longer than the width is not cut here, which is why set_value cuts it before the call.
void masked_edit_ctl::group::set_text(view& v, element* host, tool::slice<char16_t> t) {
  if (!t.length) {
    put(v, host, t);
  } else {
    // The attribute gets the item as given, without the blanks added below.
    if (type == G_ENUM && span.ptr()) set_attr(span.ptr(), symbol_v(ATTR_VALUE), tool::ustring(t), &v);
    tool::ustring padded;
    if (int(t.length) >= width)
      padded = tool::ustring(t);
    else if (type == G_INTEGER)
      padded = pad_left(t, width, u' ');
    else if (type == G_LEADING_ZERO)
      padded = pad_left(t, width, u'0');
    else
      padded = pad_right(t, width);
    put(v, host, padded.chars());
  }
  refresh(v, host);
}

void masked_edit_ctl::group::refresh(view& v, element* host) {
  if (host) v.refresh_area(host, gool::geom::rect_t<int>());
  if (element* s = span.ptr()) {
    s->drop_layout(&v);
    v.refresh(s, true);
  }
}

// Reads the shown characters back, so 007 in a leading-zero group gives the integer 7. Blank text,
// text that is no number in a numeric group, and a number beyond int give undefined.
tool::value masked_edit_ctl::group::get_value() const {
  const tool::ustring all = text();
  const tool::slice<char16_t> t = trimmed(all);
  if (!t.length) return tool::value();
  switch (type) {
    case G_INTEGER:
    case G_LEADING_ZERO: {
      int64_t n = 0;
      if (!read_decimal(t, n) || n > INT_MAX || n < INT_MIN) return tool::value();
      return tool::value(int(n));
    }
    case G_TEXT:
    case G_LETTERS:
    case G_ENUM: return tool::value(t);
    default: return tool::value();
  }
}

// Turns a script's value into shown text. The limits of a numeric group are not applied here;
// normalize does that when the group is left.
bool masked_edit_ctl::group::set_value(view& v, element* host, const tool::value& val) {
  switch (type) {
    case G_TEXT:
    case G_LETTERS:
    case G_ENUM: {
      const tool::ustring s = val.to_string();
      if (type == G_ENUM) {
        // With duplicate items the last match wins. Text that matches no item is still shown, with
        // selected at -1.
        selected = -1;
        for (int i = 0; i < items.size(); ++i)
          if (items[i] == s) selected = i;
      }
      // The cut comes after the search above, so an item longer than the width is still found by
      // its full text.
      tool::slice<char16_t> part = s.chars();
      if (int(part.length) > width) part.length = uint32_t(width);
      set_text(v, host, part);
      return true;
    }
    case G_INTEGER:
    case G_LEADING_ZERO: {
      if (val.is_undefined()) {
        set_text(v, host, tool::slice<char16_t>());
        return true;
      }
      int n = 0;
      if (val.is_string()) {
        int64_t x = 0;
        // Text that is not a number or does not fit an int counts as 0. The range is tested before
        // the cast, which would otherwise change the number.
        n = read_decimal(val.get_string().chars(), x) && x <= INT_MAX && x >= INT_MIN ? int(x) : 0;
      } else {
        n = val.get_int(0);
      }
      const tool::ustring d = decimal(n);
      set_text(v, host, d.chars());
      return true;
    }
    default: return false;
  }
}

// The filter narrows what the type takes and cannot widen it: listing - for a text group does not
// let - in, as it is not alphanumeric. Numeric groups take digits alone, so a minus sign arrives
// through set_value or step and not by typing.
bool masked_edit_ctl::group::accepts(char16_t c) const {
  if (filter.length() && !filter_has(filter.chars(), c)) return false;
  switch (type) {
    case G_TEXT: return tool::is_alnum(c);
    case G_LETTERS: return tool::is_alpha(c);
    case G_INTEGER:
    case G_LEADING_ZERO: return tool::is_digit(c);
    case G_ENUM: return c == u' ' || tool::is_alnum(c);
    default: return false;
  }
}

namespace {

// 10^digits - 1, held within 64 bits: the largest number `digits`
// characters show.
int64_t widest(int digits) {
  // Casting a double beyond the range of int64_t is undefined, so large powers are caught first: 3
  // digits give 999, 19 digits give INT64_MAX.
  const double p = std::pow(10.0, double(digits));
  return p >= 9.2e18 ? INT64_MAX : int64_t(p) - 1;
}

}  // namespace

// The limits stay within what the group's width shows (a minus sign takes
// a character), whatever a script gave: a value beyond them could not be
// shown in the group's characters.
int64_t masked_edit_ctl::group::high() const {
  // With width 3, a max of 5000 becomes 999. low() is the lower bound of the clamp, so a max below
  // min counts as min. low() itself does not exceed shown, which std::clamp requires of its
  // bounds.
  const int64_t shown = widest(width);
  return max.is_defined() ? std::clamp<int64_t>(max.val(), low(), shown) : shown;
}

int64_t masked_edit_ctl::group::low() const {
  // One place goes to the minus sign: with width 3 the least number that can be shown is -99, with
  // width 1 it is 0. Without a min the lower limit is 0.
  const int64_t shown = width > 1 ? -widest(width - 1) : 0;
  return min.is_defined() ? std::clamp<int64_t>(min.val(), shown, widest(width)) : 0;
}

// Puts one character into the group; typing into a full number or text starts it over. False means
// that the text was left as it was.
bool masked_edit_ctl::group::input(view& v, element* host, char16_t c) {
  const tool::ustring all = text();
  const tool::slice<char16_t> t0 = trimmed(all);
  switch (type) {
    case G_INTEGER:
    case G_LEADING_ZERO: {
      tool::array<char16_t> t;
      // With width 2, typing 3 after 1 gives 13; after 12 the old digits are dropped and 3 begins
      // a new number.
      if (int(t0.length) < width) t.push(t0);
      t.push(c);
      tool::ustring result{tool::slice<char16_t>(t)};
      // The limits wait until the width is reached, as a shorter number may still grow: with min
      // 10, the 1 of a 12 would otherwise be replaced at once.
      if (t.size() >= width) {
        int64_t n = 0;
        const bool read = read_decimal(result.chars(), n);
        if (read && max.is_defined() && n > high()) result = decimal(high()), n = high();
        if (read && min.is_defined() && n < low()) result = decimal(low());
      }
      // Blanks are used even for a leading-zero group. Zeros would make the trimmed text as long
      // as the width, so is_full and the next key would take the group for filled after a single
      // digit. leave puts the zeros in.
      put(v, host, pad_left(result.chars(), width, u' ').chars());
      // The mark belongs to the former text; leave judges the new one.
      if (element* s = span.ptr()) s->state = ui_state(uint64_t(s->state) & ~STATE_INVALID);
      refresh(v, host);
      return true;
    }
    case G_ENUM: {
      const int n = items.size();
      if (!n) return false;
      // A space goes through the items in order and wraps after the last; with nothing selected it
      // shows the first.
      if (c == u' ') {
        selected = (selected + 1) % n;
        if (selected < 0) selected = 0;
        set_text(v, host, items[selected].chars());
        return true;
      }
      const char16_t lc = tool::to_lower_char(c);
      // The search starts behind the selected item and tests that item last, so repeating a letter
      // cycles through the items that begin with it. With 3 items and selected at 1 the order is
      // 2, 0, 1; with selected at -1 it is 0, 1, 2.
      for (int k = 1; k <= n; ++k) {
        const int i = ((selected < 0 ? -1 : selected) + k) % n;
        if (items[i].length() && tool::to_lower_char(items[i][0]) == lc) {
          put(v, host, pad_right(items[i].chars(), width).chars());
          selected = i;
          refresh(v, host);
          return true;
        }
      }
      return false;
    }
    case G_TEXT:
    case G_LETTERS: {
      tool::array<char16_t> t;
      int used = int(t0.length);
      // used is the first free place: with width 3, the text ab takes c at index 2. A full abc is
      // blanked first, so typing d leaves d and two blanks.
      if (used >= width) {
        for (int i = 0; i < width; ++i) t.push(u' ');
        used = 0;
      } else {
        t.push(all.chars());
        while (t.size() < width) t.push(u' ');
      }
      if (used < t.size()) t[used] = c;
      put(v, host, tool::slice<char16_t>(t));
      refresh(v, host);
      return true;
    }
    default: return false;
  }
}

// Takes one character away, or a whole enum item, and keeps the group filled to its width. False
// means that there was nothing to remove.
bool masked_edit_ctl::group::erase_last(view& v, element* host) {
  if (is_empty()) return false;
  const tool::ustring all = text();
  tool::array<char16_t> t;
  t.push(all.chars());
  switch (type) {
    case G_TEXT:
    case G_LETTERS: {
      const int at = int(trimmed(all).length) - 1;
      if (at >= 0 && at < t.size()) t[at] = u' ';
      break;
    }
    case G_INTEGER:
    case G_LEADING_ZERO:
      if (t.size()) {
        // Popping at the end and inserting at the front shifts the digits right: an integer group
        // showing one blank and 12 then shows two blanks and 1.
        t.pop();
        t.insert(0, type == G_INTEGER ? u' ' : u'0');
      }
      break;
    case G_ENUM:
      // An item is chosen as a whole, so it is removed as a whole.
      t.clear();
      for (int i = 0; i < width; ++i) t.push(u' ');
      break;
    default: return false;
  }
  put(v, host, tool::slice<char16_t>(t));
  refresh(v, host);
  return true;
}

bool masked_edit_ctl::group::is_empty() const { return trimmed(text()).length == 0; }

bool masked_edit_ctl::group::is_full() const {
  // A chosen item may fill the width at once. If an enum then counted as full, on_key would move
  // on at the first key and the user could not cycle through the items.
  if (type == G_ENUM) return false;
  return int(trimmed(text()).length) >= width;
}

// Makes the text ready for typing: blanks and placeholder characters go from both ends, and the
// rest is padded back to the width with blanks, numbers standing to the right. The result goes
// through put, because set_text would fill a leading-zero group with zeros and leave no free
// place.
void masked_edit_ctl::group::enter(view& v, element* host, char16_t placeholder) {
  const tool::ustring all = text();
  tool::slice<char16_t> t = all.chars();
  auto blank = [&](char16_t c) { return tool::is_space(c) || c == placeholder; };
  while (t.length && blank(t.start[0])) t.pop_front();
  while (t.length && blank(t.start[t.length - 1])) --t.length;
  tool::ustring result;
  if (type == G_INTEGER || type == G_LEADING_ZERO) {
    result = pad_left(t, width, u' ');
  } else {
    if (type == G_ENUM && span.ptr()) set_attr(span.ptr(), symbol_v(ATTR_VALUE), tool::ustring(t), &v);
    result = pad_right(t, width);
  }
  put(v, host, result.chars());
  if (element* s = span.ptr()) s->state |= STATE_CURRENT;
  refresh(v, host);
}

// Ends the editing of the group: fills in padding or placeholders, corrects the content, and sets
// or clears the invalid mark by the outcome.
void masked_edit_ctl::group::leave(view& v, element* host, char16_t placeholder) {
  const tool::ustring all = text();
  tool::ustring t(trimmed(all));
  // A run of the full width passes set_text unpadded, so an empty leading-zero group shows the
  // placeholder and not zeros.
  if (!t.length()) t = repeat(placeholder, width);
  set_text(v, host, t.chars());
  if (element* s = span.ptr()) s->state = ui_state(uint64_t(s->state) & ~STATE_CURRENT);
  // Has to come before is_valid, so that a number outside its limits is corrected and not flagged.
  normalize(v, host);
  if (element* s = span.ptr()) {
    if (is_valid())
      s->state = ui_state(uint64_t(s->state) & ~STATE_INVALID);
    else
      s->state |= STATE_INVALID;
  }
  refresh(v, host);
}

// Forces the text into what the group allows; true means that it was changed. In a leading-zero
// group of width 2 with min 1 and max 12, 15 becomes 12 and 00 becomes 01. Blank text is left
// alone.
bool masked_edit_ctl::group::normalize(view& v, element* host) {
  const tool::ustring all = text();
  const tool::slice<char16_t> t = trimmed(all);
  if (!t.length) return false;
  switch (type) {
    case G_INTEGER:
    case G_LEADING_ZERO: {
      const int64_t hi = high(), lo = low();
      int64_t n = 0;
      if (!read_decimal(t, n)) n = 0;
      const int64_t was = n;
      if (n > hi) n = hi;
      if (n < lo) n = lo;
      if (n == was) return false;
      const tool::ustring d = decimal(n);
      set_text(v, host, d.chars());
      return true;
    }
    case G_ENUM: {
      if (!items.size()) return false;
      // Text that is none of the items gives way to the first item.
      for (int i = 0; i < items.size(); ++i)
        if (items[i].chars() == t) return false;
      set_text(v, host, items[0].chars());
      return true;
    }
    default: return false;
  }
}

bool masked_edit_ctl::group::is_valid() const {
  const tool::ustring all = text();
  switch (type) {
    case G_TEXT:
    case G_LETTERS:
      if (!min.is_defined() || min.val() > width) return true;
      return int(all.length()) >= min.val();
    case G_INTEGER:
    case G_LEADING_ZERO: {
      int64_t n = 0;
      if (!read_decimal(all.chars(), n)) return false;
      // Without limits, being readable is enough. When one limit is given, low() or high()
      // supplies the other: a max alone also rules out numbers below 0.
      if (!min.is_defined() && !max.is_defined()) return true;
      return in_range(n, low(), high());
    }
    case G_ENUM: {
      const tool::slice<char16_t> t = trim_trailing_blanks(all.chars());
      for (int i = 0; i < items.size(); ++i)
        if (items[i].chars() == t) return true;
      return false;
    }
    default: return false;
  }
}

// A delta of 1 or -1 moves one step, 2 goes to the last value and -2 to the first. Text and letter
// groups have no order to step through and return false.
bool masked_edit_ctl::group::step(view& v, element* host, int delta) {
  switch (type) {
    case G_INTEGER:
    case G_LEADING_ZERO: {
      const int64_t hi = high(), lo = low();
      int64_t n = 0;
      if (!read_decimal(text().chars(), n)) n = 0;
      switch (delta) {
        // Steps wrap at the limits: with min 1 and max 12, up from 12 gives 1 and down from 1
        // gives 12.
        case 1: n = n >= hi ? lo : n + 1; break;
        case -1: n = n <= lo ? hi : n - 1; break;
        case 2: n = hi; break;
        case -2: n = lo; break;
        default: break;
      }
      const tool::ustring d = decimal(n);
      set_text(v, host, d.chars());
      return true;
    }
    case G_ENUM: {
      const int count = items.size();
      if (!count) return true;
      const tool::ustring all = text();
      const tool::slice<char16_t> t = trim_trailing_blanks(all.chars());
      // Text that matches no item counts as the first one.
      int i = 0;
      for (int k = 0; k < count; ++k)
        if (items[k].chars() == t) i = k;
      switch (delta) {
        case 1: i = (i + 1) % count; break;
        // count is added before the remainder is taken, since -1 % count is negative in C++: from
        // item 0 of 3, (0 + 3 - 1) % 3 is 2.
        case -1: i = (i + count - 1) % count; break;
        case 2: i = count - 1; break;
        case -2: i = 0; break;
        default: break;
      }
      set_text(v, host, items[i].chars());
      return true;
    }
    default: return false;
  }
}

// --- the control: masks and content --------------------------------------------------------------

tool::string masked_edit_ctl::get_behavior_name() const {
  // The factory handle is empty until init_masked_edit_behavior has run; until then the name is
  // spelled out here.
  return the_masked_factory ? the_masked_factory->name() : tool::string("masked-edit");
}

bool masked_edit_ctl::is_focusable(const element* e) const { return e->tag.val() != tag::T_CAPTION; }

bool masked_edit_ctl::get_text_input_kind(element* e, tool::ustring& out) {
  if (is_readonly(e)) return false;
  out = tool::ustring(u"text");
  return true;
}

bool masked_edit_ctl::attach(view& v, element* e) {
  ctl::attach(v, e);
  // The script functions get their element, and through it the view, from this pointer.
  element_ = e;
  const tool::ustring value = e->attributes.get(symbol_v(ATTR_VALUE));
  // This call also builds the groups: assign_text asks get_mask_text, which parses the mask on
  // first use. Measuring and selecting therefore have to follow it.
  assign_text(v, e, value.chars());
  remeasure(v, e);
  select_group(v, e, -1);
  return true;
}

void masked_edit_ctl::detach(view& v, element* e) {
  ctl::detach(v, e);
  // Lets go of the handles to the group spans.
  groups.clear();
}

// Completes the span before it joins e, including the text node that text() and put() work on. The
// returned pointer stays good because e holds the span as a child and the caller stores it in the
// group's handle.
element* masked_edit_ctl::create_group_span(view& v, element* e, int width, tool::slice<char16_t> cls) {
  tool::handle<element> span = create_element(tag_id(tag::T_SPAN));
  // Bounds the blanks and the reserved room for a long run in a text mask, whose group width does
  // not go through clamp_width.
  const int shown = width < MAX_WIDTH ? width : MAX_WIDTH;
  const tool::ustring blanks = repeat(u' ', shown);
  tool::handle<node> t = new html::text(blanks.chars());
  span->append_child(t, nullptr);
  if (cls.length) span->attributes.set(symbol_v(ATTR_CLASS), tool::ustring(cls));
  // Blanks are narrower than digits: an empty group keeps the room of its
  // characters, so the field does not grow as it is filled.
  const tool::string room = tool::string::format("min-width: %dch", shown);
  span->attributes.set(symbol_v(ATTR_STYLE), tool::ustring(tool::make_slice(room.c_str())));
  e->append_child(span, &v);
  return span;
}

void masked_edit_ctl::append_literal(view& v, element* e, tool::slice<char16_t> literal) {
  // Groups may touch, and a mask may begin or end with one; no node is made for the empty stretch
  // there.
  if (!literal.length) return;
  tool::handle<node> t = new html::text(literal);
  e->append_child(t, &v);
}

// pos counts template characters, fixed ones included. With ##/## the groups cover 0 to 1 and 3 to
// 4, so 2 gives -1.
int masked_edit_ctl::group_at(int pos) const {
  for (int i = 0; i < groups.size(); ++i)
    if (pos >= groups[i].start && pos < groups[i].start + groups[i].width) return i;
  return -1;
}

// As long as mask_text is filled it is the answer, and the attribute or style is not consulted.
// Otherwise the mask is read from the element and the groups are built on the spot.
void masked_edit_ctl::get_mask_text(tool::ustring& out, view& v, element* e) {
  if (mask_text.length()) {
    out = mask_text;
    return;
  }
  if (e->get_attr_or_style(tool::make_slice("mask"), mask_text)) {
    // parse_mask_text works on mask_text, which the condition above has just filled.
    parse_mask_text(v, e);
    tool::ustring ph;
    placeholder = e->get_attr_or_style(tool::make_slice("placeholder"), ph) && ph.length() ? ph[0] : u' ';
  }
  out = mask_text;
}

// A run of one template character becomes a group, and what lies between becomes fixed text. #0/@@
// gives an integer group at 0 and a leading-zero group at 1, both of width 1, then the literal /
// and a letter group of width 2 at 3.
void masked_edit_ctl::parse_mask_text(view& v, element* e) {
  clear_children(e, nullptr);
  groups.clear();
  // m points into this local string, so it stays valid while nodes are added, whatever becomes of
  // mask_text.
  const tool::ustring tpl = mask_text;
  const char16_t* m = tpl.c_str();
  const int n = int(tpl.length());
  int literal_start = 0;
  for (int i = 0; i < n;) {
    const char16_t c = m[i];
    if (!is_template_char(c)) {
      ++i;
      continue;
    }
    // The fixed text goes in ahead of the span, because the order of the children is the order on
    // screen and in display_text.
    append_literal(v, e, tool::slice<char16_t>(m + literal_start, uint32_t(i - literal_start)));
    int j = i;
    while (j < n && m[j] == c) ++j;
    group g;
    g.start = i;
    g.width = j - i;
    g.type = c == u'#' ? G_INTEGER : c == u'0' ? G_LEADING_ZERO : c == u'@' ? G_LETTERS : G_TEXT;
    g.span = create_group_span(v, e, g.width, tool::slice<char16_t>());
    groups.push(g);
    i = j;
    literal_start = j;
  }
  append_literal(v, e, tool::slice<char16_t>(m + literal_start, uint32_t(n - literal_start)));
  remeasure(v, e);
}

void masked_edit_ctl::apply_mask_text(view& v, element* e, tool::slice<char16_t> tpl) {
  // Has to be read before parse_mask_text clears the children, which hold the text.
  const tool::value shown = display_text(e);
  mask_text = tool::ustring(tpl);
  array_mask = false;
  // Set directly and not through select_group, as the groups it counts are about to be replaced.
  current = -1;
  parse_mask_text(v, e);
  // The old fixed characters are skipped on the way in: 12/05 under ##/## becomes 12-05 under
  // ##-##.
  assign_text(v, e, shown.is_string() ? shown.get_string().chars() : tool::slice<char16_t>());
}

// Builds the groups from a list: a string item is fixed text, a list item is an enum, and any
// other item describes a group through its properties. Alongside, tpl collects the same mask as
// text, one character per place, so that positions and assign_text work as they do for a text
// mask.
bool masked_edit_ctl::apply_mask(view& v, element* e, const tool::value& m) {
  clear_children(e, nullptr);
  mask = m;
  groups.clear();
  current = -1;
  tool::array<char16_t> tpl;
  int literal_start = 0;
  // Appends the fixed text gathered since literal_start. The buffer address is fetched at each
  // call, as a push may move the buffer.
  auto flush = [&] {
    append_literal(v, e, tool::slice<char16_t>(tpl.head() + literal_start, uint32_t(tpl.size() - literal_start)));
  };
  const int n = array_like_count(m);
  for (int i = 0; i < n; ++i) {
    const tool::value item = array_like_item(m, i);
    if (item.is_string()) {
      tpl.push(item.get_string().chars());
      continue;
    }
    group g;
    tool::value items;
    tool::ustring cls;
    if (array_like_count(item) >= 0) {
      g.type = G_ENUM;
      items = item;
    } else {
      const tool::ustring type = item["type"].to_string();
      if (type == tool::ustring(u"integer")) {
        g.type = item["leading-zero"].get_bool(false) ? G_LEADING_ZERO : G_INTEGER;
      } else if (type == tool::ustring(u"enum")) {
        g.type = G_ENUM;
        items = item["items"];
        // An enum without a list gets a single item that shows the mistake on screen, so the group
        // does not stay without items.
        if (array_like_count(items) < 0) {
          const tool::value none(u"{no items!}");
          items = tool::value::make_array(tool::slice<tool::value>(&none, 1));
        }
      } else {
        // a script's description: an unknown kind is told, not checked
        if (type != tool::ustring(u"text"))
          debug_printf(DEBUG_MARKUP, 2, "masked-edit: group type \"%s\" is not integer, enum or text; read as text\n",
                       tool::to_utf8(type).c_str());
        g.type = G_TEXT;
        g.filter = item["filter"].to_string();
      }
      cls = item["class"].to_string();
      if (g.type != G_ENUM) {
        g.width = clamp_width(item["width"].get_int(1));
        const tool::value lo = item["min"], hi = item["max"];
        // For a text group min is a length, which is_valid compares with the text, and max is not
        // taken over.
        if (lo.is_defined()) g.min = lo.get_int(0);
        if (hi.is_defined() && g.type != G_TEXT) g.max = hi.get_int(0);
      }
    }
    if (g.type == G_ENUM) {
      // The group is as wide as its longest item, so the field keeps its size while items change:
      // Jan and March give 5. Starting at 1 leaves one place even for an empty list.
      int w = 1;
      for (int k = 0, count = array_like_count(items); k < count; ++k) {
        g.items.push(array_like_item(items, k).to_string());
        w = std::max(w, int(g.items.last().length()));
      }
      g.width = clamp_width(w);
    }
    // Has to come before the characters of the group are pushed, or they would be appended as
    // fixed text.
    flush();
    g.start = tpl.size();
    for (int k = 0; k < g.width; ++k) tpl.push(mask_char_of(g.type));
    g.span = create_group_span(v, e, g.width, cls.chars());
    groups.push(g);
    literal_start = tpl.size();
  }
  flush();
  const tool::value shown = display_text(e);
  mask_text = tool::ustring(tool::slice<char16_t>(tpl));
  // From here on get_value answers with a list of group values and not with a string.
  array_mask = true;
  assign_text(v, e, shown.is_string() ? shown.get_string().chars() : tool::slice<char16_t>());
  v.add_to_update(e, UPDATE_RELAYOUT);
  return tpl.size() > 0 && groups.size() > 0;
}

// Deals given out to the places of the template. Characters that are not alphanumeric are skipped
// in given; one that the group does not accept uses up its place and leaves a blank, so a5 under
// ## gives a blank and 5. Places left when given runs out get the placeholder. False means that
// there is no mask.
bool masked_edit_ctl::assign_text(view& v, element* e, tool::slice<char16_t> given) {
  tool::ustring tpl;
  get_mask_text(tpl, v, e);
  if (!tpl.length()) return false;
  tool::array<char16_t> buf;
  buf.push(tpl.chars());
  uint32_t p = 0;
  for (int i = 0; i < buf.size(); ++i) {
    if (!is_template_char(buf[i])) continue;
    while (p < given.length && !tool::is_alnum(given.start[p])) ++p;
    char16_t c = p < given.length ? given.start[p++] : placeholder;
    if (c != placeholder && !accepts_char_at(e, c, i)) c = u' ';
    buf[i] = c;
  }
  for (group& g : groups) {
    // Keeps the slice below within buf should a group reach beyond the template.
    if (g.start + g.width > buf.size()) continue;
    g.set_text(v, e, tool::slice<char16_t>(buf.head() + g.start, uint32_t(g.width)));
  }
  return true;
}

// Joins fixed characters and group texts as they stand on screen, padding and placeholders
// included. Undefined means that there is no mask.
tool::value masked_edit_ctl::display_text(element* e) {
  if (!mask_text.length()) return tool::value();
  tool::array<char16_t> out;
  for (int i = 0; i < e->children.size(); ++i) e->children[i]->append_text(out, false);
  return tool::value(tool::slice<char16_t>(out));
}

bool masked_edit_ctl::all_groups_valid(element* e) {
  for (int i = groups.size() - 1; i >= 0; --i)
    if (!groups[i].is_valid()) return false;
  return true;
}

tool::value masked_edit_ctl::group_values() const {
  tool::array<tool::value> items;
  for (const group& g : groups) items.push(g.get_value());
  return tool::value::make_array(tool::slice<tool::value>(items));
}

// A list mask gives a list, with undefined for a group that is blank or unreadable. A text mask
// gives one string, or undefined as soon as one group is invalid.
bool masked_edit_ctl::get_value(view& v, element* e, tool::value& out) {
  if (array_mask)
    out = group_values();
  else if (all_groups_valid(e))
    out = display_text(e);
  else
    out = tool::value();
  return true;
}

bool masked_edit_ctl::set_value(view& v, element* e, const tool::value& val) {
  // A list with one item per group is set group by group. The second test keeps an empty list from
  // matching a control without groups.
  if (array_like_count(val) == groups.size() && groups.size() > 0) {
    bool all = true;
    for (int i = 0; i < groups.size() && all; ++i) all = groups[i].set_value(v, e, array_like_item(val, i));
    if (all) {
      remeasure(v, e);
      return true;
    }
  }
  if (val.is_undefined()) {
    assign_text(v, e, tool::slice<char16_t>());
    remeasure(v, e);
    return true;
  }
  // What is left, including a list of another length, is taken as text and spread over the mask.
  const tool::ustring s = val.to_string();
  if (!assign_text(v, e, s.chars())) return false;
  remeasure(v, e);
  return true;
}

void masked_edit_ctl::remeasure(view& v, element* e) {
  e->drop_layout_tree(&v, false);
  e->ensure_layout(&v);
  e->relayout_in_place(&v);
  e->ensure_layout(&v);
}

// False for a fixed character as well, since no group covers its position.
bool masked_edit_ctl::accepts_char_at(element* e, char16_t c, int pos) {
  const int i = group_at(pos);
  return i >= 0 && groups[i].accepts(c);
}

bool masked_edit_ctl::insert_char(view& v, element* e, int& index, char16_t c) {
  if (index < 0 || index >= groups.size()) return false;
  return groups[index].input(v, e, c);
}

// --- selection, editing and events --------------------------------------------------------------

void masked_edit_ctl::select_group(view& v, element* e, int index) {
  if (!groups.size()) return;
  // leave has to run while current still names the old group. An index outside the groups, such as
  // -1, is stored as it is and means that no group is being edited, so current has to pass
  // valid_group before it is used as an index.
  if (index != current) {
    if (valid_group(current)) groups[current].leave(v, e, placeholder);
    current = index;
    if (valid_group(index)) groups[index].enter(v, e, placeholder);
  }
  // Posted even when the same group is selected again, with the index as the reason.
  v.post_event(event_behavior(e, e, EVENT_STATE_CHANGE, index), true);
}

void masked_edit_ctl::clear(view& v, element* e) { assign_text(v, e, tool::slice<char16_t>()); }

// Without a current group the whole content is cleared; otherwise one character or enum item goes.
bool masked_edit_ctl::erase_backward(view& v, element* e) {
  if (!valid_group(current)) {
    clear(v, e);
    notify_input(v, e, BY_CLEAR);
  } else {
    groups[current].erase_last(v, e);
    notify_input(v, e, BY_BACKSPACE);
    // Backspace in a group that is empty, or has just become so, goes back to the group before.
    // The first group is left out because index -1 would deselect it.
    if (groups[current].is_empty() && current != 0) select_group(v, e, current - 1);
  }
  v.refresh_area(e, gool::geom::rect_t<int>());
  return true;
}

// Announces a finished change; notify_changing, in contrast, sends its event before the change and
// reads the answer.
bool masked_edit_ctl::notify_input(view& v, element* e, int reason) {
  v.post_event(event_behavior(e, e, EVENT_EDIT_CHANGED, reason), false);
  return true;
}

// A handler that takes the event may put other text in evt.data, which then replaces chars; an
// empty answer leaves nothing to insert. If no handler takes it, chars stay as they were and the
// result is false.
bool masked_edit_ctl::notify_changing(view& v, element* e, int reason, tool::array<char16_t>& chars) {
  event_behavior evt(e, e, EVENT_EDIT_CHANGING, reason);
  evt.data = tool::value(tool::slice<char16_t>(chars));
  if (!v.send_event(evt)) return false;
  const tool::ustring replaced = evt.data.to_string();
  chars.clear();
  chars.push(replaced.chars());
  return true;
}

bool masked_edit_ctl::step_by_key(view& v, element* e, uint32_t key, bool ctrl, bool shift) {
  if (ctrl || shift || current < 0) return false;
  int delta = 0;
  switch (key) {
    case KEY_ARROW_DOWN: delta = -1; break;
    case KEY_ARROW_UP: delta = 1; break;
    case KEY_HOME: delta = -2; break;
    case KEY_END: delta = 2; break;
    default: return false;
  }
  // The reason carries the step in its upper 16 bits and the group in the lower: one up in group 2
  // is 0x00010002, one down is 0xFFFF0002. The shift is done unsigned because delta may be
  // negative.
  event_behavior evt(e, e, EVENT_STEP_REQUEST, int((uint32_t(delta) << 16) | (uint32_t(current) & 0xFFFF)));
  get_value(v, e, evt.data);
  // When a handler takes the request, the value in evt.data is set and the built-in step below is
  // skipped.
  if (v.send_event(evt)) {
    const int kept = current;
    set_value(v, e, evt.data);
    current = kept;
    return true;
  }
  return valid_group(current) && groups[current].step(v, e, delta);
}

// The wheel acts on the current group, or on the first, wherever the pointer is. Otherwise the
// target has to be a direct child of e: the group spans are elements and the fixed text is not, so
// the element index is the group index. -1 means that no group was hit.
int masked_edit_ctl::group_under_pointer(element* e, event_mouse& evt) {
  if (evt.cmd() == MOUSE_WHEEL || (evt.cmd() & EVENT_CODE_MASK) == MOUSE_WHEEL) return current < 0 ? 0 : current;
  element* t = evt.target.ptr();
  if (t && t != e && t->parent_element() == e) return t->element_index();
  return -1;
}

bool masked_edit_ctl::on_key(view& v, element* e, event_key& evt) {
  element* t = evt.target.ptr();
  if (!((t && t->is_inside(e, true)) || e->state.is_current())) return false;
  const uint32_t mods = evt.get_flags();
  const bool ctrl = (mods & KEY_STATE_CONTROL) != 0, shift = (mods & KEY_STATE_SHIFT) != 0;
  if (evt.cmd() == KEY_CHAR) {
    const uint32_t code = evt.key_code;
    // Control codes and characters typed with Alt alone are not input for a group.
    if (code == 127 || code < 32 || !is_editable(e) || mods == KEY_STATE_ALT ||
        mods == (KEY_STATE_ALT | KEY_STATE_EXTENDED))
      return false;
    // A place of a mask holds one unit: a character beyond the basic plane
    // (the view brings it whole) fits none.
    if (code > 0xFFFF) {
      v.beep(WARNING_BEEP);
      return false;
    }
    const char16_t c = char16_t(code);
    if (current < 0) current = 0;
    if (!valid_group(current)) return false;
    const int target = current;
    // Checked before notify_changing, so handlers are not asked about a typed character that the
    // group refuses.
    if (!groups[target].accepts(c)) {
      v.beep(WARNING_BEEP);
      return false;
    }
    tool::array<char16_t> chars;
    chars.push(c);
    notify_changing(v, e, BY_TYPING, chars);
    bool changed = false, at_end = false;
    for (int i = 0; i < chars.size(); ++i) {
      if (groups[target].input(v, e, chars[i])) changed = true;
      if (groups[target].is_full()) {
        // A filled group hands over to the next one. Filling the last is just noted here, so that
        // the change is announced before the focus moves away.
        if (current < groups.size() - 1)
          select_group(v, e, current + 1);
        else
          at_end = true;
      }
    }
    if (changed) notify_input(v, e, BY_TYPING);
    if (at_end) v.move_focus(0);
    return true;
  }
  if (evt.cmd() != KEY_DOWN || (mods & KEY_STATE_ALT)) return false;
  const bool editable = is_editable(e);
  switch (evt.key_code) {
    case KEY_BACKSPACE: return editable && erase_backward(v, e);
    case KEY_DELETE:
      if (!editable) return false;
      clear(v, e);
      notify_input(v, e, BY_CLEAR);
      return true;
    case KEY_ARROW_RIGHT:
      // At the last group the key stays unhandled. This also covers a control without groups,
      // where both sides are -1.
      if (current == groups.size() - 1) return false;
      select_group(v, e, current == -1 && groups.size() ? 0 : current + 1);
      return true;
    case KEY_ARROW_LEFT:
      if (current == 0) return false;
      // With no group selected, left starts at the last group, as right starts at the first.
      select_group(v, e, current == -1 && groups.size() ? groups.size() - 1 : current - 1);
      return true;
    case 'A':
      if (ctrl) {
        select_group(v, e, -1);
        return true;
      }
      break;
    case 'C':
      if (ctrl && copy(v, e)) return true;
      break;
    case KEY_INSERT:
      if (shift) return editable && paste(v, e);
      if (ctrl && editable && cut(v, e)) return true;
      break;
    case 'X':
      if (ctrl && editable && cut(v, e)) return true;
      break;
    case 'V':
      if (ctrl && editable && paste(v, e)) return true;
      break;
    case KEY_SHIFT_LEFT:
    case KEY_SHIFT_RIGHT:
      if (ctrl && e->get_style(&v)) {
        e->attributes.set(symbol_v(ATTR_DIR), tool::ustring(evt.key_code == KEY_SHIFT_LEFT ? u"ltr" : u"rtl"));
        e->drop_layout(&v);
        e->relayout_in_place(&v);
        return true;
      }
      break;
    default: break;
  }
  // Keys that did not return above may still be step keys: up, down, Home and End. They need a
  // group, so the first is taken if none is current.
  if (current < 0) current = 0;
  if (!valid_group(current)) return false;
  if (editable && step_by_key(v, e, evt.key_code, ctrl, shift)) {
    v.refresh_area(e, gool::geom::rect_t<int>());
    notify_input(v, e, BY_TYPING);
    return true;
  }
  return false;
}

bool masked_edit_ctl::on_mouse(view& v, element* e, event_mouse& evt) {
  const bool main = evt.get_button() == 1;
  element* t = evt.target.ptr();
  switch (evt.cmd()) {
    case MOUSE_DOWN:
      if (!main) return false;
      // on_focus selects the first group unless the cause is a click. The click therefore selects
      // its own group here, once the focus is set.
      v.set_focus_element(e, FOCUS_BY_CLICK, false);
      select_group(v, e, group_under_pointer(e, evt));
      v.set_capture(e);
      return true;
    case MOUSE_UP:
      if (!main || t != e) return false;
      v.set_capture(nullptr);
      return true;
    case MOUSE_MOVE: {
      if (!main || t != e) return false;
      const int i = group_under_pointer(e, evt);
      select_group(v, e, i == current ? i : -1);
      return true;
    }
    case MOUSE_DOUBLE_CLICK:
      if (!main) return false;
      select_group(v, e, -1);
      return true;
    case MOUSE_WHEEL: {
      const double d = evt.get_wheel_delta();
      if (d == 0) return false;
      select_group(v, e, group_under_pointer(e, evt));
      // The wheel becomes an up or down key aimed at e, so limits, wrapping and events are the
      // same as for the keyboard.
      event_key key(e, KEY_DOWN, d < 0 ? KEY_ARROW_DOWN : KEY_ARROW_UP, 0);
      return on_key(v, e, key);
    }
    default: return false;
  }
}

bool masked_edit_ctl::on_focus(view& v, element* e, event_focus& evt) {
  // The handled flag is masked off, so that the code compares equal whether or not the event was
  // handled before.
  const uint32_t code = evt.cmd() & ~uint32_t(HANDLED);
  v.refresh_area(e, gool::geom::rect_t<int>());
  element* p = e->parent_element();
  const bool caption = e->tag.val() == tag::T_CAPTION && p;
  if (code == FOCUS_IN) {
    if (evt.cause != FOCUS_BY_CLICK) select_group(v, e, 0);
    if (caption) p->refresh(&v);
    e->refresh(&v);
    evt.forced = false;
    return true;
  }
  if (code == FOCUS_OUT) {
    e->refresh(&v);
    if (caption) p->refresh(&v);
    // Runs leave on the group being edited, which is where its text is padded, corrected and
    // checked.
    select_group(v, e, -1);
    evt.forced = false;
    return true;
  }
  return false;
}

bool masked_edit_ctl::on_command(view& v, element* e, event_command& evt) {
  const uint32_t code = evt.cmd();
  if (code != COMMAND_EXEC && code != COMMAND_CHECK) return false;
  const tool::ustring& name = evt.command;
  const bool is_cut = name == tool::ustring(u"edit:cut"), is_copy = name == tool::ustring(u"edit:copy"),
             is_paste = name == tool::ustring(u"edit:paste");
  // A check asks whether a command could run now and changes nothing. For paste, that takes an
  // editable element and text on the clipboard.
  if (code == COMMAND_CHECK) {
    int answer = COMMAND_UNAVAILABLE;
    if (is_cut || is_copy) answer = COMMAND_AVAILABLE;
    if (is_paste)
      answer = is_editable(e) && (clipboard::available_formats() & clipboard::FORMAT_TEXT) ? COMMAND_AVAILABLE
                                                                                           : COMMAND_UNAVAILABLE;
    evt.set_result(tool::value(answer));
    return true;
  }
  if (is_cut) return cut(v, e);
  if (is_copy) return copy(v, e);
  if (is_paste) return paste(v, e);
  return false;
}

bool masked_edit_ctl::copy(view& v, element* e) {
  const tool::value t = display_text(e);
  if (!t.is_string()) return false;
  // Emptied once there is a text to put in its place, so a control without a mask leaves the
  // clipboard as it was.
  clipboard::empty();
  clipboard::put_text(t.get_string().chars());
  return true;
}

bool masked_edit_ctl::cut(view& v, element* e) {
  if (!copy(v, e)) return false;
  // Reached when the copy succeeded; otherwise the content would be lost.
  clear(v, e);
  return true;
}

// Replaces the content of the whole field and not just the current group. The text goes through
// assign_text, so separators are skipped and characters the mask refuses become blanks.
bool masked_edit_ctl::paste(view& v, element* e) {
  if (is_readonly(e) || !(clipboard::available_formats() & clipboard::FORMAT_TEXT)) return false;
  tool::ustring text;
  if (!clipboard::get_text(text) || !paste_fits(v, e, size_t(text.length()))) return false;
  tool::array<char16_t> chars;
  chars.push(text.chars());
  notify_changing(v, e, BY_PASTE, chars);
  if (!assign_text(v, e, tool::slice<char16_t>(chars))) return false;
  remeasure(v, e);
  notify_input(v, e, BY_PASTE);
  return true;
}

// --- scripts ------------------------------------------------------------------------------------

bool masked_edit_ctl::write_mask(view* v, element* e, const tool::value& val) {
  if (val.is_string()) {
    if (v)
      apply_mask_text(*v, e, val.get_string().chars());
    else
      mask_text = val.get_string();
    return true;
  }
  // Neither text nor a list: the mask stays as it is and the caller learns of it by false.
  if (array_like_count(val) < 0) return false;
  const tool::ustring kept = mask_text;
  if (v && !apply_mask(*v, e, val)) mask_text = kept;
  return true;
}

// Takes one value per group, or undefined to clear them. A plain string is refused here, whereas
// set_value spreads it over the mask.
bool masked_edit_ctl::write_group_values(view* v, element* e, const tool::value& val) {
  if (!v) return false;
  if (array_like_count(val) == groups.size()) {
    for (int i = 0; i < groups.size(); ++i)
      if (!groups[i].set_value(*v, e, array_like_item(val, i))) return false;
    return true;
  }
  if (val.is_undefined()) {
    assign_text(*v, e, tool::slice<char16_t>());
    return true;
  }
  return false;
}

// copy, paste and selectAll act when their argument is true; otherwise they just report whether
// the action is available. Names and argument counts not known here go to the base class.
bool masked_edit_ctl::call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                                  tool::value& result) {
  const std::string n(name ? name : "");
  if (n == "mask" && argc == 0) {
    result = mask;
    return true;
  }
  if (argc != 1) return ctl::call_method(v, e, name, argv, argc, result);
  const tool::value& a = argv[0];
  if (n == "mask") {
    // Any other value is ignored, though the call still counts as handled.
    if (a.is_string() || array_like_count(a) >= 0) write_mask(&v, e, a);
    return true;
  }
  if (n == "copy" || n == "paste") {
    if (a.get_bool(false)) {
      result = tool::value(n == "copy" ? copy(v, e) : paste(v, e));
      v.set_focus_element(e, FOCUS_BY_PROGRAM, false);
    } else {
      result = tool::value(
          n == "copy" ? true : is_editable(e) && (clipboard::available_formats() & clipboard::FORMAT_TEXT) != 0);
    }
    return true;
  }
  if (n == "selectAll") {
    if (a.get_bool(false)) {
      select_group(v, e, -1);
      v.refresh_area(e, gool::geom::rect_t<int>());
    } else {
      result = tool::value(true);
    }
    return true;
  }
  if (n == "selectGroup") {
    select_group(v, e, a.get_int(-1));
    v.refresh_area(e, gool::geom::rect_t<int>());
    return true;
  }
  return ctl::call_method(v, e, name, argv, argc, result);
}

namespace {

// Reads a script slot in place as a tool::value, which works only as long as both types share one
// layout.
tool::value& value_of(dv_value* r) { return *reinterpret_cast<tool::value*>(r); }
const tool::value* values_of(const dv_value* r) { return reinterpret_cast<const tool::value*>(r); }

masked_edit_ctl* masked_of_asset(vom_asset_t* a) {
  // The class pointer is compared before the static casts, which would be wrong for an asset of
  // another class. The dynamic_cast then sorts out other kinds of control.
  if (!a || a->isa != &dravin::om::asset<ctl>::asset_class) return nullptr;
  return dynamic_cast<masked_edit_ctl*>(static_cast<ctl*>(dravin::om::asset<ctl>::from_asset(a)));
}

// Common frame of the script functions: finds the control, runs member and turns a runtime_error
// into a result text. 0 means that the asset is no masked edit; 1 means that member was run, even
// if it threw. The view is null when there is no element, so a member that needs it has to test
// it.
template <class F> int32_t run_member(vom_asset_t* a, tool::value& out, F&& member) {
  masked_edit_ctl* m = masked_of_asset(a);
  if (!m) return 0;
  // Keeps the control alive until member returns, even if a handler run in between drops another
  // handle to it.
  const tool::handle<ctl> hold(m);
  try {
    element* e = m->element_;
    member(*m, e, e ? e->get_view() : nullptr, out);
  } catch (const std::runtime_error& err) {
    out = tool::value::make_string(err.what());
  }
  return 1;
}

// The group an index argument names: a number, else the current group.
int group_arg(const masked_edit_ctl& m, uint32_t argc, const dv_value* argv) {
  if (argc > 0 && argv && values_of(argv)[0].is_number()) return int(values_of(argv)[0].get_double(-1));
  // May be -1 when no group is selected, so callers test the index with valid_group.
  return m.current;
}

int32_t pp_select_all(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  return run_member(a, value_of(result), [](masked_edit_ctl& m, element* e, view* v, tool::value& r) {
    if (!v) return void(r = tool::value(false));
    m.select_group(*v, e, -1);
    v->refresh_area(e, gool::geom::rect_t<int>());
    r = tool::value(true);
  });
}

int32_t pp_select_group(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  // Without an argument the first group is selected.
  const int n = argc > 0 && argv ? values_of(argv)[0].get_int(0) : 0;
  return run_member(a, value_of(result), [n](masked_edit_ctl& m, element* e, view* v, tool::value& r) {
    if (!v) return void(r = tool::value(false));
    m.select_group(*v, e, n);
    v->refresh_area(e, gool::geom::rect_t<int>());
    r = tool::value(true);
  });
}

int32_t pp_set_group_value(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  // A missing second argument is passed on as undefined, which empties a numeric group.
  const tool::value given = argc > 1 && argv ? values_of(argv)[1] : tool::value();
  return run_member(a, value_of(result), [&](masked_edit_ctl& m, element* e, view* v, tool::value& r) {
    const int i = group_arg(m, argc, argv);
    if (!v || !m.valid_group(i)) return void(r = tool::value(false));
    m.groups[i].set_value(*v, e, given);
    v->refresh_area(e, gool::geom::rect_t<int>());
    r = tool::value(true);
  });
}

int32_t pp_get_group_value(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  return run_member(a, value_of(result), [&](masked_edit_ctl& m, element*, view*, tool::value& r) {
    const int i = group_arg(m, argc, argv);
    r = m.valid_group(i) ? m.groups[i].get_value() : tool::value();
  });
}

int32_t pp_group_type(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  return run_member(a, value_of(result), [&](masked_edit_ctl& m, element*, view*, tool::value& r) {
    const int i = group_arg(m, argc, argv);
    if (!m.valid_group(i)) return void(r = tool::value());
    const int t = m.groups[i].type;
    // Indexed by the type's number, so the order here has to follow the G_ constants. A number
    // outside 1 to 5 gives an empty string.
    static const char* names[] = {"", "_", "@", "#", "0", "|"};
    r = tool::value(t >= 1 && t <= 5 ? names[t] : "");
  });
}

int32_t pp_groups_count(vom_asset_t* a, dv_value* out) {
  return run_member(a, value_of(out),
                    [](masked_edit_ctl& m, element*, view*, tool::value& r) { r = tool::value(m.groups.size()); });
}

int32_t pp_get_current_group(vom_asset_t* a, dv_value* out) {
  return run_member(a, value_of(out),
                    [](masked_edit_ctl& m, element*, view*, tool::value& r) { r = tool::value(m.current); });
}

int32_t pp_set_current_group(vom_asset_t* a, dv_value* val) {
  tool::value ignored;
  const int n = reinterpret_cast<const tool::value*>(val)->get_int(0);
  // Stays false when there is no masked edit, no view, or an exception, and the setter then
  // returns 0. The error text left in ignored is not passed on.
  bool done = false;
  run_member(a, ignored, [&](masked_edit_ctl& m, element* e, view* v, tool::value&) {
    if (!v) return;
    m.select_group(*v, e, n);
    v->refresh_area(e, gool::geom::rect_t<int>());
    done = true;
  });
  return done ? 1 : 0;
}

int32_t pp_get_mask(vom_asset_t* a, dv_value* out) {
  return run_member(a, value_of(out), [](masked_edit_ctl& m, element*, view*, tool::value& r) { r = m.mask; });
}

int32_t pp_set_mask(vom_asset_t* a, dv_value* val) {
  const tool::value given = *reinterpret_cast<const tool::value*>(val);
  tool::value ignored;
  bool done = false;
  run_member(a, ignored,
             [&](masked_edit_ctl& m, element* e, view* v, tool::value&) { done = m.write_mask(v, e, given); });
  return done ? 1 : 0;
}

// Gives the list of group values for both kinds of mask, whereas get_value gives a string for a
// text mask.
int32_t pp_get_value(vom_asset_t* a, dv_value* out) {
  return run_member(a, value_of(out),
                    [](masked_edit_ctl& m, element*, view*, tool::value& r) { r = m.group_values(); });
}

int32_t pp_set_value(vom_asset_t* a, dv_value* val) {
  const tool::value given = *reinterpret_cast<const tool::value*>(val);
  tool::value ignored;
  bool done = false;
  run_member(a, ignored,
             [&](masked_edit_ctl& m, element* e, view* v, tool::value&) { done = m.write_group_values(v, e, given); });
  return done ? 1 : 0;
}

// The definition is reset first, so that fields not set here hold no leftovers. groupsCount passes
// a null setter, as the count follows from the mask.
void accessor(vom_property_def_t& p, const char* name, int32_t (*get)(vom_asset_t*, dv_value*),
              int32_t (*set)(vom_asset_t*, dv_value*)) {
  p = vom_property_def_t{};
  p.kind = VOM_PROP_ACCESSOR;
  p.name = dravin::om::atom_of(name);
  p.u.accessor.getter = get;
  p.u.accessor.setter = set;
}

class masked_edit_ctl_factory : public ctl_factory {
 public:
  masked_edit_ctl_factory() : ctl_factory("masked-edit") {}
  // Each call makes a new control, since it carries the groups and the selection of one element.
  ctl* create(element*) override { return new masked_edit_ctl; }
};

}  // namespace

const dravin::om::passport* masked_edit_ctl::asset_get_passport() {
  // The passport points into these two tables, so they have to be static as it is. Their sizes and
  // the counts stored below must be changed together.
  static vom_method_def_t methods[5];
  static vom_property_def_t properties[4];
  static dravin::om::passport p{};
  // Filled once: windows on several threads ask at once.
  static const bool built = [] {
    using dravin::om::atom_of;
    methods[0] = {nullptr, atom_of("selectAll"), 0, &pp_select_all};
    methods[1] = {nullptr, atom_of("selectGroup"), 1, &pp_select_group};
    methods[2] = {nullptr, atom_of("setGroupValue"), 2, &pp_set_group_value};
    methods[3] = {nullptr, atom_of("getGroupValue"), 1, &pp_get_group_value};
    methods[4] = {nullptr, atom_of("groupType"), 1, &pp_group_type};
    accessor(properties[0], "groupsCount", &pp_groups_count, nullptr);
    accessor(properties[1], "currentGroup", &pp_get_current_group, &pp_set_current_group);
    accessor(properties[2], "mask", &pp_get_mask, &pp_set_mask);
    accessor(properties[3], "value", &pp_get_value, &pp_set_value);
    p.name = atom_of("masked");
    p.methods = methods;
    p.n_methods = 5;
    p.properties = properties;
    p.n_properties = 4;
    return true;
  }();
  (void)built;
  return &p;
}

// Makes the behavior known to the factory list; the handle kept here also gives get_behavior_name
// its answer.
void init_masked_edit_behavior() {
  the_masked_factory = new masked_edit_ctl_factory;
  ctl_factory::add(the_masked_factory);
}

}  // namespace html::behavior
