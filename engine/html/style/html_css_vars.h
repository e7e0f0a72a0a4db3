// html::resolve_vars: a declared value with its CSS variable references
// replaced by what they name for one element.
//
// A reference is var(name [, fallback]), or color()/length() whose first
// parameter is a string (html::parse_var_reference). The name, without a
// leading "--", is looked up through the context's element
// (html::element::get_var, which also sees the style being computed). A
// variable whose value is a reference again is followed; the fallback given
// last along the chain is the one in force. A miss - an unknown name, or a
// name met twice in one chain (a cycle) - writes "CSS, NOT FOUND: var(%s)?"
// with the element's line and yields the fallback in force, or undefined.
// Without a fallback the line is a warning of the element's diagnostic
// trace; with one it is an engine trace (tool::DEBUG_ENGINE, DEBUG_INFO),
// shown only where traces are, since a fallback is written for the miss.
//
// Arrays, maps and function values are rebuilt with every item resolved the
// same way (each with its own chain), keeping their kind and units; a
// rebuilt colour function (rgb, rgba, color, hsl, hsv, tint, morph,
// currentcolor) or length() call is then evaluated. Nesting deeper than
// max_var_nesting is left as it stands, so hostile values end.
//
// The expansion is bounded: a value whose resolution would make more than
// max_var_expansion values is invalid at computed-value time. It resolves
// to undefined, and "CSS, var() expansion of NAME passes N values" (NAME
// the property the caller names, or "a value") goes to the element's
// diagnostic trace. The work stops at the bound, so it costs no more than
// a value of that size.
#pragma once

#include "engine/html/style/html_element_context.h"
#include "engine/tool/tl_value.h"

namespace html {

// Values nested deeper than this are not descended into.
inline constexpr int max_var_nesting = 64;
// A chain of references longer than this ends as a miss.
inline constexpr int max_var_chain = 32;
// The most values one declared value may expand to through its references.
// A real declaration needs a few hundred at most, while references that
// each repeat the one before ("--l1: var(--l0) var(--l0) ..." ten times,
// seven levels deep) make ten million values from a sheet of 700 bytes.
inline constexpr int max_var_expansion = 65536;

// `property` names the declaration in the report of an expansion past the
// bound (null: "a value"); `passed`, when given, is set when it happened.
tool::value resolve_vars(element_context& ctx, tool::value v, const char* property = nullptr, bool* passed = nullptr);

}  // namespace html
