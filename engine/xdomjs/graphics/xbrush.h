// The script class Graphics.Brush: the engine's paint sources (one colour,
// a linear or radial gradient, an image tile) for fillStyle and
// strokeStyle. Brushes come only from the statics createLinearGradient,
// createRadialGradient, createSolid and createTile (and the drawing
// context's gradient factories); `new Graphics.Brush` throws null.
// addColorStop appends a stop unchanged (no clamping or sorting) and
// answers a new object over the same brush; on a brush that is no gradient
// it is TypeError "not a gradient brush". A member called on another
// object is TypeError "Brush expected".
//
// A tile brush without an image paints nothing, and a tile brush has no
// stroke form: as a stroke style it changes nothing.
#pragma once

#include "engine/gool/gool_brush.h"
#include "engine/xdomjs/xconv.h"

namespace dvjs {

void init_brush_class(JSContext* ctx, JSValueConst parent);

// The brush of a Brush object; null for any other value.
gool::brush* brush_from_value(JSValueConst v);
// A new Brush object over the brush (null for none).
JSValue brush_to_value(JSContext* ctx, gool::brush* b);

class xcontext;
// The gradient factories (numbers x1, y1, x2, y2 and x, y, r), shared with
// the drawing context's members of the same names.
JSValue brush_linear(xcontext& c, int argc, JSValueConst* argv);
JSValue brush_radial(xcontext& c, int argc, JSValueConst* argv);

// The brush as the fill or the stroke of the graphics, as above.
void apply_brush_fill(gool::brush* b, gool::graphics* gx);
void apply_brush_stroke(gool::brush* b, gool::graphics* gx);

}  // namespace dvjs
