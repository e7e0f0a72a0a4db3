// d2d::graphics: the Direct2D back end's gool::graphics, drawing on a
// Direct2D render target (platform/d2d). Every Direct2D surface derives from
// it: window graphics (d2d_window_graphics.h), the bitmap, raw-bits,
// device-context and surface graphics (d2d_bitmap_graphics.h) and the
// graphics over a host's render target (d2d_ext_graphics.h).
//
// The class keeps
//   - the render target (and its device-context view, asked for once);
//   - the drawing registers: global opacity, fill and stroke brushes, the
//     stroke fields and the stroke style built from them (made on the next
//     stroke after any stroke field but the width changed);
//   - a stack of saved registers, each with a drawing-state block holding
//     the target's transform, antialias modes and tags;
//   - a stack of pushed layers: axis-aligned clips (opacity 255, no filter),
//     opacity layers, geometric clip layers, mask layers and filtered
//     layers. A filtered layer switches the target to an off-screen device
//     context until its pop, which draws the content back (through the
//     filter chain when one was built, unfiltered otherwise);
//   - caches of gradient brushes (by value, at most 512 each: the 513th
//     entry empties the table) and of image brushes (a ring of 512).
//
// Layers are not part of a saved state: save and restore leave the layer
// stack alone; only the registers' `layers` counter travels with them.
// Layers and clips must be popped from the target they were pushed on, in
// reverse order: painting balances its pushes, and the owner of a graphics
// calls unwind before it ends drawing.
//
// Direct2D failures are reported (TOOL_REPORT "SUCCEEDED(hr)") and the
// operation goes on where it can: a setter keeps the previous brush, a
// failed stroke style draws with the default one, a failed layer is still
// pushed without a Direct2D layer object. Nothing here begins or ends
// drawing on the target but the filtered layers' off-screen contexts.
//
// Cost: a save makes one drawing-state block; registers are copied by
// value (the brushes' references, not the brushes). An engine bitmap is
// uploaded once per device (d2d_bitmap_link.h).
#pragma once

#include <cstdint>

#include "engine/d2d/d2d_bitmap_link.h"
#include "engine/gool/gool_application.h"
#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_brush.h"
#include "engine/gool/gool_graphics.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_com.h"
#include "engine/tool/tl_hash.h"
#include "platform/d2d/pl_d2d.h"
#include "platform/d2d/pl_d2d_effect.h"
#include "platform/d2d/pl_d2d_glyphs.h"

namespace d2d {

using gool::argb;
using gool::pointf;
using gool::pointi;
using gool::rectf;
using gool::recti;
using gool::sizef;
using gool::sizei;

// Gradient brushes compared by value (points, radii and stops; the brush
// transform is applied to the native brush found, so it is no part of the
// key). The tables keep a copy of each engine brush.
template <class B> struct gradient_key_traits {
  static uint32_t hash(const tool::handle<B>& b) { return b->hash(); }
  static bool equal(const tool::handle<B>& a, const tool::handle<B>& b) { return a->equal(*b); }
  static bool is_positional(const tool::handle<B>&) { return false; }
};

// The Direct2D back-end codes that graphics report: 2 software (WARP), 3
// hardware.
enum backend_code : int { BACKEND_NONE = 0, BACKEND_WARP = 2, BACKEND_HARDWARE = 3 };

class graphics : public gool::graphics, public com::base<graphics, com::list<IDWriteTextRenderer>> {
 public:
  // The drawing registers: the engine's four fields, then the Direct2D
  // state. Copying adds references to the COM members.
  struct registers_t : gool::graphics::state_registers {
    com::asset<ID2D1DrawingStateBlock> state_block;
    // Built from the stroke fields below on demand; emptied when the cap,
    // join, miter limit, dash style or dashes change (not the width).
    com::asset<ID2D1StrokeStyle> stroke_style;
    com::asset<ID2D1Brush> stroke_brush;
    float stroke_width = 0;
    com::asset<ID2D1Brush> fill_brush;
    D2D1_DASH_STYLE dash_style = D2D1_DASH_STYLE_SOLID;
    // Custom dash lengths in units of the stroke width.
    tool::array<float> dashes;
    float dash_offset = 0;
    D2D1_CAP_STYLE line_cap = D2D1_CAP_STYLE_FLAT;
    D2D1_LINE_JOIN line_join = D2D1_LINE_JOIN_MITER;
    float miter_limit = 0;
    bool has_fill() const { return bool(fill_brush); }
    bool has_stroke() const { return bool(stroke_brush) && stroke_width > 0; }
  };

  // One pushed layer or clip.
  struct layer_rec {
    // A filtered layer: the bitmap its content is drawn into, the last
    // effect of the chain built over it and the context current at the
    // push, restored at the pop.
    com::asset<ID2D1Image> image;
    com::asset<ID2D1Effect> effect;
    com::asset<ID2D1DeviceContext> saved_dc;
    // The Direct2D layer; empty for an axis-aligned clip.
    com::asset<ID2D1Layer> layer;
    // A filtered layer's area; its corner is where the content goes back.
    recti area;
    uint8_t opacity = 255;
  };

  explicit graphics(bool transparent_target);
  ~graphics() override;

  // --- the target ---------------------------------------------------------------------
  // `dc` when set, else `target`; null without a target.
  ID2D1RenderTarget* render_target() const;
  // The target's device-context view, asked for once; null when the target
  // has none (every device-context-only road is then off).
  ID2D1DeviceContext* device_context();
  // Installs a device context as the target (and its device-context view).
  void set_target(ID2D1DeviceContext* context);
  // Installs a render target, then asks for its device-context view.
  void set_render_target(ID2D1RenderTarget* target);
  // The device of the device context; null without one.
  com::asset<ID2D1Device> device();
  // The factory of the target, else the process's; null without both.
  com::asset<ID2D1Factory> factory();

  // --- fill and stroke ----------------------------------------------------------------
  void set_fill_color(argb c) override;
  void set_stroke_color(argb c) override;
  void set_fill_linear(const gool::linear_brush* b) override;
  void set_stroke_linear(const gool::linear_brush* b) override;
  void set_fill_radial(const gool::radial_brush* b) override;
  void set_stroke_radial(const gool::radial_brush* b) override;
  void set_fill_image(gool::image* img) override;
  argb fill_color() const override;
  argb stroke_color() const override;
  void set_stroke_width(float w) override;
  void set_line_cap(gool::line_cap cap) override;
  gool::line_cap get_line_cap() const override;
  void set_line_join(gool::line_join join, float miter_limit) override;
  gool::line_join get_line_join() const override;
  // Custom dashes, each divided by the stroke width when that is above 0;
  // an empty list is a solid line.
  void set_dash_pattern(tool::slice<float> dashes, float offset) override;
  void set_dash_style(int style) override;
  int get_dash_style() const override { return int(_registers.dash_style); }
  bool set_antialias(bool on) override;
  // 1 nearest neighbour, 2 high-quality cubic, anything else linear.
  void set_image_interpolation(int mode) override;
  int image_interpolation() const override;
  D2D1_INTERPOLATION_MODE interpolation_mode() const { return _image_interpolation; }

  // --- images ------------------------------------------------------------------------------
  uint8_t draw_image_blended(gool::image* img, const rectf& dst, const recti& src, uint8_t opacity) override;
  void draw_image_rect(gool::image* img, const recti& dst, const recti& src, pointi offset, sizei cell) override;
  image_drawer_fn image_drawer(gool::image* img) override;
  void fill_path_with_brush(gool::image* img, gool::path* p) override;

  // --- shapes ----------------------------------------------------------------------------
  tool::handle<gool::path> create_path() override;
  void draw_path(gool::path* p, bool stroke, bool fill) override;
  void draw_ellipse(pointf center, sizef radii, bool stroke, bool fill) override;
  void draw_rect(pointf origin, sizef size, bool stroke, bool fill) override;
  void draw_polygon(tool::slice<pointf> points, bool stroke, bool fill) override;
  void draw_line(float x1, float y1, float x2, float y2) override;
  void fill_rect(argb c, const recti& r) override;
  void fill_rounded_rect(argb c, const recti& r, sizei radii) override;
  void fill_path(argb c, gool::path* p) override;
  void stroke_path(gool::path* p, argb c, float width) override;
  void draw_solid_line(float x1, float y1, float x2, float y2, argb c) override;
  void draw_dashed_hline(const recti& box, argb c, int dash, int period, tool::int_v offset) override;
  void draw_dashed_vline(const recti& box, argb c, int dash, int period, tool::int_v offset) override;
  // Gradients only: other kinds draw nothing.
  void set_fill_brush(const gool::brush* b, const recti& r) override;

  // --- state, clips and layers -------------------------------------------------------
  state_registers& registers() override { return _registers; }
  registers_t& d2d_registers() { return _registers; }
  int save_state() override;
  bool restore_state() override;
  int saved_state_count() const override { return states_stack.size(); }
  // An axis-aligned clip (a layer record without a Direct2D layer).
  bool push_clip_rect(const recti& r) override;
  bool push_clip_path(gool::path* p) override;
  void pop_clip() override;
  void clip_to_rect(const rectf& r) override;
  void clip_to_path(gool::path* p) override;
  bool push_layer(const rectf& area, uint8_t opacity, const filter_fn& filter) override;
  bool push_clip_layer(gool::path* p, uint8_t opacity) override;
  bool push_mask_layer(gool::image* mask, bool mask_as_is, uint8_t opacity) override;
  bool pop_layer() override;
  int layer_depth() const override { return layers_stack.size(); }
  const tool::array<layer_rec>& layers() const { return layers_stack; }
  void clear_rect(const recti& r) override;
  void flush() override {}

  // --- transform -------------------------------------------------------------------------
  void translate(float x, float y) override;
  void scale(float x, float y, float cx = 0, float cy = 0) override;
  void rotate(float angle, float cx = 0, float cy = 0) override;
  void skew(float kx, float ky, float cx = 0, float cy = 0) override;
  void apply_transform(const gool::affine_mtx& m) override;
  void set_transform(const gool::affine_mtx& m) override;
  gool::affine_mtx get_transform() const override;
  pointi set_offset(pointi p) override;
  pointf map_point_from_device(pointf p) const override;
  // A link on the command list being drawn (a page of a print job,
  // platform::d2d_mark_link); other targets keep none.
  void mark_link(const gool::geom::rect_t<float>& area, tool::slice<char> url) override;
  // False only for a transform of determinant exactly 1 whose translation
  // lies within 0.01 of whole pixels.
  bool is_subpixel_transform() const override;

  // --- text antialiasing, tags, native objects --------------------------------------
  void use_cleartype_text() override;
  void use_grayscale_text() override;
  // 1 the render target, 2 the device context; null otherwise.
  void* native_interface(int kind) override;
  void set_tag(uint32_t tag) override;
  uint32_t tag() const override;

  gool::application* app() const override;

  // --- the text renderer face (d2d_graphics_text.h) --------------------------------------
  HRESULT IsPixelSnappingDisabled(void* context, BOOL* disabled) override;
  HRESULT GetCurrentTransform(void* context, DWRITE_MATRIX* transform) override;
  HRESULT GetPixelsPerDip(void* context, FLOAT* pixels_per_dip) override;
  HRESULT DrawGlyphRun(void* context, FLOAT x, FLOAT y, DWRITE_MEASURING_MODE mode, const DWRITE_GLYPH_RUN* run,
                       const DWRITE_GLYPH_RUN_DESCRIPTION* description, IUnknown* effect) override;
  HRESULT DrawUnderline(void* context, FLOAT x, FLOAT y, const DWRITE_UNDERLINE* underline, IUnknown* effect) override;
  HRESULT DrawStrikethrough(void* context, FLOAT x, FLOAT y, const DWRITE_STRIKETHROUGH* strikethrough,
                            IUnknown* effect) override;
  HRESULT DrawInlineObject(void* context, FLOAT x, FLOAT y, IDWriteInlineObject* object, BOOL sideways, BOOL rtl,
                           IUnknown* effect) override;
  // The device context's colour-glyph face; empty without one.
  com::asset<ID2D1DeviceContext4> device_context4();
  // Round caps, miter joins (limit 4), solid: the text shadows' outlines.
  // Made on first use; null when the factory refuses it.
  ID2D1StrokeStyle* round_style();
  // 2 software, 3 hardware; window graphics report their target's kind.
  virtual int backend_kind() const { return BACKEND_HARDWARE; }

  // --- helpers of the drawing code -----------------------------------------------------
  // The Direct2D copy of the engine bitmap on this graphics' device (or
  // render target), made or refreshed as needed; empty on failure.
  com::asset<ID2D1Bitmap> get_d2d_bitmap(gool::bitmap* b);
  // The registers' stroke style, built on demand; null after a failure.
  ID2D1StrokeStyle* current_stroke_style();
  // A custom-dash stroke style for dotted and dashed edges of thickness w:
  // dashes d long, one every p, moved by o.
  com::asset<ID2D1StrokeStyle>& make_dash_style(com::asset<ID2D1StrokeStyle>& out, int w, int d, int p, int o = 0);
  // A solid-colour brush of the colour; empty when none can be made.
  com::asset<ID2D1SolidColorBrush> solid_brush(argb c);
  // The cached Direct2D gradient brush of an engine gradient; empty on
  // failure.
  com::asset<ID2D1LinearGradientBrush> linear_brush(const gool::linear_brush& b);
  com::asset<ID2D1RadialGradientBrush> radial_brush(const gool::radial_brush& b);
  // A bitmap brush of the image's part, repeating in both directions
  // (cached in the image-brush ring); false without one.
  bool image_brush(gool::image* img, const recti& src, com::asset<ID2D1BitmapBrush>& out);
  // The registers' brush with the registers' opacity given to it.
  ID2D1Brush* current_fill_brush();
  ID2D1Brush* current_stroke_brush();
  // Empties the gradient tables and the image-brush ring.
  void clear_caches();

  int linear_cache_size() const { return linear_brushes.size(); }
  int radial_cache_size() const { return radial_brushes.size(); }
  static constexpr int gradient_cache_limit = 512;
  static constexpr int image_brush_ring = 512;

  pointi offset;

 protected:
  void release_resources() override;
  // Lets go of the target (a graphics whose drawing was handed back).
  void drop_target() {
    dc.reset();
    target.reset();
    dc_asked = true;
  }

  registers_t _registers;
  tool::array<registers_t> states_stack;
  tool::array<layer_rec> layers_stack;

 private:
  void dashed_line(const recti& box, argb c, int dash, int period, tool::int_v offset, bool horizontal);
  // What a counted or uncounted pop shares; `counted` asks for the counter
  // check of a layer pop.
  bool pop_record(bool counted);

  struct image_brush_entry {
    tool::handle<gool::image> image;
    uint32_t generation = 0;
    recti src;
    com::asset<ID2D1BitmapBrush> brush;
  };

  D2D1_INTERPOLATION_MODE _image_interpolation = D2D1_INTERPOLATION_MODE_LINEAR;
  tool::hash_table<tool::handle<gool::linear_brush>, com::asset<ID2D1LinearGradientBrush>,
                   gradient_key_traits<gool::linear_brush>>
      linear_brushes{32};
  tool::hash_table<tool::handle<gool::radial_brush>, com::asset<ID2D1RadialGradientBrush>,
                   gradient_key_traits<gool::radial_brush>>
      radial_brushes{32};
  tool::array<image_brush_entry> image_brushes;
  int image_brush_next = 0;
  com::asset<ID2D1StrokeStyle> round_stroke_style;
  com::asset<ID2D1StrokeStyle> solid_stroke_style;
  ID2D1StrokeStyle* solid_style();
  com::asset<ID2D1DeviceContext> dc;
  com::asset<ID2D1RenderTarget> target;
  bool dc_asked = false;
};

// The back end's conversions.
inline D2D1_COLOR_F to_color(argb c) { return D2D1_COLOR_F{c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f}; }
inline D2D1_RECT_F to_rect(const rectf& r) { return D2D1_RECT_F{r.p1.x, r.p1.y, r.p2.x, r.p2.y}; }
inline D2D1_RECT_F to_rect(const recti& r) {
  return D2D1_RECT_F{float(r.p1.x), float(r.p1.y), float(r.p2.x), float(r.p2.y)};
}
inline D2D1_POINT_2F to_point(pointf p) { return D2D1_POINT_2F{p.x, p.y}; }
inline D2D1_MATRIX_3X2_F to_matrix(const gool::affine_mtx& m) {
  D2D1_MATRIX_3X2_F r;
  r._11 = m.sx, r._12 = m.shy, r._21 = m.shx, r._22 = m.sy, r._31 = m.tx, r._32 = m.ty;
  return r;
}
inline gool::affine_mtx from_matrix(const D2D1_MATRIX_3X2_F& m) {
  return gool::affine_mtx(m._11, m._12, m._21, m._22, m._31, m._32);
}
// n = given x current: the given step applies to user coordinates first.
D2D1_MATRIX_3X2_F multiply(const D2D1_MATRIX_3X2_F& first, const D2D1_MATRIX_3X2_F& then);
// Whether the transform moves pixels off the pixel grid: any determinant
// other than exactly 1, or a translation more than 0.01 from whole pixels.
bool is_unaligned(const D2D1_MATRIX_3X2_F& m);
// The stroke style's dash lengths for a dashed edge of thickness w with
// dashes d long one every p: each dash one width shorter and each gap one
// width longer (the caps cover the difference), in units of w.
void dash_edge_lengths(int w, int d, int p, float out[2]);
// A failed Direct2D call is reported ("SUCCEEDED(hr)"): true for it.
bool failed(HRESULT hr);
// The properties of a render target over a DXGI surface: the surface's own
// format, premultiplied, 96 DPI, default type and usage.
D2D1_RENDER_TARGET_PROPERTIES surface_target_properties();
// The byte count of a w x h picture of 32-bit pixels in 64 bits; 0 for a
// negative side or past `max_picture_bytes`.
uint64_t picture_bytes(int64_t w, int64_t h);
constexpr uint64_t max_picture_bytes = uint64_t(1) << 31;

}  // namespace d2d
