// html::paint_bound: what painting leaves out, or draws more simply, for a
// bound on the work a page's drawing may ask for, and the one diagnostic
// that says so for an element.
//
// Each bound is said once per element (a note in the element's extras
// remembers which were), on the view's diagnostics: the markup channel
// for the elements of an SVG, the styles channel for everything else:
//   "<element> in <url>: <what> passes the bound of <n> <units>; <result>"
// with the words of the bound's row below. A drawing without an element
// (a graphics of no view) is said once per bound for the process.
//
// Threads: the drawing thread (the view's UI thread).
#pragma once

#include <cstdint>

namespace html {

class element;

enum class paint_bound : uint8_t {
  // A path's fill or stroke that the scan converter could not finish.
  shape_work,
  // A dashed stroke of more dashes than the bound: drawn solid, faded by
  // the dashes' share of the pattern.
  dashes,
  // A clip path whose rasterization passes the bound: its bounding
  // rectangle clips instead.
  clip_work,
  // text-shadow layers past the blur work of a run: left out.
  text_shadow_work,
  // box-shadow layers past the bound of an element: left out.
  box_shadow_work,
  // A filtered layer of more pixels, or filter work, than the bound: drawn
  // unfiltered.
  filter_work,
};

// Says (once for the element and bound) that the bound was met.
void report_paint_bound(element* e, paint_bound b, uint64_t bound);
// Whether it was said for the element (tests).
bool paint_bound_said(const element* e, paint_bound b);

}  // namespace html
