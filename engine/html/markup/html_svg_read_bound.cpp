/*
 * Decides element by element how much of an SVG tree is built, keeping the element count and the
 * bytes charged for shapes within limits. admit() answers build and charges the element, skip for
 * that element alone, or cut, which then holds for each later call. Path and point costs come from
 * counting readings that draw nothing, and are kept by id so that a use element is charged for the
 * shape it names. Messages go through a note tied to the root, whose flags let each kind be
 * printed once.
 */
#include "engine/html/markup/html_svg_read_bound.h"

#include "engine/gool/gool_names.h"
#include "engine/html/base/html_debug.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element_extras.h"
#include "engine/html/markup/html_svg_path_data.h"

namespace html {

namespace {

symbol_v href_symbol() {
  static const symbol_v s(gool::symbol_of(tool::string("xlink:href")).id());
  return s;
}

bool is_gradient(const element* e) {
  const int t = e->tag.val();
  return t == tag::T_LINEARGRADIENT || t == tag::T_RADIALGRADIENT;
}

bool is_unit_char(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '%'; }

}  // namespace

svg_bound_note* svg_bound_note_of(element* root, bool make) { return holder_of<svg_bound_note>(root, make); }

tool::string svg_bound_name(element* root) {
  document* d = root->get_document();
  const tool::string url = d ? d->get_url().src : tool::string();
  if (root->is_document()) return tool::string::format("svg file <%s>", url.c_str());
  return root->layout_line("svg") + tool::make_slice(" in ") + url;
}

void svg_say_bytes_cut(svg_bound_note& note, const tool::string& name) {
  // The flag lives in the root's note, not in one reading, so a later reading of the same root
  // stays silent too.
  if (note.units_said) return;
  note.units_said = true;
  debug_printf(DEBUG_MARKUP, 1,
               "%s needs more than %u MB for its elements, paths, points and gradient stops: the elements past the "
               "bound are not drawn\n",
               name.c_str(), unsigned(svg_bounds::max_bytes >> 20));
}

void svg_say_stops_cut(svg_bound_note& note, const tool::string& name, tool::slice<char16_t> gradient) {
  if (note.stops_said) return;
  note.stops_said = true;
  debug_printf(DEBUG_MARKUP, 1, "%s: gradient \"%S\" has more than %u stops; the stops past them are left out\n",
               name.c_str(), tool::ustring(gradient).c_str(), unsigned(svg_bounds::max_stops));
}

// Counts whole pairs: "1,2 3,4 5" gives 2, the lone 5 being dropped. Letters and percent signs
// after a number are passed over, so "10px" counts as one number.
uint64_t svg_points_count(tool::slice<char16_t> text, uint64_t limit, bool& more) {
  more = false;
  uint64_t n = 0;
  for (;;) {
    for (int i = 0; i < 2; ++i) {
      float f;
      if (!svg_read_number(text, f)) return n;
      while (text.length && is_unit_char(text[0])) text.prune(1, 0);
    }
    // Tested only after a further pair was read, so a text of exactly limit pairs leaves more
    // false; with limit 1, "1,2 3,4" returns 1 and sets it.
    if (n == limit) {
      more = true;
      return n;
    }
    ++n;
  }
}

svg_read_bound::svg_read_bound(element* root, uint32_t max_elements) : _root(root), _max_elements(max_elements) {}

svg_bound_note& svg_read_bound::note() {
  if (!_note) _note = svg_bound_note_of(_root, true);
  return *_note;
}

const tool::string& svg_read_bound::name() {
  if (!_name.length()) _name = svg_bound_name(_root);
  return _name;
}

svg_read_verdict svg_read_bound::cut() {
  _cut = true;
  svg_say_bytes_cut(note(), name());
  return svg_read_verdict::cut;
}

svg_read_verdict svg_read_bound::admit(tag_id t, const attribute_bag& attrs, const element* parent) {
  if (_cut) return svg_read_verdict::cut;
  if (_elements >= _max_elements) {
    _cut = true;
    svg_bound_note& n = note();
    if (!n.elements_said) {
      n.elements_said = true;
      debug_printf(DEBUG_MARKUP, 1, "%s has more than %u elements; the elements past them are left out\n",
                   name().c_str(), unsigned(_max_elements));
    }
    return svg_read_verdict::cut;
  }
  // Must precede the computation of room below, whose unsigned subtraction would otherwise wrap to
  // a huge allowance.
  if (available() < svg_bounds::element_bytes) return cut();
  const int tv = t.val();
  if (tv == tag::T_STOP && parent && is_gradient(parent)) {
    // One counter serves the gradient being read; a stop under a different parent starts it again
    // from zero.
    if (parent != _gradient) {
      _gradient = parent;
      _stops = 0;
    }
    if (_stops >= svg_bounds::max_stops) {
      svg_say_stops_cut(note(), name(), parent->attributes.get(symbol_v(ATTR_ID)).chars());
      return svg_read_verdict::skip;
    }
  }
  // The bytes of the element's shape, counted no further than what is
  // left: a shape that does not fit is left out whole, and the rest with it.
  const uint64_t room = available() - svg_bounds::element_bytes;
  uint64_t work = 0;
  bool more = false;
  switch (tv) {
    case tag::T_PATH: work = svg_path_data_bytes(attrs.get(symbol_v(ATTR_D)).chars(), room, &more); break;
    case tag::T_POLYLINE:
    case tag::T_POLYGON:
      // The division rounds down, so the count times point_bytes stays within room.
      work = svg_points_count(attrs.get(symbol_v(ATTR_POINTS)).chars(), room / svg_bounds::point_bytes, more) *
             svg_bounds::point_bytes;
      break;
    case tag::T_USE: {
      const tool::ustring href = attrs.get(href_symbol());
      // Only a "#" followed by at least one character is looked up; other references keep work at
      // 0.
      if (href.length() > 1 && href.chars()[0] == '#')
        _work_by_id.find(tool::ustring(href.chars().sub(1, int(href.length()) - 1)), work);
      more = work > room;
      break;
    }
    case tag::T_STOP:
      work = svg_bounds::stop_bytes;
      more = work > room;
      break;
    default: break;
  }
  // Nothing has been charged yet, so an element that does not fit leaves the totals and the stop
  // count as they were.
  if (more) return cut();
  if (tv == tag::T_STOP && parent && is_gradient(parent)) ++_stops;
  if (work && (tv == tag::T_PATH || tv == tag::T_POLYLINE || tv == tag::T_POLYGON)) {
    const tool::ustring id = attrs.get(symbol_v(ATTR_ID));
    // Recorded only for admitted shapes; a later shape with the same id replaces the figure.
    if (id.length()) _work_by_id[id] = work;
  }
  ++_elements;
  _bytes += svg_bounds::element_bytes + work;
  return svg_read_verdict::build;
}

}  // namespace html
