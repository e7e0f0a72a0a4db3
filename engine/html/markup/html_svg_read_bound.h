// html::svg_read_bound: the bound on one SVG's memory, kept while its
// markup is read, so that no SVG (inline, or a file shown as an image)
// makes the tree builder grow the document past what will ever be drawn:
// an SVG of a million elements costs the memory and time of the bound,
// not of its length, while a drawing within it (a chart of a million
// points) is built whole.
//
// The memory is counted in the bytes of the SVG's drawing budget
// (layout/html_svg_budget.h), as the markup is read: each element below
// the root costs svg_bounds::element_bytes (its element, layout record and
// share of styles), a PATH adds the bytes of its "d" (svg_command_bytes of
// each command), a POLYLINE or POLYGON point_bytes a point of its
// "points", a STOP stop_bytes, and a USE the bytes of the shape it names
// when that shape was read before it (a later one costs nothing here: the
// drawing budget still counts it). One SVG has svg_bounds::max_bytes.
//
// Verdicts, per element start below the root:
//   - build: the element is built;
//   - skip: the element alone is not built: a STOP of a gradient that has
//     svg_bounds::max_stops stops already (no drawing takes more);
//   - cut: the element does not fit in what is left (a path that passes
//     the bound is left out whole, never cut inside), or the reading keeps
//     at most `max_elements` elements (an image keeps
//     svg_bounds::max_image_elements): neither the element nor anything
//     after it in the SVG is built.
//
// Diagnostics: the same lines the drawing budget says, each once for the
// root (the root's svg_bound_note remembers them for the budget too):
// "<name> needs more than 128 MB for its elements, paths, points and
// gradient stops: the elements past the bound are not drawn", "<name>:
// gradient "<id>" has more than 1024 stops; the stops past them are left
// out", and for the element bound of a file "svg file <url> has more than
// 10000 elements; the elements past them are left out".
//
// Costs: a verdict is O(1) but for the count of a path's or polyline's
// text, linear in it and stopped at the bound; one hash entry per shape
// that carries an id. Any thread (the decoder reads files off the view's
// thread), one bound per reading.
#pragma once

#include <cstdint>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_attributes.h"
#include "engine/html/dom/html_element.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_ustring.h"

namespace html {

struct svg_bounds {
  // The memory of one SVG's shapes: elements, path records, points, stops.
  static constexpr uint64_t max_bytes = uint64_t(128) << 20;
  // What each costs in it: an element (its record and share of styles), a
  // point of a polyline (as a path line), a gradient stop. Path commands
  // cost svg_command_bytes (html_svg_path_data.h).
  static constexpr uint32_t element_bytes = 1024;
  static constexpr uint32_t point_bytes = 9;
  static constexpr uint32_t stop_bytes = 32;
  // The stops one gradient takes.
  static constexpr uint32_t max_stops = 1024;
  // The elements an SVG file shown as an image keeps.
  static constexpr uint32_t max_image_elements = 10000;
};

// What the bound of an SVG root has said on the diagnostics, kept on the
// root (its extras) so that each line is said once for it, whether its
// reading or its drawing met the bound first.
class svg_bound_note : public tool::resource_x<svg_bound_note> {
 public:
  bool units_said = false;
  bool stops_said = false;
  bool elements_said = false;
};

// The root's note; made when `make` is set, else null without one.
svg_bound_note* svg_bound_note_of(element* root, bool make);

// How the diagnostics name an SVG: "svg file <url>" for an SVG document,
// else the root's layout line and its document's URL.
tool::string svg_bound_name(element* root);

// The diagnostic lines, each said once for the root (its note).
void svg_say_bytes_cut(svg_bound_note& note, const tool::string& name);
void svg_say_stops_cut(svg_bound_note& note, const tool::string& name, tool::slice<char16_t> gradient);

// The points a "points" text holds (pairs of numbers, each with an
// optional unit; white space and commas between), at most `limit`; `more`
// tells whether a pair was left for the limit.
uint64_t svg_points_count(tool::slice<char16_t> text, uint64_t limit, bool& more);

enum class svg_read_verdict : uint8_t { build, skip, cut };

class svg_read_bound {
 public:
  // The bound of the SVG below `root` (an <svg> element or an SVG
  // document), keeping at most `max_elements` elements.
  svg_read_bound(element* root, uint32_t max_elements = UINT32_MAX);

  // The verdict on an element about to be built below the root under
  // `parent`, its bytes taken when it is built.
  svg_read_verdict admit(tag_id t, const attribute_bag& attrs, const element* parent);

  element* root() const { return _root; }
  bool is_cut() const { return _cut; }
  uint64_t used() const { return _bytes; }

 private:
  uint64_t available() const { return svg_bounds::max_bytes - _bytes; }
  svg_bound_note& note();
  const tool::string& name();
  // Cuts the reading here, with the diagnostic.
  svg_read_verdict cut();

  tool::handle<element> _root;
  tool::handle<svg_bound_note> _note;
  tool::string _name;
  uint32_t _max_elements;
  uint64_t _bytes = 0;
  uint32_t _elements = 0;
  bool _cut = false;
  // The bytes of the shapes read so far that carry an id: what a USE of
  // them costs.
  tool::hash_table<tool::ustring, uint64_t> _work_by_id{1021};
  // The gradient whose stops are being read and how many it has.
  const element* _gradient = nullptr;
  uint32_t _stops = 0;
};

}  // namespace html
