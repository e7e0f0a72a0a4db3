/*
 * Holds attributes as a plain list searched from the front, and parses numbers, colours, keywords
 * and URLs out of their text on every read, caching nothing. An edit by symbol changes the list
 * first, then the process-wide access-key count when a pair came or went, and tells the observer
 * last, so the observer finds the bag already up to date. Bulk changes such as clearing or
 * swapping keep the count right but tell nobody. Readers start from a linear lookup and differ in
 * how they answer an absent attribute.
 */
#include "engine/html/dom/html_attributes.h"

#include "engine/gool/gool_names.h"
#include "engine/html/css/html_css_values.h"
#include "engine/html/resources/html_url.h"
#include "engine/html/style/html_value_readers.h"
#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_ustring.h"

#include <atomic>
#include <climits>

namespace html {

namespace {

// A bag may be filled on a thread that reads markup and dropped on the UI
// thread: one count for the process.
std::atomic<int> accesskey_bags{0};

// The name is interned on first use and its symbol kept; a function-local static is initialized
// once even when several threads fill bags at the same time.
symbol_v accesskey_symbol() {
  static const symbol_v s(gool::symbol("accesskey").id());
  return s;
}

}  // namespace

// The observer goes first, so that dropping the pairs tells nobody.
attribute_bag::~attribute_bag() {
  observer = nullptr;
  // The flag, not a fresh lookup, decides, so a bag gives back exactly the one it added. Relaxed
  // order is enough because no other data is published through the counter.
  if (counted) accesskey_bags.fetch_sub(1, std::memory_order_relaxed);
}

int attribute_bag::accesskey_holders() { return accesskey_bags.load(std::memory_order_relaxed); }

// Only a change between holding and not holding touches the counter, so calling this again with
// the same pairs is harmless and a bag adds at most 1.
void attribute_bag::recount() {
  const bool holds = exists(accesskey_symbol());
  if (holds == counted) return;
  counted = holds;
  accesskey_bags.fetch_add(holds ? 1 : -1, std::memory_order_relaxed);
}

void attribute_bag::swap_pairs(attribute_bag& other) {
  items.swap(other.items);
  // Both bags are recounted, since an "accesskey" pair may have moved either way.
  recount();
  other.recount();
}

bool attribute_bag::set(symbol_v name, const tool::ustring& value) {
  const int i = find(name);
  if (i >= 0) {
    if (items[i].value == value) return false;
    // Replacing a value leaves the set of symbols as it was, so this branch needs no recount.
    items[i].value = value;
  } else {
    items.push(item{name, value});
    recount();
  }
  if (observer) observer->on_attribute_edit(name);
  return true;
}

bool attribute_bag::set(tool::slice<char> name, tool::slice<char16_t> value) {
  return set(symbol_v(gool::symbol_of(tool::string(name)).id()), tool::ustring(value));
}

bool attribute_bag::remove(symbol_v name) {
  const int i = find(name);
  if (i < 0) return false;
  items.remove(i);
  recount();
  if (observer) observer->on_attribute_edit(name);
  return true;
}

void attribute_bag::clear() {
  items.clear();
  recount();
}

void attribute_bag::pair_at(int at, int& name, tool::ustring& value) const {
  if (!TOOL_ASSERT(at >= 0 && at < items.size())) {
    name = 0;
    value.clear();
    return;
  }
  name = items[at].name.is_defined() ? items[at].name.val() : 0;
  value = items[at].value;
}

void attribute_bag::merge(const attribute_bag& other) {
  if (&other == this) return;
  // Going backwards reverses the pairs that are new here: merging (a, b) into an empty bag gives
  // (b, a), which operator== does not take as equal to the source.
  for (int i = other.items.size() - 1; i >= 0; --i) set(other.items[i].name, other.items[i].value);
}

// Only the space character separates; a tab stays inside its token. "a  b" gives "a", then an
// empty token that is skipped, then "b".
void attribute_bag::class_names(tool::array<tool::ustring>& out) const {
  out.clear();
  const tool::ustring* text = value_of(symbol_v(ATTR_CLASS));
  if (!text) return;
  tool::slice<char16_t> rest = text->chars();
  while (rest.length) {
    uint32_t n = 0;
    while (n < rest.length && rest.start[n] != u' ') ++n;
    if (n) out.push(tool::ustring(tool::slice<char16_t>(rest.start, n)));
    // Steps past the space as well. A token that reaches the end of the text must give an empty
    // slice instead, because the unsigned length - n - 1 would wrap around.
    rest = n < rest.length ? tool::slice<char16_t>(rest.start + n + 1, rest.length - n - 1) : tool::slice<char16_t>();
  }
}

int attribute_bag::at_sign_count() const {
  int n = 0;
  for (const item& it : items) {
    const tool::string name(gool::symbol_name(gool::symbol(it.name.val())));
    // The length is tested first so that an empty name is not indexed.
    if (name.length() && name[0] == '@') ++n;
  }
  return n;
}

namespace {

// The optionally signed decimal number a text begins with, saturated;
// undefined for a text that begins with none.
tool::int_v leading_int(const tool::ustring& text) {
  tool::slice<char16_t> s = text.chars();
  while (s.length && (s[0] == u' ' || s[0] == u'\t')) s = s(1, int(s.length));
  bool negative = false;
  if (s.length && (s[0] == u'-' || s[0] == u'+')) {
    negative = s[0] == u'-';
    s = s(1, int(s.length));
  }
  // A digit must follow the sign directly: "+12px" gives 12, while "- 5" and "px" are undefined.
  if (!s.length || s[0] < u'0' || s[0] > u'9') return tool::int_v();
  // Capped after each digit, so 64 bits hold every intermediate product however long the text is.
  // Negative numbers therefore stop at -2147483647, which can be negated again as an int.
  int64_t n = 0;
  for (uint32_t i = 0; i < s.length && s[i] >= u'0' && s[i] <= u'9'; ++i)
    n = tool::min<int64_t>(n * 10 + (s[i] - u'0'), int64_t(INT32_MAX));
  return tool::int_v(int(negative ? -n : n));
}

}  // namespace

tool::int_v attribute_bag::get_cellspacing() const {
  const tool::ustring* text = value_of(symbol_v(ATTR_CELLSPACING));
  return text ? leading_int(*text) : tool::int_v();
}

// "20" gives -20 and "50%" gives 50, the opposite sign convention to get_width_int; callers must
// not mix the two.
tool::int_v attribute_bag::get_height_int() const {
  const tool::ustring* text = value_of(symbol_v(ATTR_HEIGHT));
  if (!text) return tool::int_v();
  const tool::int_v n = leading_int(*text);
  if (n.is_undefined()) return n;
  // A bare number is a pixel height; a percentage keeps its sign.
  return text->chars().index_of(u'%') >= 0 ? n : tool::int_v(-n.val());
}

tool::marker_v attribute_bag::get_border(int def) const {
  const tool::ustring* text = value_of(symbol_v(ATTR_BORDER));
  if (!text) return tool::marker_v();
  if (!text->length()) return tool::marker_v(def);
  return read_int_attribute(text->chars());
}

gool::color_v attribute_bag::get_color(symbol_v name) const {
  const tool::ustring* text = value_of(name);
  return color_from_text(text ? text->chars() : tool::slice<char16_t>());
}

enum_v<kw::vertical_align> attribute_bag::get_valign() const {
  enum_v<kw::vertical_align> out;
  if (const tool::ustring* text = value_of(symbol_v(ATTR_VALIGN))) out.set_keyword(text->chars());
  return out;
}

tool::marker_max_v attribute_bag::get_width_int() const {
  const tool::ustring* text = value_of(symbol_v(ATTR_WIDTH));
  return read_size_attribute(text ? text->chars() : tool::slice<char16_t>());
}

length_v attribute_bag::get_width_length() const {
  length_v out;
  if (const tool::ustring* text = value_of(symbol_v(ATTR_WIDTH))) out.parse(text->chars(), 2);
  return out;
}

// The text is compared whole and untrimmed, so "no " with a trailing space reads as true.
bool bool_of_text(tool::slice<char16_t> t) {
  return !(t == tool::make_slice(u"false") || t == tool::make_slice(u"no") || t == tool::make_slice(u"off"));
}

bool attribute_bag::get_bool(symbol_v name, bool& out) const {
  const tool::ustring* text = value_of(name);
  if (!text) return false;
  out = bool_of_text(text->chars());
  return true;
}

tool::ustring attribute_bag::get(symbol_v name) const {
  const int i = find(name);
  return i >= 0 ? items[i].value : tool::ustring();
}

// The default stands in only for a missing attribute; one that is present but empty gives the
// empty string.
tool::ustring& attribute_bag::get(tool::ustring& out, symbol_v name, const char* default_text) const {
  const int i = find(name);
  if (i >= 0)
    out = items[i].value;
  else if (default_text)
    out = tool::ustring(tool::string(default_text));
  else
    out.clear();
  return out;
}

// Pairs are compared position by position, so the same attributes set in another order are
// unequal. Observers play no part.
bool attribute_bag::operator==(const attribute_bag& b) const {
  if (items.size() != b.items.size()) return false;
  for (int i = 0; i < items.size(); ++i)
    if (!(items[i] == b.items[i])) return false;
  return true;
}

tool::string& attribute_bag::get_url(tool::string& out, tool::slice<char> base, symbol_v name) const {
  const tool::ustring text = get(name);
  if (!text.length())
    out = tool::string();
  else if (text[0] == u'#')
    out = tool::to_utf8(text);
  else
    out = html::combine_url(base, text.chars());
  return out;
}

}  // namespace html
