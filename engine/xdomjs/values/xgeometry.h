// The geometry value classes of the graphics bindings - Point, Size and
// Rect, published under the Graphics constructor - and the conversions
// every binding that takes geometry uses, with one set of messages:
//
//   point_from_value: a Point; a Size (width, height); a number n (n, n);
//                     an array of exactly 2 numbers.
//   size_from_value:  a Size; an array of exactly 2; a number n (n, n).
//   rect_from_value:  a Rect; an array of exactly 4 (x1, y1, x2, y2); a
//                     Point (a rectangle of no size at it).
//   *_from_args:      the same over an argument list: two numbers are a
//                     point or a size; a rectangle also comes as (point,
//                     point), (point, size) or (x, y, width, height).
//
// An array's length is checked before any element is read, so a huge
// array fails at once. Values are single-precision floats; a rect is an
// origin and a corner with no order between them.
#pragma once

#include "engine/xdomjs/xconv.h"

namespace dvjs {

// Each registers its class under `parent` (the Graphics constructor).
void init_point_class(JSContext* ctx, JSValueConst parent);
void init_size_class(JSContext* ctx, JSValueConst parent);
void init_rect_class(JSContext* ctx, JSValueConst parent);

// The elements of an array of `expected` elements as floats: false, with
// nothing read, when its length differs; "number expected" when an element
// does not convert. Throws "Array expected" for a value that is no array.
bool floats_from_array(JSContext* ctx, JSValueConst v, int expected, float* out);

point_f point_from_value(JSContext* ctx, JSValueConst v);
size_f size_from_value(JSContext* ctx, JSValueConst v);
rect_f rect_from_value(JSContext* ctx, JSValueConst v);
point_f point_from_args(JSContext* ctx, JSValueConst* argv, int argc);
size_f size_from_args(JSContext* ctx, JSValueConst* argv, int argc);
rect_f rect_from_args(JSContext* ctx, JSValueConst* argv, int argc);

template <> size_f from_js<size_f>(JSContext* ctx, JSValueConst v);
template <> rect_f from_js<rect_f>(JSContext* ctx, JSValueConst v);
template <> size_f from_arg<size_f>(JSContext* ctx, JSValueConst* argv, int argc);
template <> rect_f from_arg<rect_f>(JSContext* ctx, JSValueConst* argv, int argc);

}  // namespace dvjs
