// Graphics members that build the current path and paint or clip with it,
// and the rectangle members.
//
// Points of the current path are kept in the space of the transform that
// was current at beginPath: a point given later goes through the current
// transform and then the inverse of that one, and the path is painted
// under it again, so each point lands where the transform of its own time
// put it.
#include <cmath>

#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/graphics/xgraphics_members.h"
#include "engine/xdomjs/graphics/xgraphics_path.h"
#include "engine/xdomjs/values/xgeometry.h"

namespace dvjs {

namespace {

constexpr float two_pi = 6.2831855f;

// The current path ready to take points; null without a surface, and for a
// path begun under a singular transform.
gool::path* building_path(xcontext& c, xgraphics* g, gool::graphics*& gx) {
  gx = surface_of(c, g);
  if (!gx || g->path_singular) return nullptr;
  return g->current_path(c);
}

point_f point_or_origin(xcontext& c, int argc, JSValueConst* argv, int i) {
  return i < argc ? point_from_value(c, argv[i]) : point_f(0, 0);
}

// The path a paint member works on: a Path argument's own, else the
// current one (null when there is none).
gool::path* chosen_path(xgraphics* g, int argc, JSValueConst* argv, bool& own) {
  if (argc > 0)
    if (xpath* p = path_object_of(argv[0])) {
      own = false;
      return p->path;
    }
  own = true;
  return g->path_singular ? nullptr : g->path.ptr();
}

void apply_rule(gool::path* p, const tool::string& rule) {
  if (!p) return;
  if (rule == tool::string("nonzero"))
    p->set_even_odd(false);
  else if (rule == tool::string("evenodd"))
    p->set_even_odd(true);
}

// Paints the chosen path: the current one under the transform of its
// beginPath, a Path object's under the current transform.
void paint_path(xgraphics* g, gool::graphics* gx, gool::path* p, bool own, bool stroke, bool fill) {
  g->on_draw();
  if (!own) {
    gx->draw_path(p, stroke, fill);
    return;
  }
  const gool::affine_mtx was = gx->get_transform();
  gx->set_transform(g->path_transform);
  gx->draw_path(p, stroke, fill);
  gx->set_transform(was);
}

}  // namespace

float arc_sweep(float start, float end, bool anticlockwise) {
  float sweep = end - start;
  if (anticlockwise) {
    if (sweep > 0 && sweep < two_pi) sweep -= two_pi;
  } else if (!(sweep > 0)) {
    sweep += two_pi;
  }
  return sweep;
}

JSValue gx_begin_path(xcontext& c, xgraphics* g, int, JSValueConst*) {
  gool::graphics* gx = surface_of(c, g);
  if (!gx) return chained(c, g);
  g->path = nullptr;
  g->current_path(c);
  g->path_transform = gx->get_transform();
  const gool::affine_mtx& m = g->path_transform;
  const float det = m.sx * m.sy - m.shy * m.shx;
  // a transform that cannot be inverted leaves no space to map points into
  g->path_singular = !(det != 0) || !std::isfinite(1 / det);
  if (g->path_singular) {
    g->path_inverse = gool::affine_mtx();
    return chained(c, g);
  }
  const float k = 1 / det;
  g->path_inverse = gool::affine_mtx(m.sy * k, -m.shy * k, -m.shx * k, m.sx * k, -m.tx * m.sy * k + m.ty * m.shx * k,
                                     m.tx * m.shy * k - m.ty * m.sx * k);
  return chained(c, g);
}

JSValue gx_move_to(xcontext& c, xgraphics* g, int argc, JSValueConst* argv) {
  const point_f p = point_from_args(c, argv, argc);
  gool::graphics* gx;
  if (gool::path* path = building_path(c, g, gx)) path->move_to(g->to_path_space(gx, p));
  return chained(c, g);
}

JSValue gx_line_to(xcontext& c, xgraphics* g, int argc, JSValueConst* argv) {
  const point_f p = point_from_args(c, argv, argc);
  gool::graphics* gx;
  if (gool::path* path = building_path(c, g, gx)) path->line_to(g->to_path_space(gx, p));
  return chained(c, g);
}

JSValue gx_quadratic_to(xcontext& c, xgraphics* g, int argc, JSValueConst* argv) {
  point_f control, end;
  if (argc <= 2) {
    end = point_or_origin(c, argc, argv, 1);
    control = point_or_origin(c, argc, argv, 0);
  } else {
    end = number_point(c, argc, argv, 2);
    control = number_point(c, argc, argv, 0);
  }
  gool::graphics* gx;
  if (gool::path* path = building_path(c, g, gx))
    path->quadratic_to(g->to_path_space(gx, end), g->to_path_space(gx, control));
  return chained(c, g);
}

JSValue gx_bezier_to(xcontext& c, xgraphics* g, int argc, JSValueConst* argv) {
  point_f c1, c2, end;
  if (argc <= 3) {
    end = point_or_origin(c, argc, argv, 2);
    c2 = point_or_origin(c, argc, argv, 1);
    c1 = point_or_origin(c, argc, argv, 0);
  } else {
    end = number_point(c, argc, argv, 4);
    c2 = number_point(c, argc, argv, 2);
    c1 = number_point(c, argc, argv, 0);
  }
  gool::graphics* gx;
  if (gool::path* path = building_path(c, g, gx))
    path->cubic_to(g->to_path_space(gx, end), g->to_path_space(gx, c1), g->to_path_space(gx, c2));
  return chained(c, g);
}

JSValue gx_arc_to(xcontext& c, xgraphics* g, int argc, JSValueConst* argv) {
  point_f p1, p2;
  float radius;
  if (argc <= 3) {
    radius = float_arg(c, argc, argv, 2);
    p2 = point_or_origin(c, argc, argv, 1);
    p1 = point_or_origin(c, argc, argv, 0);
  } else {
    radius = float_arg(c, argc, argv, 4);
    p2 = number_point(c, argc, argv, 2);
    p1 = number_point(c, argc, argv, 0);
  }
  gool::graphics* gx;
  if (gool::path* path = building_path(c, g, gx))
    path->tangent_arc_to(g->to_path_space(gx, p1), g->to_path_space(gx, p2), radius);
  return chained(c, g);
}

JSValue gx_arc(xcontext& c, xgraphics* g, int argc, JSValueConst* argv) {
  const bool anticlockwise = argc > 5 && JS_ToBool(c, argv[5]) > 0;
  float n[5];
  for (int i = 4; i >= 0; --i) n[i] = float_arg(c, argc, argv, i);
  gool::graphics* gx;
  if (gool::path* path = building_path(c, g, gx))
    path->arc(g->to_path_space(gx, point_f(n[0], n[1])), size_f(n[2], n[2]), n[3],
              arc_sweep(n[3], n[4], anticlockwise));
  return chained(c, g);
}

// The anticlockwise ellipse takes the arc's rule, so both members draw the
// same curve for the same angles.
JSValue gx_ellipse(xcontext& c, xgraphics* g, int argc, JSValueConst* argv) {
  const bool anticlockwise = argc > 7 && JS_ToBool(c, argv[7]) > 0;
  float n[7];
  for (int i = 6; i >= 0; --i) n[i] = float_arg(c, argc, argv, i);
  const float sweep = anticlockwise ? arc_sweep(n[5], n[6], true) : n[6] - n[5];
  gool::graphics* gx;
  if (gool::path* path = building_path(c, g, gx))
    path->arc(g->to_path_space(gx, point_f(n[0], n[1])), size_f(n[2], n[3]), n[5], sweep);
  return chained(c, g);
}

JSValue gx_rect(xcontext& c, xgraphics* g, int argc, JSValueConst* argv) {
  float n[4];
  for (int i = 3; i >= 0; --i) n[i] = float_arg(c, argc, argv, i);
  gool::graphics* gx;
  if (gool::path* path = building_path(c, g, gx))
    path->add_rect(g->to_path_space(gx, point_f(n[0], n[1])), size_f(n[2], n[3]));
  return chained(c, g);
}

JSValue gx_close_path(xcontext& c, xgraphics* g, int, JSValueConst*) {
  if (g && g->path) g->path->close_figure();
  return chained(c, g);
}

JSValue gx_stroke(xcontext& c, xgraphics* g, int argc, JSValueConst* argv) {
  gool::graphics* gx = surface_of(c, g);
  if (!gx) return chained(c, g);
  bool own;
  if (gool::path* p = chosen_path(g, argc, argv, own)) paint_path(g, gx, p, own, true, false);
  return chained(c, g);
}

JSValue gx_fill(xcontext& c, xgraphics* g, int argc, JSValueConst* argv) {
  const bool with_path = argc > 0 && path_object_of(argv[0]);
  const int rule_at = with_path ? 1 : 0;
  const tool::string rule = rule_at < argc ? c.from_js<tool::string>(argv[rule_at]) : tool::string("undefined");
  gool::graphics* gx = surface_of(c, g);
  if (!gx) return chained(c, g);
  bool own;
  gool::path* p = chosen_path(g, argc, argv, own);
  apply_rule(p, rule);
  if (p) paint_path(g, gx, p, own, false, true);
  return chained(c, g);
}

JSValue gx_clip(xcontext& c, xgraphics* g, int argc, JSValueConst* argv) {
  const bool with_path = argc > 0 && path_object_of(argv[0]);
  tool::string rule;
  if (with_path && argc > 1)
    rule = c.from_js<tool::string>(argv[1]);
  else if (!with_path && argc > 0 && JS_IsString(argv[0]))
    rule = c.from_js<tool::string>(argv[0]);
  gool::graphics* gx = surface_of(c, g);
  if (!gx) return chained(c, g);
  bool own;
  gool::path* p = chosen_path(g, argc, argv, own);
  apply_rule(p, rule);
  if (!p) return chained(c, g);
  // the current path is clipped in the space its points were taken in
  const gool::affine_mtx was = gx->get_transform();
  if (own) gx->set_transform(g->path_transform);
  if (gx->push_clip_layer(p, 255)) ++gx->registers().layers;
  if (own) gx->set_transform(was);
  return chained(c, g);
}

namespace {

JSValue draw_rect_member(xcontext& c, xgraphics* g, int argc, JSValueConst* argv, bool stroke) {
  const rect_f r = argc ? rect_from_args(c, argv, argc) : rect_f();
  gool::graphics* gx = surface_of(c, g);
  if (!gx) return chained(c, g);
  g->on_draw();
  const float x1 = std::fmin(r.p1.x, r.p2.x), x2 = std::fmax(r.p1.x, r.p2.x);
  const float y1 = std::fmin(r.p1.y, r.p2.y), y2 = std::fmax(r.p1.y, r.p2.y);
  gx->draw_rect(gool::pointf(x1, y1), gool::sizef(x2 - x1, y2 - y1), stroke, !stroke);
  return chained(c, g);
}

// To the nearest whole number, halves away from zero; held within the
// range of a coordinate.
int whole(float v) {
  if (!(std::fabs(v) < 1e9f)) return std::isnan(v) ? 0 : (v > 0 ? 1000000000 : -1000000000);
  return int(std::lround(v));
}

}  // namespace

JSValue gx_fill_rect(xcontext& c, xgraphics* g, int argc, JSValueConst* argv) {
  return draw_rect_member(c, g, argc, argv, false);
}

JSValue gx_stroke_rect(xcontext& c, xgraphics* g, int argc, JSValueConst* argv) {
  return draw_rect_member(c, g, argc, argv, true);
}

JSValue gx_clear_rect(xcontext& c, xgraphics* g, int argc, JSValueConst* argv) {
  float n[4];
  for (int i = 3; i >= 0; --i) n[i] = float_arg(c, argc, argv, i);
  gool::graphics* gx = surface_of(c, g);
  if (!gx) return chained(c, g);
  const int x = whole(n[0]), y = whole(n[1]);
  const gool::recti r(x, y, x + whole(n[2]), y + whole(n[3]));
  g->on_clear(r);
  gx->clear_rect(r);
  return chained(c, g);
}

}  // namespace dvjs
