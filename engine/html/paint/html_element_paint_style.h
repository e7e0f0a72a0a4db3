// What a vector image (path data, a built-in icon, the ellipsis dots) reads
// of the element being painted: html::element_paint_style answers the
// gool::paint_style questions from the element's used style.
//
// Colours come as the style holds them (the cascade has already resolved
// named and themed colours; "currentcolor" stays current and the drawing
// resolves it to the text colour). The stroke width and the dash lengths
// are evaluated to pixels for the element when the object is made, so the
// object may be asked any number of times while the image draws. A fill
// gradient becomes a brush over the destination rectangle given at
// construction.
//
// Lifetime: the object refers to the style and the element; it lives on
// the stack of the painting code that installs it as the graphics'
// current style and uninstalls it before returning (element_paint_style::
// installed does both).
#pragma once

#include "engine/gool/gool_brush.h"
#include "engine/gool/gool_graphics.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

namespace html {

class element;
class style;
class view;

class element_paint_style final : public gool::paint_style {
 public:
  // `s` is the used style of `e` (either may be null for an element-less
  // drawing: lengths then evaluate without a font); `dst` the rectangle the
  // image is drawn into, which a fill gradient spans.
  element_paint_style(view* v, element* e, const style& s, const gool::geom::rect_t<int>& dst);

  gool::color_v stroke_color() const override;
  gool::color_v text_color() const override;
  tool::float_v stroke_width() const override { return _stroke_width; }
  gool::line_cap stroke_line_cap() const override { return _cap; }
  gool::line_join stroke_line_join() const override { return _join; }
  tool::slice<float> stroke_dash_array() const override { return tool::slice<float>(_dashes); }
  gool::color_v fill_color() const override;
  gool::brush* fill_brush() const override { return _fill.ptr(); }
  float stroke_miter_limit() const override { return _miter; }
  float stroke_dash_offset() const override { return _dash_offset; }

  // Installs a paint style as the graphics' current style for the scope
  // and puts the earlier one back at its end.
  class installed {
   public:
    installed(gool::graphics* gx, const gool::paint_style* ps) : _gx(gx), _was(gx->current_style) {
      gx->current_style = ps;
    }
    ~installed() { _gx->current_style = _was; }
    installed(const installed&) = delete;
    installed& operator=(const installed&) = delete;

   private:
    gool::graphics* _gx;
    const gool::paint_style* _was;
  };

 private:
  const style& _s;
  tool::float_v _stroke_width;
  gool::line_cap _cap = gool::CAP_BUTT;
  gool::line_join _join = gool::JOIN_MITER;
  tool::array<float> _dashes;
  float _miter = 4.0f;
  float _dash_offset = 0;
  tool::handle<gool::brush> _fill;
};

}  // namespace html

namespace html {
// Sets the graphics' stroke and fill for a vector image the element shows
// (its used style `s`, a drawing box of width x height, `solid` glyphs,
// opacity 0-255, the stroke width scaled by `scale`); the stroke width.
float apply_path_paint(gool::graphics* gx, view* v, element* e, const style& s, int width, int height, bool solid,
                       int opacity, float scale);
}  // namespace html
