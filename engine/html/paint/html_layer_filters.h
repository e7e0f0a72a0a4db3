// The content filters that element painting hands to a gool::layer, and
// the interpreter of a CSS filter list that they run.
//
// A layer carries a content filter (gool::graphics::filter_fn); the back
// end calls it with its filter target when it composes the layer. The
// element filter runs the "filter" list of the element's used style; the
// backdrop filter runs a "backdrop-filter" list captured when the layer
// was opened.
#pragma once

#include "engine/gool/gool_filter_graph.h"
#include "engine/gool/gool_graphics.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_style_parts.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_value.h"

namespace html {

class view;

// Adds one builder node per filter function of the list, in list order:
// "blur" (a length), "brightness", "contrast", "grayscale", "opacity",
// "saturate", "sepia", "invert" (a percentage as its fraction or a plain
// number; 0 when of another kind or absent, but 1 for an absent sepia or
// invert amount; not clamped), "hue-rotate" (an angle in radians; a plain
// number counts as degrees) and "drop-shadow" (up to four lengths - dx, dy, blur,
// spread - and colours anywhere, the last winning over the element's text
// colour). Lengths go to device pixels, or to DIPs when `device_pixels` is
// false (script graphics), against a 0 x 0 reference, so a percentage is
// 0. Other names and non-function items are skipped. False only for a
// malformed "drop-shadow" (a fifth length, or a parameter that is neither
// a length nor a colour), with the nodes made before it left in place;
// what the builder answers for each node is not looked at.
bool build_filter_graph(view* v, element* e, tool::slice<tool::value> list, gool::filter_graph_builder* b,
                        bool device_pixels);

// The element filter: the view, the element and its used style captured.
gool::graphics::filter_fn element_filter(view* v, element* e, const tool::handle<style>& used);
// The backdrop filter: the view, the element and the list captured.
gool::graphics::filter_fn backdrop_filter(view* v, element* e, const tool::handle<filter_list>& list);

}  // namespace html
