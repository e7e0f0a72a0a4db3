// The image-transformation properties: a declaration's items become a chain
// of bitmap filters (gool_image_filter.h) that the painter applies to a
// layer's image before drawing it.
//
// Functions, by exact name: "color-schema" (one colour, "system" for the
// five shades of the desktop's 3D colours, or five colours), "contrast",
// "brightness" and "gamma" (one number each, the others neutral),
// "contrast-brightness-gamma" (three numbers; gamma up to 4),
// "colorize" (a colour), "hue" (a colour's hue, degrees, or an angle),
// "saturation" (a colour's saturation or a number), "opacity" (a float,
// or an integer out of 255), "flip-x" and "flip-y"; "none" keeps a place.
// Each refused function is reported on the style diagnostics.
#pragma once

#include "engine/gool/gool_image_filter.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_value.h"

namespace html {

class style;
struct image_layer;

// One function of the vocabulary as a new filter with no holders, or null
// (reported, except for a value that is no function at all).
gool::image_filter* parse_image_filter(const tool::value& v);

// Builds the layer's chain from the items in order. The marker "~" sets
// the layer's tilde flag and adds nothing; the first refused item clears
// the chain and the flag and ends the walk. An empty list changes nothing,
// and so does a list of "~" alone, but for the flag.
void parse_image_transformation(image_layer& layer, style& s, tool::slice<tool::value> items);

}  // namespace html
