// Test support: a page loaded into a headless view that carries out the
// tree's requests as a window does, through a real update queue, and
// paints on the vector back end. The page loads as a window loads it: its
// script context is made when the document is, and its script elements
// run once it is parsed, inside the batch of edits that loading holds on
// the document. What a start-up script or a later change asks for is what
// the next paint lays out and draws, and the focus moves as a window moves
// it. The test view's records of updates, restyles, refreshes, scroll and
// focus requests stay empty; the behaviors of the
// document layer are registered for the page's life.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "engine/html/view/html_update_queue.h"
#include "engine/xdomjs/xdoc_context.h"
#include "engine/xdomjs/xmodules.h"
#include "engine/xgl/xgl_application.h"
#include "tests/support/control_page.h"
#include "tests/support/test_view.h"
#include "tests/support/view_painting.h"

namespace dravin_test {

class queued_view : public test_view {
 public:
  html::update_queue* get_update_queue() override { return &queue; }
  void add_to_update(html::element* e, html::update_kind kind) override { queue.add_to_update(this, e, kind); }
  void request_update(html::element* e, html::update_kind kind) override { queue.enqueue(this, e, kind); }
  void add_children_change(html::element* e) override { queue.add_children_change(this, e); }
  bool absorb_change(html::element* e, uint32_t mask) override { return queue.absorb_change(e, mask); }
  void note_children_changed(html::element* e, uint32_t mask) override { html::view::note_children_changed(e, mask); }
  void refresh(html::element* e, bool deep) override { html::view::refresh(e, deep); }
  using html::headless_view::refresh;
  bool restyle_now(html::element* e) override { return html::view::restyle_now(e); }
  html::element* get_focus_element() override { return html::view::get_focus_element(); }
  bool set_focus_element(html::element* e, uint32_t cause, bool forced) override {
    return html::view::set_focus_element(e, cause, forced);
  }
  bool move_focus_to(html::element* e, uint32_t cause, bool forced) override {
    return html::view::move_focus_to(e, cause, forced);
  }
  void request_scroll_into_view(html::element* e, bool to_top, uint32_t options) override {
    html::view::request_scroll_into_view(e, to_top, options);
  }
  void notify_document_created(html::document* d) override {
    dvjs::create_context(this, d);
    test_view::notify_document_created(d);
  }
  void notify_document_ready(html::document* d, bool loaded) override {
    test_view::notify_document_ready(d, loaded);
    if (dvjs::context* c = dvjs::context_of(d)) c->run_script_elements();
  }

  html::update_queue queue;
};

// A page of W x H on a queued view, loaded and painted once; `resources`
// maps URLs to the bytes their loads deliver (test_view::resources).
template <int W, int H> struct queued_page {
  explicit queued_page(const std::string& markup, const char* url = "file:///app/index.htm",
                       const std::map<std::string, std::string>& resources = {})
      : v(new queued_view()) {
    for (const auto& r : resources) v->resources[r.first] = r.second;
    v->media[tool::ustring(u"screen")] = tool::value(true);
    v->set_app(xgl::app_instance());
    v->set_client_size(html::sizei(W, H));
    v->load_document_bytes(
        tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(markup.data()), uint32_t(markup.size())),
        tool::string(url));
    paint();
  }
  ~queued_page() {
    v->pump();
    v->kill_all_element_timers();
    if (html::document* d = v->doc()) d->script_context.release();
    v->set_doc(nullptr);
  }
  queued_page(const queued_page&) = delete;
  queued_page& operator=(const queued_page&) = delete;

  void paint() { test::paint_view(v, surface, W, H); }
  // The completion value as text; "throw: ..." for an exception.
  std::string eval(const std::string& code) {
    tool::value out;
    bool threw = false;
    if (!dvjs::eval_in_view(v, tool::slice<char>(code.c_str(), uint32_t(code.size())), &out, &threw))
      return "<no context>";
    const std::string text = tool::to_utf8(out.to_string().chars()).c_str();
    return threw ? "throw: " + text : text;
  }
  // Moves the clock on a millisecond at a time, so that each timer fires
  // at its own time.
  void advance(int ms) {
    for (int i = 0; i < ms; ++i) {
      v->clock->advance(1);
      v->pump();
    }
  }
  // How many pixels of the w x h area at (x, y) differ from those of the
  // area moved by (dx, dy); the areas must lie inside the view.
  int differing_pixels(int x, int y, int w, int h, int dx, int dy) {
    surface->canvas->flush();
    const unsigned char* data = cairo_image_surface_get_data(surface->surface);
    const int stride = cairo_image_surface_get_stride(surface->surface);
    int differ = 0;
    for (int row = y; row < y + h; ++row)
      for (int col = x; col < x + w; ++col)
        if (memcmp(data + row * stride + col * 4, data + (row + dy) * stride + (col + dx) * 4, 4) != 0) ++differ;
    return differ;
  }
  // The pixel at (x, y) as 0xRRGGBB.
  unsigned rgb(int x, int y) {
    const gool::argb c = surface->pixel(x, y);
    return unsigned(c.r) << 16 | unsigned(c.g) << 8 | c.b;
  }

  // The document layer's behaviors, registered before the page parses and
  // reset after it goes.
  struct behaviors {
    behaviors() { ControlPage::register_behaviors(); }
    ~behaviors() { html::ctl_factory::reset_registry(); }
  } registered;
  tool::handle<queued_view> v;
  std::unique_ptr<test::xgl_surface> surface;
};

}  // namespace dravin_test
