// Shadow lists of "box-shadow" and "text-shadow": reading a declaration
// into a chain of shadow records (html::shadow_def, first shadow at the
// head) and writing a chain back as a style value.
//
// One shadow takes, in any order, at most one identifier, which must be
// "inset"; at most one colour; and up to four lengths or integer zeros (x,
// y, blur, spread; a zero is 0 dips); the lengths it leaves out stay
// undefined. Items of other kinds (a bare number other than 0, quoted
// text, a url) are passed over. "none" anywhere, another identifier, a
// second one, a second colour or a fifth length make no shadow.
#pragma once

#include "engine/html/css/html_style_def.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_value.h"

namespace html {

// The kind byte of a shadow.
enum shadow_kind : uint8_t { SHADOW_OUTER = 0, SHADOW_INSET = 1 };

// One shadow from its items; null when they do not make one.
tool::handle<shadow_def> parse_shadow(tool::slice<tool::value> items);

// A declaration into `dst`. When the first item is an array, every item is
// one shadow's array; they are parsed from the last to the first, each put
// in front of what `dst` holds (so a chain held before stays behind them):
// an item that is no array leaves `dst` as it is at that moment, one that
// does not parse makes it null. Otherwise the items are one shadow, which
// replaces the chain (null when it does not parse). True when `dst` holds
// a chain afterwards.
bool set_shadow_list(tool::handle<shadow_def>& dst, tool::slice<tool::value> items);

// The chain from `head` as a value: per shadow an array of "inset" (when
// inset), x, y, blur and the spread when it is defined - the colour is not
// part of it; one shadow gives its array, several an array of arrays.
tool::value shadow_to_value(const shadow_def* head);

}  // namespace html
