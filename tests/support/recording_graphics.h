// Test support: a graphics and a path that record what is asked of them.
//
// recording_graphics keeps every call of a primitive as one line of text
// ("fill_color 255,0,0,255", "draw_path stroke fill [M 0,0 L 1,1]") and
// keeps the transform and the state stack (with the state registers) as a
// back end would, so a test can check both the calls and where things would
// land. The composed operations of gool::graphics are not overridden: they
// run as every back end inherits them and show up as the primitives they
// call. Under a transform with a scale or a fractional move it answers
// is_subpixel_transform as the back ends do.
//
// recording_path keeps its figure as text and its bounds (of the points it
// was given, control points included), and its current point; relative
// points are logged made absolute. Its endpoint arc records the call, as a
// back end's native arc would take it; the composed version is reached
// with a qualified call (p.gool::path::arc_to(...)).
// test_application hands out both, and test_style is a paint_style with
// fields a test sets.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/gool/gool_application.h"
#include "engine/gool/gool_brush.h"
#include "engine/gool/gool_graphics.h"
#include "engine/gool/gool_image.h"

namespace dravin_test {

inline std::string fmt_float(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", double(v));
  return b;
}
inline std::string fmt_point(gool::pointf p) { return fmt_float(p.x) + "," + fmt_float(p.y); }

class recording_path : public gool::path {
 public:
  void reset() override {
    ops.clear();
    _bounds = gool::rectf();
    _any = false;
    _cur = gool::pointf();
  }
  void begin_figure(gool::pointf p, bool filled) override {
    ops.push_back(std::string("F ") + fmt_point(p) + (filled ? " filled" : ""));
    add(p);
  }
  void move_to(gool::pointf p, bool rel) override {
    p = abs(p, rel);
    ops.push_back("M " + fmt_point(p));
    add(p);
  }
  void line_to(gool::pointf p, bool rel) override {
    p = abs(p, rel);
    ops.push_back("L " + fmt_point(p));
    add(p);
  }
  void quadratic_to(gool::pointf end, gool::pointf c, bool rel) override {
    c = abs(c, rel);
    end = abs(end, rel);
    ops.push_back("Q " + fmt_point(c) + " " + fmt_point(end));
    add(c);
    add(end);
  }
  void cubic_to(gool::pointf end, gool::pointf c1, gool::pointf c2, bool rel) override {
    c1 = abs(c1, rel);
    c2 = abs(c2, rel);
    end = abs(end, rel);
    ops.push_back("C " + fmt_point(c1) + " " + fmt_point(c2) + " " + fmt_point(end));
    add(c1);
    add(c2);
    add(end);
  }
  void arc_to(gool::pointf end, gool::sizef r, float rot, bool large, bool sweep, bool rel) override {
    end = abs(end, rel);
    ops.push_back("A " + fmt_float(r.x) + "," + fmt_float(r.y) + " " + fmt_float(rot) + " " + (large ? "1" : "0") +
                  (sweep ? "1" : "0") + " " + fmt_point(end));
    add(end);
  }
  // "R center radii start sweep"; the current point moves to the arc's end.
  void add_arc(gool::pointf c, gool::sizef r, float start, float sweep) override {
    ops.push_back("R " + fmt_point(c) + " " + fmt_float(r.x) + "," + fmt_float(r.y) + " " + fmt_float(start) + " " +
                  fmt_float(sweep));
    add(gool::pointf(c.x + std::cos(start) * r.x, c.y + std::sin(start) * r.y));
    add(gool::pointf(c.x + std::cos(start + sweep) * r.x, c.y + std::sin(start + sweep) * r.y));
  }
  void add_rounded_rect(gool::pointf o, gool::sizef s, const gool::sizef r[4]) override {
    std::string t = "RR " + fmt_point(o) + " " + fmt_float(s.x) + "," + fmt_float(s.y);
    for (int i = 0; i < 4; ++i) t += " " + fmt_float(r[i].x) + "," + fmt_float(r[i].y);
    ops.push_back(t);
    add(o);
    add(gool::pointf(o.x + s.x, o.y + s.y));
    _cur = o;
  }
  void close_figure() override { ops.push_back("Z"); }
  gool::pointf last_point() const override { return _cur; }
  void set_even_odd(bool even_odd) override { this->even_odd = even_odd; }
  void add_polygon(tool::slice<gool::pointf> pts, bool even_odd) override {
    std::string s = "P";
    for (uint32_t i = 0; i < pts.length; ++i) {
      s += " " + fmt_point(pts.start[i]);
      add(pts.start[i]);
    }
    ops.push_back(s);
  }
  gool::rectf bounds() const override { return _bounds; }
  bool is_empty() const override { return ops.empty(); }

  // The figure as one line: "M 0,0 L 10,0 Z".
  std::string text() const {
    std::string s;
    for (const std::string& o : ops) s += (s.empty() ? "" : " ") + o;
    return s;
  }

  std::vector<std::string> ops;
  int serial = 0;
  bool even_odd = false;

 private:
  gool::pointf abs(gool::pointf p, bool rel) const { return rel ? gool::pointf(p.x + _cur.x, p.y + _cur.y) : p; }
  void add(gool::pointf p) {
    _cur = p;
    if (!_any) {
      _bounds = gool::rectf(p.x, p.y, p.x, p.y);
      _any = true;
      return;
    }
    if (p.x < _bounds.p1.x) _bounds.p1.x = p.x;
    if (p.y < _bounds.p1.y) _bounds.p1.y = p.y;
    if (p.x > _bounds.p2.x) _bounds.p2.x = p.x;
    if (p.y > _bounds.p2.y) _bounds.p2.y = p.y;
  }
  gool::rectf _bounds;
  gool::pointf _cur;
  bool _any = false;
};

class recording_graphics : public gool::graphics {
 public:
  // `transparent`: a target without an opaque background (sub-pixel text
  // is then off unless switched on).
  explicit recording_graphics(gool::application* a = nullptr, bool transparent = false)
      : gool::graphics(transparent), _app(a) {}

  void set_fill_color(gool::argb c) override { log("fill_color " + argb_text(c)); }
  void set_stroke_color(gool::argb c) override { log("stroke_color " + argb_text(c)); }
  void set_fill_linear(const gool::linear_brush* b) override { log("fill_linear"); }
  void set_stroke_linear(const gool::linear_brush* b) override { log("stroke_linear"); }
  void set_fill_radial(const gool::radial_brush* b) override { log("fill_radial"); }
  void set_stroke_radial(const gool::radial_brush* b) override { log("stroke_radial"); }
  void set_fill_image(gool::image* img) override { log("fill_image"); }
  void set_stroke_width(float w) override { log("stroke_width " + fmt_float(w)); }
  void set_line_cap(gool::line_cap c) override { log("line_cap " + std::to_string(int(c))); }
  void set_line_join(gool::line_join j, float m) override {
    log("line_join " + std::to_string(int(j)) + " " + fmt_float(m));
  }
  void set_dash_pattern(tool::slice<float> d, float off) override {
    std::string entries;
    for (float x : d) entries += (entries.empty() ? "" : ",") + fmt_float(x);
    log("dash " + std::to_string(d.length) + (d.length ? " " + entries + " @" + fmt_float(off) : ""));
  }

  uint8_t draw_image_blended(gool::image* img, const gool::rectf& dst, const gool::recti& src,
                             uint8_t opacity) override {
    log("draw_image " + fmt_point(dst.p1) + " " + fmt_point(dst.p2) + " src " + std::to_string(src.p1.x) + "," +
        std::to_string(src.p1.y) + "," + std::to_string(src.p2.x) + "," + std::to_string(src.p2.y) + " " +
        std::to_string(opacity));
    return 1;
  }

  tool::handle<gool::path> create_path() override {
    recording_path* p = new recording_path();
    p->serial = ++_paths;
    return p;
  }
  void draw_path(gool::path* p, bool stroke, bool fill) override {
    auto* rp = static_cast<recording_path*>(p);
    last_path = rp->text();
    log(std::string("draw_path") + (stroke ? " stroke" : "") + (fill ? " fill" : "") + " [" + last_path + "]");
  }
  void draw_ellipse(gool::pointf c, gool::sizef r, bool stroke, bool fill) override {
    log("draw_ellipse " + fmt_point(c) + " " + fmt_float(r.x) + "," + fmt_float(r.y) + (stroke ? " stroke" : "") +
        (fill ? " fill" : ""));
  }
  void draw_rect(gool::pointf o, gool::sizef s, bool stroke, bool fill) override {
    log("draw_rect " + fmt_point(o) + " " + fmt_float(s.x) + "," + fmt_float(s.y) + (stroke ? " stroke" : "") +
        (fill ? " fill" : ""));
  }
  void draw_polygon(tool::slice<gool::pointf> pts, bool stroke, bool fill) override {
    std::string s = "draw_polygon";
    for (uint32_t i = 0; i < pts.length; ++i) s += " " + fmt_point(pts.start[i]);
    log(s + (stroke ? " stroke" : "") + (fill ? " fill" : ""));
    last_polygon.assign(pts.start, pts.start + pts.length);
  }
  void draw_line(float x1, float y1, float x2, float y2) override {
    log("draw_line " + fmt_point(gool::pointf(x1, y1)) + " " + fmt_point(gool::pointf(x2, y2)));
  }
  void fill_rect(gool::argb c, const gool::recti& r) override { log("fill_rect " + argb_text(c) + " " + rect_text(r)); }
  // The fixed-colour path calls and the dashed border lines; a path of this
  // graphics is logged with its figure, "eo" marking even-odd filling.
  void fill_path(gool::argb c, gool::path* p) override { log("fill_path " + argb_text(c) + " " + path_text(p)); }
  void stroke_path(gool::path* p, gool::argb c, float w) override {
    log("stroke_path " + argb_text(c) + " " + fmt_float(w) + " " + path_text(p));
  }
  void draw_dashed_hline(const gool::recti& box, gool::argb c, int dash, int period, tool::int_v offset) override {
    log("dashed_hline " + argb_text(c) + " " + rect_text(box) + " " + std::to_string(dash) + "/" +
        std::to_string(period));
  }
  void draw_dashed_vline(const gool::recti& box, gool::argb c, int dash, int period, tool::int_v offset) override {
    log("dashed_vline " + argb_text(c) + " " + rect_text(box) + " " + std::to_string(dash) + "/" +
        std::to_string(period));
  }
  // "fill_brush linear x1,y1 x2,y2 rect" or "fill_brush radial cx,cy
  // rx,ry rect", the last brush kept in `last_brush`.
  void set_fill_brush(const gool::brush* b, const gool::recti& r) override {
    std::string t = "fill_brush";
    if (b && b->type() == gool::brush::LINEAR) {
      auto* l = static_cast<const gool::linear_brush*>(b);
      t += " linear " + fmt_point(l->start) + " " + fmt_point(l->end);
    } else if (b && b->type() == gool::brush::RADIAL) {
      auto* rb = static_cast<const gool::radial_brush*>(b);
      t += " radial " + fmt_point(rb->center) + " " + fmt_float(rb->radii.x) + "," + fmt_float(rb->radii.y);
    }
    log(t + " " + rect_text(r));
    last_brush = const_cast<gool::brush*>(b);
  }
  tool::handle<gool::brush> last_brush;
  state_registers& registers() override { return _registers; }
  bool is_subpixel_transform() const override {
    auto whole = [](float v) { return std::fabs(v - std::round(v)) <= 0.01f; };
    return !(_mtx.sx == 1 && _mtx.sy == 1 && _mtx.shx == 0 && _mtx.shy == 0 && whole(_mtx.tx) && whole(_mtx.ty));
  }

  void translate(float x, float y) override {
    _mtx.premultiply(gool::affine_mtx::translation(x, y));
    log("translate " + fmt_float(x) + "," + fmt_float(y));
  }
  void scale(float x, float y, float cx, float cy) override {
    _mtx.premultiply(gool::affine_mtx::scaling(x, y));
    log("scale " + fmt_float(x) + "," + fmt_float(y));
  }
  void apply_transform(const gool::affine_mtx& m) override {
    _mtx.premultiply(m);
    log("transform");
  }
  void set_transform(const gool::affine_mtx& m) override {
    _mtx = m;
    log("set_transform");
  }
  gool::affine_mtx get_transform() const override { return _mtx; }

  int save_state() override {
    const int depth = int(_states.size());
    _states.push_back(_mtx);
    _saved_registers.push_back(_registers);
    log("save");
    return depth;
  }
  bool restore_state() override {
    log("restore");
    if (_states.empty()) return false;
    _mtx = _states.back();
    _states.pop_back();
    _registers = _saved_registers.back();
    _saved_registers.pop_back();
    return true;
  }
  int saved_state_count() const override { return int(_states.size()); }
  bool push_clip_rect(const gool::recti& clip) override {
    log("push_layer " + rect_text(clip));
    return true;
  }
  void pop_clip() override { log("pop_layer"); }
  bool push_clip_path(gool::path* p) override {
    log("push_clip_path " + path_text(p));
    return true;
  }
  // Layers: "open_layer x1,y1,x2,y2 opacity [filter]", "open_clip_layer
  // [figure]" and "close_layer"; with `refuse_layers` every push is
  // refused (and logged with " refused").
  bool push_layer(const gool::rectf& area, uint8_t opacity, const filter_fn& filter) override {
    log("open_layer " + fmt_point(area.p1) + "," + fmt_point(area.p2) + " " + std::to_string(opacity) +
        (filter ? " filter" : "") + (refuse_layers ? " refused" : ""));
    if (refuse_layers) return false;
    layer_filters.push_back(filter);
    ++_layers;
    return true;
  }
  bool push_clip_layer(gool::path* p, uint8_t opacity) override {
    log("open_clip_layer [" + static_cast<recording_path*>(p)->text() + "]" + (refuse_layers ? " refused" : ""));
    if (refuse_layers) return false;
    layer_filters.push_back(filter_fn());
    ++_layers;
    return true;
  }
  bool pop_layer() override {
    if (_layers == 0) return false;
    log("close_layer");
    --_layers;
    layer_filters.pop_back();
    return true;
  }
  int layer_depth() const override { return _layers; }
  bool refuse_layers = false;
  // The content filters of the open layers, innermost last.
  std::vector<filter_fn> layer_filters;
  gool::application* app() const override { return _app; }

  // The lines that start with the prefix.
  std::vector<std::string> calls(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : log_lines)
      if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
    return out;
  }
  size_t depth() const { return _states.size(); }
  // A line logged by a caller drawing through the graphics (the test
  // view's glyph runs), in order with the primitives.
  void note(const std::string& s) { log(s); }

  std::vector<std::string> log_lines;
  // The transform in force when each path was drawn.
  std::vector<gool::affine_mtx> path_transforms;
  std::string last_path;
  std::vector<gool::pointf> last_polygon;

  static std::string rect_text(const gool::recti& r) {
    return std::to_string(r.p1.x) + "," + std::to_string(r.p1.y) + "," + std::to_string(r.p2.x) + "," +
           std::to_string(r.p2.y);
  }

  static std::string argb_text(gool::argb c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
  }

 private:
  static std::string path_text(gool::path* p) {
    auto* rp = static_cast<recording_path*>(p);
    return std::string(rp->even_odd ? "eo" : "") + "[" + rp->text() + "]";
  }
  void log(const std::string& s) {
    if (s.compare(0, 9, "draw_path") == 0) path_transforms.push_back(_mtx);
    log_lines.push_back(s);
  }

  gool::application* _app;
  gool::affine_mtx _mtx;
  std::vector<gool::affine_mtx> _states;
  state_registers _registers;
  std::vector<state_registers> _saved_registers;
  int _paths = 0;
  int _layers = 0;
};

// An application whose back end is the recording graphics.
class test_application : public gool::application {
 public:
  tool::handle<gool::path> create_path() override {
    ++paths_made;
    return new recording_path();
  }
  int paths_made = 0;
};

// A computed style with the fields a test sets.
class test_style : public gool::paint_style {
 public:
  gool::color_v stroke_color() const override { return stroke; }
  gool::color_v text_color() const override { return text; }
  tool::float_v stroke_width() const override { return width; }
  gool::line_cap stroke_line_cap() const override { return gool::CAP_BUTT; }
  gool::line_join stroke_line_join() const override { return gool::JOIN_MITER; }
  tool::slice<float> stroke_dash_array() const override { return tool::slice<float>(); }
  gool::color_v fill_color() const override { return fill; }
  gool::brush* fill_brush() const override { return brush; }

  gool::color_v stroke;
  gool::color_v text = gool::color_v(gool::argb(0, 0, 255, 255));
  tool::float_v width;
  gool::color_v fill;
  gool::brush* brush = nullptr;
};

}  // namespace dravin_test
