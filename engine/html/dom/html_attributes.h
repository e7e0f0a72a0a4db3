// html::attribute_bag: the attributes of an element, an ordered list of
// (attribute symbol, value) pairs, at most one pair per symbol, in the order
// the attributes were first set. Symbols are numbers of the global name
// table (html_names.h); a bag may carry an observer that hears of every
// edit.
#pragma once

#include <cstdint>

#include "engine/gool/gool_types.h"
#include "engine/html/base/html_names.h"
#include "engine/html/css/html_enum_value.h"
#include "engine/html/style/html_length.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_tvalue.h"

namespace html {

// Told about every edit of a bag: the symbol whose value was set or removed.
class attribute_observer : public tool::resource {
 public:
  virtual void on_attribute_edit(symbol_v name) = 0;
};

// The boolean reading of an attribute's text: false for exactly "false",
// "no" or "off" (case matters), true for any other text, the empty one
// included, since a bare attribute ("disabled") means yes.
bool bool_of_text(tool::slice<char16_t> text);

class attribute_bag {
 public:
  struct item {
    symbol_v name;
    tool::ustring value;
    bool operator==(const item& o) const { return name._v == o.name._v && value == o.value; }
  };

  attribute_bag() : counted(false) {}
  // Moved memory keeps its pairs, and with them its place in the count of
  // access-key holders.
  explicit attribute_bag(tool::reclass_t) : items(tool::reclass), observer(tool::reclass) {}
  // A copy has the same pairs and no observer.
  attribute_bag(const attribute_bag& b) : items(b.items), counted(false) { recount(); }
  attribute_bag& operator=(const attribute_bag& b) {
    items = b.items;
    recount();
    return *this;
  }
  ~attribute_bag();

  // The bags alive in the process that hold an "accesskey" pair. While there
  // is none, no element can answer an access key, and the view's search for
  // one (a walk over every element of the document and its sub-documents)
  // is left out: typing in a large document then costs nothing per element.
  static int accesskey_holders();
  // Takes over the other bag's pairs, leaving it the pairs this one had; the
  // observers stay and hear nothing.
  void swap_pairs(attribute_bag& other);

  // Stores the value, replacing an earlier value of the symbol or appending
  // a pair; false (and nothing told) when the symbol already has exactly
  // this value.
  bool set(symbol_v name, const tool::ustring& value);
  // The same by name: names not yet known are interned.
  bool set(tool::slice<char> name, tool::slice<char16_t> value);
  // Removes the symbol's pair; false when it has none.
  bool remove(symbol_v name);
  void clear();

  // The pair's index, or -1. Inline: selector queries look up the id and
  // class of every element they pass.
  int find(symbol_v name) const {
    const item* at = items.head();
    for (int i = 0, n = items.size(); i < n; ++i)
      if (at[i].name._v == name._v) return i;
    return -1;
  }
  // The value of the symbol's pair, or null.
  const tool::ustring* value_of(symbol_v name) const {
    const int i = find(name);
    return i >= 0 ? &items.head()[i].value : nullptr;
  }
  bool exists(symbol_v name) const { return find(name) >= 0; }
  // The value, or the empty string.
  tool::ustring get(symbol_v name) const;
  // The value into `out`; without the attribute the default text (narrow,
  // widened) or the empty string. Answers `out`.
  tool::ustring& get(tool::ustring& out, symbol_v name, const char* default_text = nullptr) const;

  // The boolean reading of the symbol's value into `out` (bool_of_text);
  // false, and `out` left alone, when the attribute is absent.
  bool get_bool(symbol_v name, bool& out) const;

  // The attribute as a URL (UTF-8) into `out`: empty for an absent or
  // empty attribute, the text itself for a fragment reference ("#top"),
  // otherwise the text resolved against the base URL. Answers `out`.
  tool::string& get_url(tool::string& out, tool::slice<char> base, symbol_v name) const;

  int size() const { return items.size(); }
  int count_of() const { return items.size(); }
  // The pair at a position (0 the first): its symbol (0 for a null one)
  // and value. A position outside the list is a caller's error: reported,
  // it reads name 0 and the empty value.
  void pair_at(int at, int& name, tool::ustring& value) const;
  // Merges another bag in: each of its pairs, from its last to its first,
  // replaces the value of the pair of that name here or is appended. The
  // observer hears of every pair that changed.
  void merge(const attribute_bag& other);
  // The tokens of the "class" value split at single spaces (empty tokens
  // left out), in order; empty without the attribute.
  void class_names(tool::array<tool::ustring>& out) const;
  // The number of attributes whose name begins with "@".
  int at_sign_count() const;
  // Presentational readers: "cellspacing" as an integer; "height" as an
  // integer, negated unless the text holds "%"; both undefined when the
  // attribute is missing, empty or begins with no number.
  tool::int_v get_cellspacing() const;
  tool::int_v get_height_int() const;
  // "border": null (-32768) when absent, `def` when present and empty,
  // else the whole text as a signed integer (read_int_attribute: null when
  // anything but digits follows the sign, "2px" among them).
  tool::marker_v get_border(int def) const;
  // The attribute's text as a colour (color_from_text); undefined when it
  // is absent or names no colour.
  gool::color_v get_color(symbol_v name) const;
  // "valign" as a vertical-align keyword; undefined when absent or not one.
  enum_v<kw::vertical_align> get_valign() const;
  // "width" through read_size_attribute: the leading integer, negative for
  // a percentage ("50%" is -50); null (2147483647) when absent or empty.
  tool::marker_max_v get_width_int() const;
  // "width" as a length, a bare number taken as DIPs; undefined when
  // absent or empty.
  length_v get_width_length() const;
  // The same pairs in the same order.
  bool operator==(const attribute_bag& b) const;

  // Written through the members above (the pair lists are public for
  // reading); a list changed in place must be followed by recount().
  tool::array<item> items;
  tool::handle<attribute_observer> observer;
  // Brings this bag's place in accesskey_holders() up to date with its pairs.
  void recount();

 private:
  bool counted;  // this bag is one of the accesskey_holders()
};

}  // namespace html
