// The script class Graphics.Path (also the global Path2D; class name
// "GraphicsPath"): a thin handle on a back-end path made by the
// application of the context's view. Several script objects may share one
// native path: members that answer the path answer a new object over the
// same `xpath`, so chained calls all edit one path.
//
// Members: moveTo, lineTo, quadraticCurveTo, bezierCurveTo (forms chosen
// by argument count), arc, arcTo, ellipse, rect, close/closePath,
// isPointInside, isPointOnStroke (width first), bounds ([x1, y1, x2, y2]),
// box (a Rect), combine ("union", "intersect", "xor", "exclude"; any other
// text is TypeError "wrong path combining mode"), fillEvenOdd (set only).
// A receiver that is no path, and a combine argument that is none, are
// TypeError "Path expected". Without a view the constructor is TypeError
// "no graphics to make a path".
#pragma once

#include "engine/xdomjs/xconv.h"

namespace dvjs {

void init_path_class(JSContext* ctx, JSValueConst parent);

// The xpath of a path object; null for any other value.
xpath* path_object_of(JSValueConst v);
// A new path object over the native path (null for none).
JSValue path_to_value(JSContext* ctx, xpath* p);

}  // namespace dvjs
