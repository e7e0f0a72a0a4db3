// The script class Length: a CSS length held as the style system's own
// record (html::length_v), so a Length carries whatever a style length can
// hold - a number in a unit, a percentage, a share, a keyword, an
// expression. Every script context registers it on its global object;
// literals such as 10px or 50% make Lengths. It reads as its CSS text
// where a text is asked for: toString and toJSON give "10px" (so a style
// property that a script stores as JSON goes out as "18px", not as {}),
// and == with a text compares it with the length that text reads as
// (`element.style.fontSize == "18px"`); valueOf is its pixels.
//
// Its coercion (`length_from_value`) takes a Length, a number of px, or a
// text the style system's length parser reads (bare numbers are ppx; text
// it does not read gives an undefined Length, not an error). Mixed-unit
// arithmetic and comparison, valueOf and morph go through pixels, measured
// for the script's document (`length_pixels`).
#pragma once

#include "engine/html/style/html_length.h"
#include "engine/xdomjs/xconv.h"

namespace dvjs {

class xcontext;

// Registers Length in the context.
void init_length_class(JSContext* ctx);

// Throws om::type_error "Cannot coerce the value to length" for a value
// that is no string, number or Length.
html::length_v length_from_value(JSContext* ctx, JSValueConst v);

// The length in device pixels along one axis for `e` (the script's
// document when null), percentages against `reference`. The style
// system's pixel evaluation does it when one is installed and the context
// has a view; otherwise (a context without a document, or before the style
// system installed its evaluation) the units resolve here: absolute units
// at the view's resolution (96 dpi without a view), font-relative units
// at the medium font size of 16 CSS pixels, view units against the view
// (0 without one), keywords and shares as 0.
float length_pixels(xcontext& c, html::element* e, const html::length_v& l, float reference, bool horizontal);

// The text form: "10px", "1.5em", "50%", "width(50%)", a keyword's name;
// empty for an undefined length.
tool::string length_text(const html::length_v& l);

template <> JSValue to_js<html::length_v>(JSContext* ctx, const html::length_v& v);

}  // namespace dvjs
