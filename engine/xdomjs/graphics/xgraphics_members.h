// The members of Graphics, one group per file (drawing state, paths and
// shapes, layers), collected here for the property table of xgraphics.cpp.
//
// A method takes the calling context, the receiver's drawing context (null
// when the receiver has none) and the arguments as the script gave them; it
// converts them from the last to the first before it acts, so of several
// bad arguments the last is reported and nothing is done. It may throw
// om::error, which its wrapper raises in the script. Getters and setters
// take the value alone.
#pragma once

#include "engine/xdomjs/graphics/xgraphics.h"
#include "engine/xdomjs/xcontext.h"

namespace dvjs {

using graphics_method = JSValue (*)(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
using graphics_getter = JSValue (*)(xcontext& c, xgraphics* g);
using graphics_setter = void (*)(xcontext& c, xgraphics* g, JSValueConst v);

// What a chained member answers: a new Graphics object over the context
// (undefined for a receiver without one).
JSValue chained(xcontext& c, xgraphics* g);
// The context's graphics, null without a context or a graphics.
inline gool::graphics* surface_of(xcontext& c, xgraphics* g) { return g ? g->get_graphics(c) : nullptr; }
// A number argument (absent: 0), narrowed to single precision.
float float_arg(xcontext& c, int argc, JSValueConst* argv, int i);
// Two number arguments from i on as a point (absent ones 0), converted
// the second first.
point_f number_point(xcontext& c, int argc, JSValueConst* argv, int i);
// Registers a class of the graphics bindings under the Graphics
// constructor (configurable, writable, enumerable), its constructor
// callable only with new.
void register_graphics_class(JSContext* ctx, JSValueConst parent, JSClassID* id, const JSClassDef* def,
                             const JSCFunctionListEntry* proto, int proto_count, const JSCFunctionListEntry* statics,
                             int static_count, JSCFunction* ctor, const char* name);
// Opacity from a number in 0..1: 255 x value limited to 0..255, truncated.
uint8_t opacity_byte(double v);

// --- drawing state (xgraphics_state.cpp) --------------------------------------------------
JSValue gx_get_empty_text(xcontext& c, xgraphics* g);
JSValue gx_get_zero(xcontext& c, xgraphics* g);
void gx_set_fill_style(xcontext& c, xgraphics* g, JSValueConst v);
void gx_set_stroke_style(xcontext& c, xgraphics* g, JSValueConst v);
void gx_set_line_width(xcontext& c, xgraphics* g, JSValueConst v);
JSValue gx_set_line_dash(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
JSValue gx_get_line_cap(xcontext& c, xgraphics* g);
void gx_set_line_cap(xcontext& c, xgraphics* g, JSValueConst v);
JSValue gx_get_line_join(xcontext& c, xgraphics* g);
void gx_set_line_join(xcontext& c, xgraphics* g, JSValueConst v);
JSValue gx_get_text_align(xcontext& c, xgraphics* g);
void gx_set_text_align(xcontext& c, xgraphics* g, JSValueConst v);
JSValue gx_get_text_baseline(xcontext& c, xgraphics* g);
void gx_set_text_baseline(xcontext& c, xgraphics* g, JSValueConst v);
JSValue gx_get_global_alpha(xcontext& c, xgraphics* g);
void gx_set_global_alpha(xcontext& c, xgraphics* g, JSValueConst v);
JSValue gx_get_composite(xcontext& c, xgraphics* g);
void gx_set_composite(xcontext& c, xgraphics* g, JSValueConst v);
JSValue gx_save(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
JSValue gx_restore(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
JSValue gx_scale(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
JSValue gx_translate(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
JSValue gx_rotate(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
JSValue gx_transform(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
JSValue gx_set_transform(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
JSValue gx_reset_transform(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
// New Brush objects; they need no surface.
JSValue gx_create_linear_gradient(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
JSValue gx_create_radial_gradient(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);

// The enumerations of the drawing state: the value of a name (matched
// without regard to case; "inherit" the inherit marker; no match the
// undefined marker) and the name of a value ("" undefined, "inherit",
// "{unknown}" for a value not in the table).
enum class graphics_enum { line_cap, line_join, text_align, vertical_align, composite };
tool::int_v enum_value(graphics_enum which, const tool::string& name);
tool::string enum_name(graphics_enum which, tool::int_v v);

// --- paths and shapes (xgraphics_shapes.cpp) ------------------------------------------------
JSValue gx_begin_path(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
JSValue gx_move_to(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
JSValue gx_line_to(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
JSValue gx_quadratic_to(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
JSValue gx_bezier_to(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
JSValue gx_arc_to(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
JSValue gx_arc(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
JSValue gx_ellipse(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
JSValue gx_rect(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
JSValue gx_close_path(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
JSValue gx_stroke(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
JSValue gx_fill(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
JSValue gx_clip(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
JSValue gx_fill_rect(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
JSValue gx_stroke_rect(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
JSValue gx_clear_rect(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);

// The sweep `arc` draws from start to end: clockwise a non-positive sweep
// gains a turn; anticlockwise a sweep in (0, 2 pi) loses one.
float arc_sweep(float start, float end, bool anticlockwise);

// --- text (xgraphics_text.cpp) -------------------------------------------------------------
JSValue gx_get_font(xcontext& c, xgraphics* g);
void gx_set_font(xcontext& c, xgraphics* g, JSValueConst v);
JSValue gx_fill_text(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
JSValue gx_stroke_text(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
JSValue gx_measure_text(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);

// --- images and the draw member (xgraphics_draw.cpp) ----------------------------------------
JSValue gx_draw(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
JSValue gx_draw_image(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);

// --- layers (xgraphics_layers.cpp) --------------------------------------------------------
JSValue gx_push_layer(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
JSValue gx_pop_layer(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);

}  // namespace dvjs
