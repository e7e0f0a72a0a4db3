// The script class Graphics.Image: a handle on one engine image. Images
// made here are always bitmaps: painted by a painter function, snapshots of
// an element, crops, or decoded bytes; encoded back with toBytes.
//
// Sizes from scripts go through one check before anything is allocated:
// a side of no pixel is RangeError "dimensions are less or equal to zero",
// and width x height (in 64 bits) beyond the decoders' pixel budget, or a
// side beyond their longest side, is RangeError "image is too large".
//
// Pixel reads and writes stay inside the bitmap: colorAt outside it is the
// void value, a crop of negative size is null, and compose clips both
// areas before its loop. Image data shorter than width x height x 4 bytes
// leaves the rest of the bitmap transparent.
#pragma once

#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_image.h"
#include "engine/xdomjs/xconv.h"

namespace dvjs {

class xcontext;

void init_image_class(JSContext* ctx, JSValueConst parent);
// The global createImageBitmap (source, then sx, sy, sw, sh and options,
// or options alone): an Image from bytes, an element (a canvas's bitmap)
// or image data.
JSValue js_create_image_bitmap(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);

// The image of an Image object; null for any other value.
gool::image* image_from_value(JSValueConst v);
JSValue image_to_value(JSContext* ctx, gool::image* img);

// Throws the RangeErrors above for a size that cannot be allocated.
void check_image_size(double w, double h);

// One of the ten compositions of premultiplied pixels ("src-over",
// "dst-over", "src-in", "dst-in", "src-out", "dst-out", "src-atop",
// "dst-atop", "xor", "copy"); -1 for any other name.
int compose_op_of(tool::slice<char> name);
// Composes the source's rectangle into the destination at `at`, both
// clipped to their bitmaps first; the destination's generation moves once.
void compose_bitmaps(gool::bitmap* dst, gool::bitmap* src, int op, gool::pointi at, gool::recti from);

// Runs a painter function over the graphics with a new drawing context
// (antialiased, in a saved state, scaled by `scale`, (0, 0) the view's
// own); a throw leaves its exception pending (exec_exception).
void run_image_painter(xcontext& c, gool::graphics* gx, JSValueConst painter, gool::sizef scale);

}  // namespace dvjs
