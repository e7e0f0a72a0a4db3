// The view's painting: one frame of the document and of the elements lifted
// above it into the window's graphics, and the two operations painting
// relies on (laying the document out to the window, reporting a lost
// graphics), and the two through which text is painted.
#include "engine/gool/gool_graphics.h"
#include "engine/html/css/html_css_values.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_selection_ctx.h"
#include "engine/html/layout/html_layout_pass.h"
#include "engine/html/layout/html_list_marker.h"
#include "engine/html/layout/text/html_text_dormancy.h"
#include "engine/html/style/html_gradient.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_application.h"
#include "engine/html/view/html_view.h"
#include "engine/html/view/html_view_callback.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

// Puts the graphics' resolution provider back when the paint ends.
class provider_scope {
 public:
  provider_scope(gool::graphics* g, gool::resolution_provider* rp) : g(g), was(g->given_resolution_provider()) {
    g->set_resolution_provider(rp);
  }
  ~provider_scope() { g->set_resolution_provider(was); }
  provider_scope(const provider_scope&) = delete;
  provider_scope& operator=(const provider_scope&) = delete;

 private:
  gool::graphics* g;
  gool::resolution_provider* was;
};

// The canvas under a document: the colour of the root's background fills
// the whole view, margins and the room below a short page included, as
// browsers spread it. The root's own background is the theme's document
// colour unless the page gives it another; while it is that colour (or the
// page leaves the root without one: no colour, or a transparent one) and the
// body has a background, the body's whole background takes the canvas and
// the root leaves its own unpainted (html::root_background_gives_way): its
// colour fills the view, and its image and gradient are placed against the
// root's box, as the root's own would be, while the body draws none of it
// in its own box.
void paint_canvas(view* v, gool::graphics* gx, document* d) {
  element* body = nullptr;
  const style* source = &used_style_of(v, d);
  const recti client(gool::geom::point_t<int>(0, 0), v->get_client_size());
  const bool laid_out = d->ldata && d->ldata.ptr() != element::null_layout_data();
  const bool from_body = root_background_gives_way(v, d, &body);
  if (from_body) {
    source = &used_style_of(v, body);
  } else if (laid_out) {
    // A root whose box covers the view paints the canvas itself.
    const recti box = d->ldata->border_box_at(d->view_position(v));
    if (box.p1.x <= 0 && box.p1.y <= 0 && box.p2.x >= client.p2.x && box.p2.y >= client.p2.y) return;
  }
  const gool::color_v& c = source->background_color;
  if (c.is_defined() && !c.is_transparent()) gx->fill_rect(c.to_argb(), client);
  if (from_body && laid_out) source->paint_background_rect(v, gx, d->ldata->border_box_at(d->view_position(v)), body);
}

}  // namespace

bool root_background_gives_way(view* v, document* d, element** body_out) {
  element* body = nullptr;
  for (const tool::handle<node>& n : d->children)
    if (n->is_element() && static_cast<element*>(n.ptr())->is_body()) {
      body = static_cast<element*>(n.ptr());
      break;
    }
  if (!body || !body->ldata || !used_style_of(v, body).has_background()) return false;
  const style& root = used_style_of(v, d);
  if (style_field::is_set(root.background.image) || (root.background_gradient && root.background_gradient->type() != 0))
    return false;
  // A root that paints nothing (no colour, or a transparent one) gives the
  // canvas to the body as well: the page left the root without a
  // background of its own.
  const gool::color_v own = root.background_color;
  if (own.is_defined() && !own.is_transparent()) {
    tool::value theme;
    if (!root.variables.find(gool::symbol("document"), theme)) return false;
    const gool::color_v given = color_from_value(theme);
    if (!given.is_defined() || own.to_argb() != given.to_argb()) return false;
  }
  if (body_out) *body_out = body;
  return true;
}

void view::paint(element* root, bool with_airborns) {
  update_visibility(tool::int_v(1));
  invalid_area = recti();
  tool::handle<document> d = doc();
  tool::handle<gool::graphics> gx = get_graphics();
  if (!d || !gx) return;
  gx->document = d.ptr();
  provider_scope provider(gx, this);
  flush_updates();
  layout_document();
  // The flush and the layout leave the document laid out; a document that is
  // not is reported and painted as it is.
  if (!d->has_valid_layout()) TOOL_REPORT("PANIC: view::paint INVALID LAYOUT!");
  tool::handle<element> top = root ? root : d.ptr();
  element* const outer_root = paint_root;
  if (!outer_root) paint_abandoned = false;
  paint_root = top;
  {
    // Drawing changes no list: its items may number on from each other.
    const list_numbering_pass numbering;
    if (top == d) paint_canvas(this, gx, d);
    top->draw(this, gx, top->view_position(this), DRAW_APART);
  }
  paint_root = outer_root;
  // What the frame no longer shows of edited content lets its shaped
  // text go (html_text_dormancy.h).
  if (!outer_root) dormancy::sweep_if_shaped(this);
  if (!with_airborns || paint_abandoned) return;
  // The list may change while elements draw: the length is read afresh at
  // every step, and an entry that left the view is dropped in place.
  for (int i = 0; i < airborn_elements.size();) {
    tool::handle<element> e = airborn_elements[i];
    if (!e || e->get_view() != this) {
      airborn_elements.remove(i);
      continue;
    }
    tool::handle<airborn_ctx> ctx = e->airborn();
    if (!ctx || ctx->kind != AIRBORN_IN_VIEW) {
      ++i;
      continue;
    }
    if (ctx->dim_x.is_defined()) {
      const sizei now = e->dim();
      if (ctx->dim_x.val() != now.x || !ctx->dim_y.is_defined() || ctx->dim_y.val() != now.y) {
        const layout_pass pass(this);
        e->layout_width(this, ctx->dim_x.val());
        e->layout_height(this, ctx->dim_y.is_defined() ? ctx->dim_y.val() : now.y);
      }
    }
    e->draw(this, gx, airborn_position(e, tool::int_v(i)), DRAW_APART);
    ++i;
  }
}

void view::layout_document() {
  if (document* d = doc()) d->layout_in_view(this, get_client_size());
}

void view::draw_glyph_run(gool::graphics* gx, tflow::text_flow& flow, const gool::tflow::glyph_run& run,
                          gool::geom::point_t<float> origin, gool::argb color, style* st) {
  if (auto* a = dynamic_cast<application*>(get_app())) a->draw_glyph_run(this, gx, flow, run, origin, color, st);
}

void view::fill_text_background(gool::graphics* gx, element* e, uint32_t pos, const gool::geom::rect_t<float>& r,
                                gool::argb color) {
  if (!gx) return;
  gx->fill_rect(color, gool::geom::rect_t<int>(int(r.p1.x), int(r.p1.y), int(r.p2.x), int(r.p2.y)));
}

void view::fill_run_background(gool::graphics* gx, tflow::text_flow& flow, const gool::tflow::glyph_run& run,
                               const gool::geom::rect_t<int>& r, gool::argb color) {
  if (gx) gx->fill_rect(color, r);
}

selection_ctx* view::current_selection() {
  selection_ctx* s = selection.ptr();
  if (!s) return nullptr;
  if (s->owned && !s->owner.ptr()) return nullptr;
  return s;
}

void view::on_graphics_failure() {
  if (callback) {
    callback->on_graphics_failure();
    return;
  }
  if (view* p = get_parent()) p->on_graphics_failure();
}

gool::geom::point_t<int> view::airborn_position(element* e, tool::int_v index) {
  int idx = index.is_defined() ? index.val() : -1;
  if (!index.is_defined())
    for (int i = 0; i < airborn_elements.size(); ++i)
      if (airborn_elements[i].ptr() == e) {
        idx = i;
        break;
      }
  if (!TOOL_ASSERT(idx >= 0) || idx >= airborn_elements.size()) return gool::geom::point_t<int>();
  element* at = airborn_elements[idx];
  if (const airborn_ctx* ctx = at->airborn()) {
    if (ctx->kind == AIRBORN_SCREEN) return ctx->pos - get_client_position();
    return ctx->pos;
  }
  return at->view_position(this);
}

}  // namespace html
