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

// Adds the filter functions of the list to the builder in list order:
// "blur" (a length, its standard deviation), "brightness", "contrast",
// "grayscale", "opacity", "saturate", "sepia" (a number or a percentage,
// 1 when absent), "hue-rotate" (an angle), "invert" (an amount above 0
// inverts) and "drop-shadow" (offsets, then an optional blur and spread,
// and a colour anywhere, opaque black when none). `in_element` says the
// lengths are the element's (a script graphics passes false: lengths in
// pixels). Answers whether the builder took every function.
bool build_filter_graph(view* v, element* e, tool::slice<tool::value> list, gool::filter_graph_builder* b,
                        bool in_element);

// The element filter: the view, the element and its used style captured.
gool::graphics::filter_fn element_filter(view* v, element* e, const tool::handle<style>& used);
// The backdrop filter: the view, the element and the list captured.
gool::graphics::filter_fn backdrop_filter(view* v, element* e, const tool::handle<filter_list>& list);

} // namespace html
