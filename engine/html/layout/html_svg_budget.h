// html::svg_budget: the bound on the memory one SVG's shapes hold, so
// that no picture (inline, or a file shown as an image) can hold the
// view's thread or its memory for long, however it is written, while a
// drawing within it is drawn whole.
//
// The memory is counted in bytes as the reading counts it
// (markup/html_svg_read_bound.h): each element whose shape is built
// svg_bounds::element_bytes, each path command the bytes its record keeps,
// each point of a polyline or polygon point_bytes and each gradient stop
// taken stop_bytes. The shape a USE element builds from the element it
// names is its own, so a long path used many times costs every time it is
// used. One SVG (an inline root with everything below it, or an SVG
// document) has max_bytes; a gradient takes at most max_stops stops
// whatever is left.
//
// The same bound holds while the SVG is read: what lies past it there is
// never built. What is past it here is not drawn: an element that finds
// no room has no shape, a shape (a path, a polyline) that does not fit
// whole is left out whole - never cut inside - and a gradient keeps the
// first stops that fit. The first time anything is left out, the view's
// diagnostics say so once for that SVG, naming it and the bound, through
// the root's svg_bound_note: once, whether the reading or the drawing left
// something out first.
//
// Every element's layout record holds what it took and gives it back when
// its shape is built again or the record goes, so the count is what the
// SVG's shapes hold now, not what was ever built.
//
// An SVG document decoded as an image keeps at most max_image_elements
// elements (the styles of every element are resolved whenever it is drawn
// at a new size): the rest is left out while it is read, with a diagnostic.
//
// Costs: take and give_back are O(1). UI thread only (the decoder's cut runs
// on the document it is still building alone).
#pragma once

#include <cstdint>

#include "engine/html/markup/html_svg_read_bound.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"

namespace html {

class element;
struct svg_root_data;

class svg_budget : public tool::resource {
 public:
  static constexpr uint64_t max_bytes = svg_bounds::max_bytes;
  static constexpr uint32_t max_stops = svg_bounds::max_stops;
  static constexpr uint32_t max_image_elements = svg_bounds::max_image_elements;

  // `name` is how the diagnostic names the SVG, `note` what was said of it.
  svg_budget(const tool::string& name, svg_bound_note* note) : _name(name), _note(note) {}

  uint64_t used() const { return _used; }
  uint64_t available() const { return max_bytes - _used; }
  // Takes n bytes when they fit; otherwise takes nothing, reports (once)
  // and answers false.
  bool take(uint64_t n);
  // Gives back bytes taken before (never more than are taken).
  void give_back(uint64_t n);
  // Says once on the diagnostics that a piece of the SVG was left out.
  void report_left_out();
  bool left_out() const { return _note->units_said; }
  // Says once that a gradient (by id) had more than max_stops stops.
  void report_stops_cut(tool::slice<char16_t> gradient);

 private:
  tool::string _name;
  tool::handle<svg_bound_note> _note;
  uint64_t _used = 0;
};

// The budget of the SVG whose root (an SVG root element or an SVG
// document) holds the record, made on first use: named by the document's
// URL for an SVG document, else by the root element and its document.
svg_budget* svg_budget_of(element* root, svg_root_data& record);

}  // namespace html
