// The script class Graphics (class tag "Graphics2D") and the native drawing
// context behind each of its objects, `xgraphics`.
//
// A context binds one `gool::graphics` to the element it draws for and
// keeps what the script members keep between calls: the current path and
// the transform it was begun under, the last setTransform matrix, the text
// alignment and baseline. Everything else a member sets (paints, line
// settings, opacity, composite operation, transform, clip, layers) lives in
// the graphics' drawing state, so it follows save and restore.
//
// Three settings make a context:
//   paint hook     the view's graphics being painted; the painted element
//   image painter  the graphics of the image painted; the document
//   canvas         `xgraphics_canvas`: a graphics made on demand over the
//                  canvas bitmap, dropped at the end of each painting pass
// Drawing units: one DIP at the element's origin in a hook and a painter,
// one bitmap pixel in a canvas.
//
// Every member first asks `get_graphics`; without a graphics it changes
// nothing and answers its usual result. A hook's and a painter's context
// lose their graphics when the call returns. Members that answer the context
// answer a new script object over the same context each time. A Graphics
// object made by `new Graphics()` or a member called on another object has
// no context: its members draw nothing and answer undefined.
//
// Costs: a member is one conversion of its arguments plus the graphics
// operation; no member allocates except the path members on first use.
#pragma once

#include "engine/gool/gool_affine.h"
#include "engine/gool/gool_graphics.h"
#include "engine/gool/gool_image.h"
#include "engine/gool/gool_text_layout.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/xconv.h"

namespace html {
class element;
class style;
class view;
}  // namespace html

namespace dvjs {

class xcontext;
class canvas;

// The process-wide class id of Graphics, assigned on first registration.
extern JSClassID graphics_class_id;

// The font text a script set through `font`, kept in the graphics'
// drawing state so that it follows save and restore.
class font_setting : public tool::resource {
 public:
  tool::ustring font;
};

class xgraphics : public tool::resource {
 public:
  // A paint hook's or an image painter's context: holds the graphics from
  // the start, names `e` its owner element and makes its own style record,
  // inheriting every part of e's current style for the view.
  xgraphics(html::view* v, html::element* e, gool::graphics* g);
  // A context that makes its graphics later (the canvas).
  explicit xgraphics(html::element* e);
  ~xgraphics() override;

  // Empties `gfx` and `image`.
  virtual void detach();
  virtual void on_setup() {}
  // The rectangle the clearing member is about to clear.
  virtual void on_clear(const gool::recti& r) {}
  // A drawing member is about to draw.
  virtual void on_draw() {}
  // The graphics to draw through, made over `image` when there is one and
  // no graphics yet; null when none can be had.
  virtual gool::graphics* get_graphics(xcontext& c);
  // Ends a painting pass: the path and the graphics go; answers `image`.
  tool::handle<gool::image> take_image();

  // Prepares the graphics for a pass: the base scale ((0, 0): the view's
  // device pixels per DIP), then the style's stroke, fill and text
  // settings. Nothing when the view is gone.
  void setup(xcontext& c, gool::sizef scale);
  void flush();
  // Drops image, graphics and path (the canvas behavior goes).
  void release_targets();

  // The current path, made empty on first need; null without an
  // application to make one.
  gool::path* current_path(xcontext& c);
  // A point given by a script, into the space of the current path.
  gool::pointf to_path_space(gool::graphics* g, gool::pointf p) const;

  // The layout of a text in the current font for the element, from the
  // cache of the last 256 texts (the oldest entry gives way), laid out on
  // one line; null without a view.
  tool::handle<gool::text_layout> layout_for(xcontext& c, const tool::ustring& text);

  // The drawing units in device pixels: the view's pixels per DIP.
  gool::sizef pixels_per_dip() const;

  tool::handle<gool::image> image;
  tool::handle<gool::graphics> gfx;
  tool::weak_handle<html::view> view;
  tool::weak_handle<html::element> element;
  tool::handle<gool::path> path;
  gool::affine_mtx path_transform;
  gool::affine_mtx path_inverse;
  // A path begun under a transform that cannot be inverted has no space to
  // take points into: it stays empty until the next beginPath.
  bool path_singular = false;
  tool::handle<html::style> style;
  gool::affine_mtx transform;
  int text_align = 1;     // "left"
  int text_baseline = 6;  // "baseline"

  struct layout_entry {
    tool::ustring text;
    tool::weak_handle<html::element> element;
    tool::handle<tool::resource> font;
    tool::handle<gool::text_layout> layout;
  };
  static constexpr uint32_t layout_cache_size = 256;
  // Filled up to the size, then overwritten oldest first from cache_next.
  tool::array<layout_entry> layout_cache;
  uint32_t cache_next = 0;
};

// The canvas behavior's context: its graphics exists only during a
// painting pass and draws into a bitmap that outlives the passes. The
// behavior clears `owner` when it goes; a context without behavior makes
// no graphics.
class xgraphics_canvas : public xgraphics {
 public:
  xgraphics_canvas(html::element* e, canvas* b);
  void on_setup() override { draw_count = 0; }
  void on_clear(const gool::recti& r) override;
  void on_draw() override;
  gool::graphics* get_graphics(xcontext& c) override;

  canvas* owner;
  int draw_count = 0;
};

// Registers Graphics on the global object (configurable only) and, under
// its constructor, Color, Rect, Point and Size.
void init_graphics_class(JSContext* ctx);

// A new Graphics object over the context (null for none).
JSValue graphics_to_js(JSContext* ctx, xgraphics* g);
// The context of a Graphics object; null for anything else.
xgraphics* graphics_of(JSValueConst v);

// Runs the element's paint hook named by the atom with a new context over
// the graphics: antialiased, in a saved state, moved to `at` and scaled to
// DIPs. Layers the script left open are closed and the states restored;
// the context lets go of the graphics, so a Graphics object the script
// kept draws nothing afterwards. A
// throw is reported through the context and answers false; so does a
// property that is no function.
bool call_paint_hook(xcontext& c, html::element* e, gool::graphics* gx, gool::pointi at, JSAtom hook);

}  // namespace dvjs
