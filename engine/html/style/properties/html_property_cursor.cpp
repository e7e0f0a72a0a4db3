// Property handlers: the mouse cursors ("cursor" and
// "foreground-image-cursor").
#include "engine/html/css/html_css_values.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/properties/html_property_bindings.h"
#include "engine/html/style/properties/html_property_conversions.h"
#include "engine/tool/tl_ustring.h"

namespace html {

namespace {

// The cursor names and their stock indexes, in the order they are tried.
struct cursor_name {
  const char16_t* name;
  // Passed unchanged to the stock cursor lookup; several names may share one index, as the e, w
  // and ew resize names share 7.
  int index;
};
const cursor_name cursor_names[] = {
    {u"auto", 0},      {u"pointer", 13}, {u"default", 0},    {u"crosshair", 3}, {u"move", 9},       {u"wait", 2},
    {u"help", 12},     {u"e-resize", 7}, {u"ne-resize", 6},  {u"nw-resize", 5}, {u"n-resize", 8},   {u"se-resize", 5},
    {u"sw-resize", 6}, {u"s-resize", 8}, {u"ns-resize", 8},  {u"w-resize", 7},  {u"ew-resize", 7},  {u"text", 1},
    {u"no", 10},       {u"no-drop", 10}, {u"drag-copy", 14}, {u"copy", 14},     {u"drag-move", 15},
};

// The parser's answer is dropped: a refused declaration still counts as handled, and the field
// keeps the cursor it had.
template <auto Field> bool cursor_handler(property_call& c) {
  parse_cursor(c.doc(), c.s.*Field, c.all());
  return true;
}

const property_binding bindings[] = {
    {CSS_CURSOR, cursor_handler<&style::cursor>},
    {CSS_FOREGROUND_IMAGE_CURSOR, cursor_handler<&style::foreground_image_cursor>},
};

// The document's cursor of a url() item, with the hot spot when given.
bool url_cursor(document* doc, tool::handle<gool::cursor>& field, const tool::value& v,
                const gool::geom::point_t<int>* hot_spot) {
  if (!doc) return false;
  gool::cursor* c = doc->get_cursor(tool::to_utf8(v.get_string()), hot_spot);
  // The field is assigned only once a cursor exists, so a failed lookup leaves the earlier one in
  // place.
  if (!c) return false;
  field = c;
  return true;
}

}  // namespace

gool::cursor* cursor_from_value(const tool::value& v) {
  if (v.type() == tool::value::t_resource) {
    tool::resource* r = v.get_resource();
    // The type is checked before the cast, since a resource value can hold other kinds of object;
    // these and an empty resource give null.
    return r && r->is_of_type(gool::cursor::class_id()) ? static_cast<gool::cursor*>(r) : nullptr;
  }
  if (v.is_proxy_of_object()) {
    void* native = nullptr;
    if (v.get_object_proxy()->get_native_object(&native)) return static_cast<gool::cursor*>(native);
  }
  return nullptr;
}

bool parse_cursor(document* doc, tool::handle<gool::cursor>& field, tool::slice<tool::value> items) {
  if (!items.length) return false;
  // Exactly three items are judged as a whole and never fall back to the first. A url with 4 and 8
  // gets the hot spot (4, 8), while three items starting with a plain name are refused. With two
  // items, or four and more, only the first one counts.
  if (items.length == 3) {
    if (!is_url_value(items[0]) || !items[1].is_int() || !items[2].is_int()) return false;
    const gool::geom::point_t<int> hot(items[1].get_int(), items[2].get_int());
    return url_cursor(doc, field, items[0], &hot);
  }
  const tool::value& v = items[0];
  // The inherit and none markers are null values told apart by their units, so they need tests of
  // their own; the string "none" is not the marker, matches no name below and is refused.
  if (is_marker(v, inherit_units)) {
    field = inherit_cursor();
    return true;
  }
  if (is_url_value(v)) return url_cursor(doc, field, v, nullptr);
  if (is_marker(v, none_units)) {
    field = gool::cursor::stock(gool::cursor::NONE);
    return true;
  }
  if (gool::cursor* held = cursor_from_value(v)) {
    field = held;
    return true;
  }
  if (!v.is_string() || v.units() == tool::value::string_url) return false;
  const tool::ustring text = v.get_string();
  if (!text.length()) return false;
  // The whole text has to match, so "resize" alone finds nothing. The names are distinct, so at
  // most one entry fits and the order does not affect the result.
  for (const cursor_name& n : cursor_names) {
    if (text.chars() != tool::make_slice(n.name)) continue;
    field = gool::cursor::stock(n.index);
    return true;
  }
  return false;
}

tool::slice<property_binding> cursor_property_bindings() {
  return tool::slice<property_binding>(bindings, uint32_t(std::size(bindings)));
}

}  // namespace html
