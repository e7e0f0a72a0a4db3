// The handlers of each property group, bound to their property ids; the
// dispatch table of html_style_property.cpp is built from these lists, and
// an id bound twice is reported.
#pragma once

#include "engine/html/base/html_names.h"
#include "engine/html/style/html_style_property.h"
#include "engine/tool/tl_slice.h"

namespace html {

struct property_binding {
  int id;
  property_handler handler;
};

// Fonts, text, decoration, selection and zoom.
tool::slice<property_binding> text_property_bindings();
// Box sizes, margins, paddings, hit margins, alignment and positions.
tool::slice<property_binding> box_property_bindings();
// Backgrounds, foregrounds and filters.
tool::slice<property_binding> layer_property_bindings();
// Borders, outlines, radii, shadows and opacity.
tool::slice<property_binding> border_property_bindings();
// Display, flow, overflow, scrolling, lists, paging, stacking, content, and
// the script class ("prototype") and aspects ("aspect").
tool::slice<property_binding> display_property_bindings();
// Transitions, keyframe animations and the transform origin.
tool::slice<property_binding> motion_property_bindings();
// The fill and stroke of vector content.
tool::slice<property_binding> vector_property_bindings();
// Role, context menu, style sets, appearance, pointer events, drag and
// drop, the mapping, and the popup position, animation and attachment.
tool::slice<property_binding> interaction_property_bindings();
// The mouse cursors.
tool::slice<property_binding> cursor_property_bindings();

}  // namespace html
