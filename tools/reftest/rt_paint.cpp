#include "tools/reftest/rt_paint.h"

#include <cairo.h>

#include <memory>

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/xdomjs/xdoc_context.h"
#include "engine/xgl/xgl_application.h"
#include "engine/xgl/xgl_canvas.h"
#include "engine/xgl/xgl_graphics.h"

namespace reftest {

namespace {

// A page as a reader sees it in a window whose scroll bars overlay: no
// room is taken for them. The page loads as a window loads it: its script
// elements run in document order once it is parsed, the tree's requests
// go through an update queue that is carried out before the picture, and
// the events an element's behaviors decline (the document's "load" among
// them) reach its script handlers.
struct page_view : html::headless_view {
  // A window's media: a page on a screen ("screen", "desktop" and the
  // engine's own variables), as a window evaluates them before it loads.
  explicit page_view(html::sizei size) : html::headless_view(size) { evaluate_media(); }
  bool shows_scrollbars() override { return false; }

  html::update_queue* get_update_queue() override { return &queue; }
  void add_to_update(html::element* e, html::update_kind kind) override { queue.add_to_update(this, e, kind); }
  void request_update(html::element* e, html::update_kind kind) override { queue.enqueue(this, e, kind); }
  void add_children_change(html::element* e) override { queue.add_children_change(this, e); }
  bool absorb_change(html::element* e, uint32_t mask) override { return queue.absorb_change(e, mask); }

  // A document that holds a script element gets its script context once
  // parsed, as it would have had it from the start in a window: nothing
  // runs in it before its script elements do. A page without one would
  // only pay for a context it never uses.
  void notify_document_ready(html::document* d, bool loaded) override {
    const tool::handle<html::document> keep(d);
    html::headless_view::notify_document_ready(d, loaded);
    if (!d->run_scripts || !html::find_first(this, d, tool::slice<char16_t>(u"script", 6), false, false)) return;
    if (dvjs::context* c = dvjs::create_context(this, d)) c->run_script_elements();
  }
  bool fire_script_event(html::element* e, html::event& evt) override { return e && to_scripts(e, evt); }
  bool element_on_behavior_event(html::element* e, html::event_behavior& evt) override {
    return to_scripts(e, evt) || html::headless_view::element_on_behavior_event(e, evt);
  }

  // The element's script handlers in the script context of its document.
  static bool to_scripts(html::element* e, html::event& evt) {
    html::document* d = e->get_document();
    if (!d || d->script_context.is_empty()) return false;
    dvjs::context* c = dvjs::context_of(d);
    if (!c->has_engine_context()) return false;
    const tool::handle<html::element> hold(e);
    evt.current_target = e;
    return e->dispatch_to_scripts(*c, evt);
  }

  // Lets the page's loads, posted events, timers and animation frames run
  // on the view's clock, a step at a time, until nothing is left to do or
  // settle_ms of the page's time have passed.
  void settle() {
    for (int i = 0; i < 20; ++i) pump();
    for (uint64_t t = 0; t < settle_ms; t += settle_step_ms) {
      if (pump() == 0 && timers.size() == 0) break;
      clock->advance(settle_step_ms);
    }
    pump();
  }

  // A file read from the folder, through the rewrite when there is one.
  bool serve(html::request* rq) override {
    if (!html::headless_view::serve(rq) || !rewrite) return rq->status == 200;
    const std::string url(rq->url.c_str());
    const std::string text(reinterpret_cast<const char*>(rq->data.head()), size_t(rq->data.size()));
    const std::string out = rewrite(url, text);
    if (out != text) {
      rq->data.clear();
      rq->data.push(reinterpret_cast<const unsigned char*>(out.data()), int(out.size()));
    }
    return true;
  }

  html::update_queue queue;
  file_rewrite rewrite;
};

}  // namespace

void start_engine() {
  html::names_and_styles_init(true);
  html::stock_style_bag();
  xgl::app_instance();
}

bool paint_page(const std::string& root, const std::string& page, picture* out, std::string* error, int width,
                int height, const std::function<void(html::headless_view*, html::document*)>& laid_out,
                const file_rewrite& rewrite) {
  tool::handle<page_view> v = new page_view(html::sizei(width, height));
  v->rewrite = rewrite;
  v->set_app(xgl::app_instance());
  v->fixture_folder = tool::ustring(tool::string(root.c_str()));
  if (!v->load_file(tool::string(page.c_str())) || !v->doc()) {
    *error = "cannot read " + page;
    v->set_doc(nullptr);
    v->destroy_window();
    return false;
  }
  html::document* doc = v->doc();
  // Style sheets and pictures arrive through the pump, then the page's
  // load and what its scripts set going.
  v->settle();
  // What the scripts changed is carried out, then the page is laid out
  // whole at the picture's size.
  v->queue.flush(v);
  doc->ensure_subtree_styles(v);
  doc->set_height(v, doc->set_width(v, width));
  if (laid_out) laid_out(v, doc);

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  {
    std::unique_ptr<xgl::canvas> canvas(new xgl::canvas(surface));
    tool::handle<xgl::graphics> gfx(new xgl::graphics(false, canvas.get()));
    gfx->set_box(gool::recti(0, 0, width, height));
    gfx->fill_rect(gool::argb(255, 255, 255, 255), gool::recti(0, 0, width, height));
    v->graphics = gfx;
    v->invalidate(html::recti(0, 0, width, height));
    v->paint(nullptr, true);
    canvas->flush();
    v->graphics = nullptr;
  }
  *out = from_surface(surface);
  cairo_surface_destroy(surface);
  v->kill_all_element_timers();
  if (html::document* d = v->doc()) d->script_context.release();
  v->set_doc(nullptr);
  v->destroy_window();
  return true;
}

}  // namespace reftest
