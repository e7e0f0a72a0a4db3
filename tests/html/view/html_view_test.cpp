// The view object: its registry, the current view, the debug output chain,
// calls onto its thread, fonts and language, and request delivery.
#include "engine/html/view/html_view.h"

#include <gtest/gtest.h>

#include <climits>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/html/base/html_debug.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/html/view/html_view_registry.h"
#include "engine/tool/tl_ustring.h"
#include "tests/support/event_recorder.h"
#include "tests/support/markup_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_view.h"

namespace {

using html::headless_view;

std::string utf8(tool::slice<char16_t> s) { return tool::to_utf8(s).c_str(); }

tool::handle<headless_view> new_view() { return tool::handle<headless_view>(new headless_view()); }

// --- registry and current view -------------------------------------------------------------------

TEST(ViewRegistry, AttachReplacesAndDetachRemoves) {
  const int before = html::view::registered_views();
  tool::handle<headless_view> a = new_view(), b = new_view();
  const uintptr_t h = a->attach_window();
  EXPECT_EQ(html::view::find_view(h).ptr(), a.ptr());
  // A second view under the same handle replaces the entry.
  b->attach(h);
  EXPECT_EQ(html::view::find_view(h).ptr(), b.ptr());
  EXPECT_EQ(html::view::registered_views(), before + 1);
  // Detaching removes the handle whatever view it named.
  a->attach(0);
  EXPECT_EQ(html::view::find_view(h).ptr(), nullptr);
  EXPECT_EQ(html::view::registered_views(), before);
  b->attach(0);  // no handle stored any more: nothing happens
}

TEST(ViewRegistry, CurrentViewGuards) {
  ASSERT_EQ(html::view::current(), nullptr);
  tool::handle<headless_view> outer = new_view();
  {
    html::current_view_guard g1(outer);
    {
      tool::handle<headless_view> inner = new_view();
      html::current_view_guard g2(inner);
      EXPECT_EQ(html::view::current(), inner.ptr());
    }
    EXPECT_EQ(html::view::current(), outer.ptr());  // nested guards restore in reverse
  }
  EXPECT_EQ(html::view::current(), nullptr);

  // A predecessor that only the guard still held is not revived.
  {
    html::view* raw = new headless_view();
    tool::handle<html::view> temp(raw);
    html::current_view_slot.set(raw);  // current without a guard holding it
    tool::handle<headless_view> next = new_view();
    auto g = std::make_unique<html::current_view_guard>(next);
    temp = nullptr;  // the guard is now the only holder of raw
    g.reset();
    EXPECT_EQ(html::view::current(), nullptr);
  }
}

TEST(ViewRegistry, ChildViewsOnReset) {
  tool::handle<headless_view> parent = new_view(), dep = new_view(), indep = new_view();
  parent->attach_window();
  dep->attach_window();
  indep->attach_window();
  dep->set_parent(parent);
  indep->set_parent(parent);
  indep->set_independent(true);
  EXPECT_EQ(parent->child_views(true).size(), 2);
  EXPECT_EQ(dep->child_views(true).size(), 0);  // no children: empty

  parent->close_child_views();  // not a main window: independent children survive
  EXPECT_TRUE(dep->destroyed);
  EXPECT_FALSE(indep->destroyed);
  parent->set_main_window(true);
  parent->close_child_views();
  EXPECT_TRUE(indep->destroyed);
  parent->destroy_window();

  // After the parent is gone its children's parent reads null.
  tool::handle<headless_view> child = new_view();
  {
    tool::handle<headless_view> p2 = new_view();
    child->set_parent(p2);
  }
  EXPECT_EQ(child->get_parent(), nullptr);
}

// --- debug output ----------------------------------------------------------------------------------

class sink : public html::view_debug_output {
 public:
  void output(uint32_t, uint32_t, tool::slice<char16_t> text) override { lines.push_back(utf8(text)); }
  std::vector<std::string> lines;
};

TEST(ViewDebug, RingKeepsTheNewest200) {
  tool::handle<headless_view> v = new_view();
  v->set_debug_mode(true);
  for (int i = 1; i <= 201; ++i) v->output_utf8(0, 1, tool::string::format("m%d", i).chars());
  ASSERT_EQ(v->message_ring.size(), 200);
  EXPECT_EQ(utf8(v->message_ring.at(0).text.chars()), "m2");
  EXPECT_EQ(utf8(v->message_ring.at(199).text.chars()), "m201");
  // Every message also went on to the secondary sink (the capture).
  EXPECT_EQ(v->debug_lines->lines.size(), 201);

  html::debug_ring none(0);
  none.push(0, 1, tool::make_slice(u"x"));
  EXPECT_EQ(none.size(), 0);
}

TEST(ViewDebug, PrimarySinkTakesAllAndNothingIsBuffered) {
  tool::handle<headless_view> v = new_view();
  v->set_debug_mode(true);
  tool::handle<sink> s(new sink());
  v->primary_debug_sink = s.ptr();
  v->output_utf8(2, 2, tool::make_slice("styles"));
  EXPECT_EQ(s->lines, std::vector<std::string>{"styles"});
  EXPECT_EQ(v->message_ring.size(), 0);
  EXPECT_EQ(v->debug_lines->lines.size(), 0);
}

TEST(ViewDebug, PrintfReachesTheCurrentViewUnicodeIntact) {
  tool::handle<headless_view> v = new_view();
  dravin_test::diagnostics host;
  {
    html::current_view_guard g(v);
    html::debug_printf(2, 1, "unknown property \"%s\" at (%S(%d))\n", "breite", u"file:///ü.css", 7);
  }
  EXPECT_EQ(std::string(v->debug_lines->text().c_str()), "unknown property \"breite\" at (file:///ü.css(7))\n");
  EXPECT_TRUE(host.lines.empty());

  // Without a current view on this thread the process output takes it,
  // even while another thread has one.
  std::atomic<bool> ready{false}, done{false};
  std::thread other([&] {
    html::current_view_guard g(v);
    ready = true;
    while (!done) std::this_thread::yield();
  });
  while (!ready) std::this_thread::yield();
  html::debug_printf(0, 2, "Привет %d\n", 1);
  done = true;
  other.join();
  EXPECT_EQ(host.text(), "Привет 1\n");
}

TEST(ViewDebug, ElementChainTrace) {
  tool::handle<dravin_test::test_view> v(new dravin_test::test_view());
  tool::handle<html::document> d = dravin_test::parse("<div id=a class=k><p>x</p></div>", v);
  html::element* p = d->find_by_id(u"a")->children[0]->layout_element();
  {
    html::current_view_guard g(v);
    v->trace_element_chain("Drawing failure on DOM element:", p);
  }
  EXPECT_EQ(std::string(v->debug_lines->text().c_str()),
            "Drawing failure on DOM element:\n\t<p>\tin <div#a.k>\tin <html>");
}

// --- the UI thread -------------------------------------------------------------------------------

TEST(ViewThread, RunsInlineOnItsOwnThread) {
  tool::handle<headless_view> v = new_view();
  int ran = 0;
  EXPECT_FALSE(v->run_on_ui_thread([&] {
    ++ran;
    return false;  // the task's own answer comes back
  }));
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(v->has_posted_functors());
  // exec with wait on the UI thread runs at once instead of timing out.
  v->exec_on_ui_thread([&] { return ++ran > 0; }, true);
  EXPECT_EQ(ran, 2);
  v->exec_on_ui_thread([&] { return ++ran > 0; }, false);
  EXPECT_EQ(ran, 2);
  v->pump();
  EXPECT_EQ(ran, 3);
}

TEST(ViewThread, FromAnotherThreadWhileTheViewPumps) {
  tool::handle<headless_view> v = new_view();
  std::atomic<int> answer{-1};
  std::thread caller([&] { answer = v->run_on_ui_thread([] { return true; }) ? 1 : 0; });
  while (answer < 0) {
    v->pump();
    std::this_thread::yield();
  }
  caller.join();
  EXPECT_EQ(answer, 1);
}

TEST(ViewThread, TimeOutCancelsTheLateCall) {
  tool::handle<headless_view> v = new_view();
  const uint32_t limit = html::view::call_limit_ms;
  html::view::call_limit_ms = 50;
  dravin_test::report_recorder reports;
  bool answer = true;
  std::thread caller([&] {
    // The captured block is freed as soon as the caller gives up; a late
    // run touching it would be a use after free (ASan).
    auto block = std::make_unique<int>(7);
    int* p = block.get();
    answer = v->run_on_ui_thread([p] { return ++*p > 0; });
  });
  caller.join();  // the view never pumped while the caller waited
  html::view::call_limit_ms = limit;
  EXPECT_FALSE(answer);
  // A call not taken in time is the caller's documented failure (its host
  // kept the window's thread from its loop), no fault of the engine's.
  EXPECT_EQ(reports.size(), 0u);
  EXPECT_TRUE(v->has_posted_functors());
  EXPECT_EQ(v->pump(), 1);  // the functor is drained, its task does not run
}

// --- fonts and language --------------------------------------------------------------------------

class counting_app : public gool::application {
 public:
  struct call {
    std::string family;
    float size;
    int weight;
    bool italic;
    int mode;
  };
  tool::handle<gool::font> create_font(const tool::ustring& family, float size, int weight, bool italic,
                                       int mode) override {
    calls.push_back(call{utf8(family.chars()), size, weight, italic, mode});
    tool::handle<gool::font> f(new gool::font());
    f->family = family;
    return f;
  }
  tool::ustring resolve_font_family(tool::slice<char16_t> families) override {
    return tool::ustring(u"resolved:") + tool::ustring(families);
  }
  std::vector<call> calls;
};

TEST(ViewFonts, SizesFamiliesAndFlags) {
  struct row {
    const char* what;
    std::function<void(html::style&)> set;
    int ppi;
    const char* family;
    float px;
    int weight;
    bool italic;
    int mode;
  };
  const row rows[] = {
      {"defaults at 96", [](html::style&) {}, 96, "sans-serif", 10000.0f * 96 / 72000, 400, false, 1},
      {"defaults at 144", [](html::style&) {}, 144, "sans-serif", 20.0f, 400, false, 1},
      {"12px is 9000 thousandths of a point", [](html::style& s) { s.font_size.set(12, html::unit_type::px); }, 96,
       "sans-serif", 12.0f, 400, false, 1},
      {"zoom 1.5 on 10pt", [](html::style& s) { s.zoom = 1.5f; }, 96, "sans-serif", 15000.0f * 96 / 72000, 400, false,
       1},
      {"a style's family is resolved", [](html::style& s) { s.font_family = tool::ustring(u"serif"); }, 96,
       "resolved:serif", 10000.0f * 96 / 72000, 400, false, 1},
      {"oblique asks for italic", [](html::style& s) { s.font_style = 2; }, 96, "sans-serif", 10000.0f * 96 / 72000,
       400, true, 1},
      {"weight", [](html::style& s) { s.font_weight = 700; }, 96, "sans-serif", 10000.0f * 96 / 72000, 700, false, 1},
      {"snap-pixel clears sub-pixel", [](html::style& s) { s.font_rendering_mode = 1; }, 96, "sans-serif",
       10000.0f * 96 / 72000, 400, false, 0},
      {"sub-pixel-scaled ignores the resolution", [](html::style& s) { s.font_rendering_mode = 2; }, 192, "sans-serif",
       10000.0f * 96 / 72000, 400, false, 1},
      {"a huge size and zoom clamp instead of wrapping, to what the font engine takes",
       [](html::style& s) {
         s.font_size.set(2000000, html::unit_type::px);
         s.zoom = 1000.0f;
       },
       96, "sans-serif", html::view::max_font_pixels, 400, false, 1},
      {"a negative size is none", [](html::style& s) { s.font_size.set(-12, html::unit_type::px); }, 96, "sans-serif",
       0.0f, 400, false, 1},
  };
  for (const row& r : rows) {
    tool::handle<counting_app> app(new counting_app());
    tool::handle<headless_view> v = new_view();
    v->set_app(app);
    v->set_ppi(gool::geom::size_t<int>(r.ppi, r.ppi));
    tool::handle<html::style> st(new html::style());
    r.set(*st);
    gool::font* f = v->get_font(st);
    ASSERT_NE(f, nullptr) << r.what;
    ASSERT_EQ(app->calls.size(), 1u) << r.what;
    const counting_app::call& c = app->calls[0];
    EXPECT_EQ(c.family, r.family) << r.what;
    EXPECT_FLOAT_EQ(c.size, r.px) << r.what;
    EXPECT_EQ(c.weight, r.weight) << r.what;
    EXPECT_EQ(c.italic, r.italic) << r.what;
    EXPECT_EQ(c.mode, r.mode) << r.what;
    // The second call answers the cached font and reaches no back end.
    EXPECT_EQ(v->get_font(st), f) << r.what;
    EXPECT_EQ(app->calls.size(), 1u) << r.what;
  }
}

TEST(ViewFonts, PointConversion) {
  struct row {
    double number;
    html::unit_type unit;
    int32_t pt;
  };
  const row rows[] = {
      {12, html::unit_type::px, 9000},
      {12, html::unit_type::dip, 9000},
      {10, html::unit_type::pt, 10000},
      {2000000, html::unit_type::px, 1500000000},  // the 32-bit product would wrap
      // the absolute units, each an inch's worth
      {1, html::unit_type::in, 72000},
      {2.54, html::unit_type::cm, 72000},
      {25.4, html::unit_type::mm, 72000},
      {6, html::unit_type::pc, 72000},
      {0.5, html::unit_type::in, 36000},
      {2000000, html::unit_type::in, INT32_MAX},  // saturates instead of wrapping
  };
  for (const row& r : rows) EXPECT_EQ(html::length_v(r.number, r.unit).to_pt(), r.pt) << r.number;
}

TEST(ViewFonts, DefaultStyleAndLanguage) {
  tool::handle<headless_view> v = new_view();
  html::style* def = v->get_default_style();
  EXPECT_EQ(def, v->get_default_style());
  EXPECT_FALSE(def->direction.is_defined());
  tool::handle<headless_view> r = new_view();
  r->rtl = true;
  EXPECT_EQ(r->get_default_style()->direction.val(), 1);

  tool::ustring out;
  v->language = tool::ustring(u"de-ch");
  EXPECT_EQ(utf8(v->get_language(out).chars()), "de-ch");
  EXPECT_EQ(utf8(v->get_parent_language(out).chars()), "");
  v->language = tool::ustring();
  tool::ustring def_lang;
  v->get_default_language(def_lang);
  EXPECT_EQ(utf8(v->get_language(out).chars()), utf8(def_lang.chars()));
  for (char16_t c : def_lang.chars()) EXPECT_FALSE(c >= 'A' && c <= 'Z');  // lower case
}

TEST(ViewFonts, EllipsisGlyphPerView) {
  tool::handle<headless_view> a = new_view(), b = new_view();
  gool::path_image* ea = a->get_ellipsis_image();
  ASSERT_NE(ea, nullptr);
  EXPECT_EQ(a->get_ellipsis_image(), ea);
  EXPECT_NE(b->get_ellipsis_image(), ea);
  EXPECT_EQ(ea->text.length(), 160);
  EXPECT_EQ(std::string(ea->text.c_str()), b->get_ellipsis_image()->text.c_str());
}

// --- request delivery ----------------------------------------------------------------------------

// A view whose host callback and scripts are recorded.
class delivery_view : public dravin_test::test_view {
 public:
  void script_on_request_response(html::element* e, html::request* rq) override { ++bound; }
  bool handle_request(html::request* rq) override { return host_takes || html::headless_view::handle_request(rq); }
  int bound = 0;
  bool host_takes = false;
};

struct delivery {
  delivery() {
    d = dravin_test::parse("<div id=dst>old</div>", v);
    v->root_doc = nullptr;
    v->set_doc(d);
    dst = d->find_by_id(u"dst");
  }
  tool::handle<html::request> request(int type, const char* body, bool with_dst = true) {
    tool::handle<html::request> rq(new html::request(tool::string("file:///r.htm"), type));
    rq->data.push(reinterpret_cast<const unsigned char*>(body), uint32_t(strlen(body)));
    if (with_dst) rq->dst = dst;
    rq->attach(v);
    return rq;
  }
  tool::handle<delivery_view> v{new delivery_view()};
  tool::handle<html::document> d;
  html::element* dst;
};

TEST(RequestDelivery, Steps) {
  {  // consumed before delivery: true at once, nothing reaches the element,
     // but the request leaves the pending list and is bound to the view once
    delivery t;
    auto rq = t.request(html::REQUEST_DOCUMENT, "<b>new</b>");
    rq->consumed = true;
    EXPECT_TRUE(t.v->deliver_request(rq));
    EXPECT_EQ(t.v->requests.size(), 0);
    EXPECT_TRUE(t.v->completions.empty());
    EXPECT_EQ(t.v->bound, 1);
    t.v->deliver_request(rq);
    EXPECT_EQ(t.v->bound, 1);  // the view's entry is added once
  }
  {  // started by another view: forwarded to it
    delivery t;
    tool::handle<delivery_view> other(new delivery_view());
    auto rq = t.request(html::REQUEST_IMAGE, "x", false);
    rq->view = other.ptr();  // started by the other view
    t.v->deliver_request(rq);
    EXPECT_EQ(other->bound, 1);
    EXPECT_EQ(t.v->bound, 0);
  }
  {  // made for another view: that view delivers it, though this one ran it
    delivery t;
    tool::handle<delivery_view> other(new delivery_view());
    auto rq = t.request(html::REQUEST_DATA, "x", false);
    rq->dest_view = other.ptr();
    t.v->deliver_request(rq);
    EXPECT_EQ(other->bound, 1);
    EXPECT_EQ(t.v->bound, 0);
  }
  {  // busy and incomplete: cleared for documents and raw data, where an
     // empty answer keeps "incomplete"; for other kinds the states the pump
     // set when the load began go again
    struct row {
      int type;
      const char* body;
      bool busy_after;
      bool incomplete_after;
    };
    const row rows[] = {
        {html::REQUEST_DOCUMENT, "<i>x</i>", false, false},
        {html::REQUEST_DATA, "raw", false, false},
        {html::REQUEST_DATA, "", false, true},
        {html::REQUEST_IMAGE, "img", false, false},
    };
    for (const row& r : rows) {
      delivery t;
      t.dst->set_state(html::STATE_BUSY | html::STATE_INCOMPLETE);
      t.v->deliver_request(t.request(r.type, r.body));
      EXPECT_EQ(t.dst->has_state(html::STATE_BUSY), r.busy_after) << r.type << r.body;
      EXPECT_EQ(t.dst->has_state(html::STATE_INCOMPLETE), r.incomplete_after) << r.type << r.body;
    }
  }
  {  // callbacks: the newest is asked first; an accepting one ends delivery
    delivery t;
    auto rq = t.request(html::REQUEST_DOCUMENT, "<i>x</i>");
    std::vector<int> asked;
    t.v->add_request_callback(rq, [&](html::request*) {
      asked.push_back(1);
      return true;
    });
    t.v->add_request_callback(rq, [&](html::request*) {
      asked.push_back(2);
      return true;
    });
    EXPECT_FALSE(t.v->deliver_request(rq));
    EXPECT_EQ(asked, std::vector<int>{2});
    EXPECT_TRUE(t.v->completions.empty());
  }
  {  // the host callback takes it
    delivery t;
    t.v->host_takes = true;
    EXPECT_FALSE(t.v->deliver_request(t.request(html::REQUEST_DOCUMENT, "<i>x</i>")));
    EXPECT_TRUE(t.v->completions.empty());
  }
  {  // a synchronous request is never offered to the element
    delivery t;
    auto rq = t.request(html::REQUEST_DOCUMENT, "<i>x</i>");
    rq->wait = true;
    EXPECT_FALSE(t.v->deliver_request(rq));
    EXPECT_TRUE(t.v->completions.empty());
  }
  {  // type 0 with a destination goes into that element, not the document
    delivery t;
    auto rq = t.request(html::REQUEST_DOCUMENT, "<i>x</i>");
    EXPECT_TRUE(t.v->deliver_request(rq));
    EXPECT_EQ(t.v->content, std::vector<html::element*>{t.dst});
    EXPECT_EQ(t.v->doc(), t.d.ptr());
  }
  {  // a destination that left its view receives nothing
    delivery t;
    tool::handle<html::element> keep(t.dst);
    t.dst->detach(true, t.v);
    EXPECT_FALSE(t.v->deliver_request(t.request(html::REQUEST_DOCUMENT, "<i>x</i>")));
    EXPECT_TRUE(t.v->completions.empty());
  }
  {  // without destination a document request loads the view's document
    delivery t;
    auto rq = t.request(html::REQUEST_DOCUMENT, "<p id=n>new</p>", false);
    EXPECT_TRUE(t.v->deliver_request(rq));
    ASSERT_NE(t.v->doc(), t.d.ptr());
    EXPECT_NE(t.v->doc()->find_by_id(u"n"), nullptr);
    EXPECT_EQ(std::string(t.v->doc()->get_url().src.c_str()), "file:///r.htm");
  }
}

// What the view answers where a platform view does more: no touch input
// is taken, and a dragged image serves as its normal, copy and no-drop
// variants alike.
TEST(ViewSmallOps, TouchAndDragImages) {
  tool::handle<html::headless_view> v = new html::headless_view;
  EXPECT_FALSE(v->handle_touch(1, 2));
  tool::handle<gool::image> img = new gool::bitmap(gool::geom::size_t<int>(4, 4), true, true);
  tool::handle<gool::image> normal, copy, no_drop;
  gool::geom::point_t<int> offset(1, 1);
  v->get_drag_images(img, offset, normal, copy, no_drop);
  EXPECT_EQ(offset, gool::geom::point_t<int>(1, 1)) << "the mouse point stays";
  EXPECT_EQ(normal.ptr(), img.ptr());
  EXPECT_EQ(copy.ptr(), img.ptr());
  EXPECT_EQ(no_drop.ptr(), img.ptr());
  // The resolution's client size is the window's.
  v->set_client_size(html::sizei(320, 240));
  EXPECT_EQ(v->viewport_size(), html::sizei(320, 240));
}

}  // namespace

// --- hot keys and platform hooks --------------------------------------------------------------------

// A view whose hot-key handler records the binding and answers `keep`.
class hotkey_view : public dravin_test::test_view {
 public:
  bool on_hotkey(hotkey* k) override {
    ran.push_back(k->id);
    return keep;
  }
  std::vector<uint32_t> ran;
  bool keep = true;
};

// Ids count from 1; a pressed key runs its binding, an unknown id nothing;
// a handler that answers false drops its binding, so the next press of that
// id runs nothing.
TEST(ViewHotkeys, Bindings) {
  tool::handle<hotkey_view> v(new hotkey_view());
  const uint32_t a = v->add_hotkey(65, 0x01, tool::value(1));
  const uint32_t b = v->add_hotkey(66, 0x06, tool::value(2));
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 2u);
  ASSERT_NE(v->find_hotkey(b), nullptr);
  EXPECT_EQ(v->find_hotkey(b)->modifiers, 0x06u);
  struct row {
    uint32_t id;
    bool keep;
    std::vector<uint32_t> ran;  // all handler runs so far
  } rows[] = {
      {7, true, {}},         // unknown
      {a, true, {1}},        // kept
      {a, false, {1, 1}},    // dropped after this run
      {a, true, {1, 1}},     // gone
      {b, true, {1, 1, 2}},  // the other binding is untouched
  };
  for (const row& r : rows) {
    v->keep = r.keep;
    v->handle_hotkey(r.id);
    EXPECT_EQ(v->ran, r.ran) << r.id;
  }
  EXPECT_EQ(v->find_hotkey(a), nullptr);
  // The bare view has no platform to register with and no handler.
  EXPECT_EQ(v->register_hotkey(b, 66, 0x06), 0u);
  tool::handle<dravin_test::test_view> plain(new dravin_test::test_view());
  plain->add_hotkey(65, 0, tool::value());
  plain->handle_hotkey(1);
  EXPECT_EQ(plain->find_hotkey(1), nullptr);
}
