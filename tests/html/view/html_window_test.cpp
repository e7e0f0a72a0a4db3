// The window interface and popups: handles, blur-behind kinds, visibility,
// the popup's frame-part hit test, and window and behavior asset records.
#include "engine/html/view/html_window.h"

#include <gtest/gtest.h>

#include "engine/html/css/html_style_bag.h"
#include "engine/html/view/html_animation.h"
#include "engine/html/view/html_headless_view.h"
#include "tests/support/event_recorder.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

class probe_window : public html::iwindow {
 public:
  void on_attach(uintptr_t h) override { log.push_back("attach " + std::to_string(h)); }
  void on_detach(uintptr_t h) override { log.push_back("detach " + std::to_string(h)); }
  void on_visibility_change(bool shown) override { log.push_back(shown ? "shown" : "hidden"); }
  void request_media_update() override { log.push_back("media"); }
  std::vector<std::string> log;
};

TEST(Window, AttachAndDetach) {
  tool::handle<probe_window> w(new probe_window());
  w->attach(0);  // nothing stored: nothing happens
  w->attach(7);
  w->attach(7);  // twice: on_attach twice
  w->attach(0);
  EXPECT_EQ(w->log, (std::vector<std::string>{"attach 7", "attach 7", "detach 7"}));
  EXPECT_EQ(w->get_hwnd(), 0u);
}

TEST(Window, BlurBehindKinds) {
  struct row {
    uint16_t type;
    uint32_t kind;
    uint32_t stored;
  };
  const row rows[] = {
      {html::WINDOW_FRAME, 1, 0x201},                                  // a frame window's platform variant
      {html::WINDOW_POPUP, 2, 0x102},                                  // popups, tools, dialogs
      {html::WINDOW_DIALOG, 17, 0x111},   {html::WINDOW_CHILD, 1, 1},  // no variant for child windows
      {html::WINDOW_FRAME, 0x101, 0x101},                              // a variant given stays
      {html::WINDOW_FRAME, 0x20, 0},                                   // no appearance bits: none
  };
  for (const row& r : rows) {
    tool::handle<probe_window> w(new probe_window());
    w->set_window_type(r.type);
    EXPECT_TRUE(w->set_blur_behind(r.kind)) << r.kind;  // any kind but the stored one is a change
    EXPECT_EQ(w->get_blur_behind(), r.stored) << r.kind;
  }
  tool::handle<probe_window> w(new probe_window());
  w->set_window_type(html::WINDOW_FRAME);
  EXPECT_TRUE(w->set_blur_behind(1));
  EXPECT_FALSE(w->set_blur_behind(0x201));  // the current kind: no change, no update
  EXPECT_EQ(w->log, std::vector<std::string>{"media"});
}

TEST(Window, TypesVisibilityAndRefresh) {
  struct row {
    uint16_t type;
    bool owned;
  };
  const row rows[] = {{1, true}, {2, true}, {3, true}, {4, false}, {5, false}, {6, false}, {7, false}};
  for (const row& r : rows) {
    tool::handle<probe_window> w(new probe_window());
    w->set_window_type(r.type);
    EXPECT_EQ(w->is_owned_window(), r.owned) << r.type;
    tool::handle<html::popup> p(new html::popup(r.type));
    EXPECT_TRUE(p->is_owned_window()) << r.type;  // a popup whatever its type
  }

  tool::handle<probe_window> w(new probe_window());
  w->update_visibility(tool::int_v(0));  // first report "hidden": stores nothing, notifies nobody
  w->update_visibility(tool::int_v(1));
  w->update_visibility(tool::int_v(1));
  EXPECT_EQ(w->log, std::vector<std::string>{"shown"});

  w->on_size(html::sizei(30, 20));
  EXPECT_EQ(w->take_invalid_area(), html::recti(0, 0, 30, 20));
  w->invalidate_area(html::recti(1, 2, 3, 4));
  w->invalidate_area(html::recti(5, 5, 6, 6));
  EXPECT_EQ(w->take_invalid_area(), html::recti(1, 2, 6, 6));

  EXPECT_EQ(html::window_state_of_name(tool::make_slice(u"full-screen")), 5);
  EXPECT_EQ(html::window_state_of_name(tool::make_slice(u"whatever")), 1);
  EXPECT_EQ(html::window_state_of_name(tool::make_slice(u"")), 0);
  EXPECT_EQ(std::u16string(html::window_state_name(9)), u"hidden");
}

// What the interface answers without a platform window, and the values it
// keeps for the platform's sake.
TEST(Window, BaseAnswers) {
  tool::handle<probe_window> w(new probe_window());
  EXPECT_EQ(w->get_backend_device(), nullptr);
  EXPECT_FALSE(w->start_window_move());
  EXPECT_EQ(w->get_host_record(), nullptr);
  EXPECT_EQ(w->get_composition_flags(), 0u);
  EXPECT_FALSE(w->set_window_icon(nullptr));
  EXPECT_EQ(w->get_window_icon(), nullptr);
  EXPECT_FALSE(w->animate_window(1, 200));
  EXPECT_FALSE(w->set_topmost(true));
  EXPECT_FALSE(w->is_topmost());
  EXPECT_FALSE(w->set_minimizable(true) || w->is_minimizable() || w->set_maximizable(true) || w->is_maximizable());
  EXPECT_EQ(w->get_render_option(), 0);
  EXPECT_FALSE(w->set_render_option(2));
  EXPECT_FALSE(w->gl_context_call_a(1) || w->gl_context_call_b(1));
  EXPECT_FALSE(w->destroy_window());
  EXPECT_EQ(w->focus_return(), nullptr);
  // The corner preference and the resizable flag are kept.
  EXPECT_TRUE(w->set_corner_preference(2));
  EXPECT_FALSE(w->set_corner_preference(4));
  EXPECT_EQ(w->get_corner_preference(), 2);
  EXPECT_FALSE(w->is_resizable());
  w->set_resizable_flag(true);
  EXPECT_TRUE(w->is_resizable());
  // The type tests: 1 transient, 2 popup, 3 tool, 4 element window; the
  // first three belong to another window.
  struct row {
    uint16_t type;
    bool secondary, popup, tool, transient, element;
  } rows[] = {{1, true, false, false, true, false},
              {2, true, true, false, false, false},
              {3, true, false, true, false, false},
              {4, false, false, false, false, true},
              {5, false, false, false, false, false}};
  for (const row& r : rows) {
    w->set_window_type(r.type);
    EXPECT_EQ(w->is_secondary_window(), r.secondary) << r.type;
    EXPECT_EQ(w->is_popup_window(), r.popup) << r.type;
    EXPECT_EQ(w->is_tool_window(), r.tool) << r.type;
    EXPECT_EQ(w->is_transient_popup(), r.transient) << r.type;
    EXPECT_EQ(w->is_element_window(), r.element) << r.type;
  }
}

// An animator that runs until stopped, counting its steps.
class endless : public html::animation {
 public:
  uint32_t start(html::view* v, html::element* e, const html::style*, const html::style*) override { return 16; }
  uint32_t step(html::view* v, html::element* e, uint64_t clock) override {
    ++steps;
    return 16;
  }
  void stop(html::view* v, html::element* e) override { ++stops; }
  int steps = 0;
  int stops = 0;
};

// The view's side: a hidden window stops its animations; a refreshed
// frame reports the client size again; a host's record is kept; the
// window rectangle from a client one grows by the frame (none here).
TEST(Window, TheViewsPart) {
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> d = dravin_test::parse("<html><body><div id=a></div></body></html>", v);
  v->set_doc(d);
  html::element* a = d->find_by_id(tool::ustring(u"a"));
  tool::handle<endless> anim = new endless;
  ASSERT_TRUE(v->on_element_animation(a, anim));
  v->update_visibility(tool::int_v(1));
  v->update_visibility(tool::int_v(0));
  EXPECT_EQ(anim->stops, 1);
  EXPECT_EQ(v->element_timers.size(), 0);

  v->set_client_size(html::sizei(40, 30));
  v->take_invalid_area();
  v->refresh_frame();
  EXPECT_EQ(v->take_invalid_area(), html::recti(0, 0, 40, 30));

  tool::handle<tool::resource> record = new tool::resource;
  v->set_host_record(record);
  EXPECT_EQ(v->get_host_record(), record.ptr());
  EXPECT_EQ(v->client_to_window_rect(html::recti(1, 2, 3, 4)), html::recti(1, 2, 3, 4));
  EXPECT_FALSE(v->placed_explicitly);
  v->set_window_rect(html::recti(0, 0, 10, 10), true);
  EXPECT_TRUE(v->placed_explicitly);
  EXPECT_FALSE(v->has_modern_os() || v->set_min_size(html::sizei(1, 1)) || v->request_attention(1));
  v->set_doc(nullptr);
}

// A popup whose element has a border of 5 on every side.
class bordered_popup : public html::popup {
 public:
  bordered_popup() : html::popup(html::WINDOW_POPUP) {}
  html::recti element_borders() override { return html::recti(5, 5, 5, 5); }
};

TEST(Window, PopupHitTest) {
  tool::handle<dravin_test::test_view> v(new dravin_test::test_view());
  tool::handle<html::document> d = dravin_test::parse("<div id=p>x</div>", v);
  html::element* e = d->find_by_id(u"p");
  dravin_test::event_log log;
  tool::value answer;
  dravin_test::recording_behavior* probe = dravin_test::record_on(e, "probe", &log, html::EVENT_GROUP_MOUSE, true);
  probe->on_event = [&answer](html::event& evt) { evt.data = answer; };
  tool::handle<bordered_popup> p(new bordered_popup());
  p->on_size(html::sizei(100, 50));
  p->set_root_element(e);
  EXPECT_TRUE(e->is_popup_root());

  struct row {
    tool::value answer;
    int x, y;
    int32_t code;
  };
  const row rows[] = {
      {tool::value(18), 1, 1, 13},   // a border above and left of the inner box
      {tool::value(18), 50, 1, 12},  // above
      {tool::value(18), 99, 49, 17},        {tool::value(18), 1, 20, 10},
      {tool::value(18), 50, 20, 1},                                      // inside the inner box
      {tool::value(u"caption"), 50, 20, 2}, {tool::value(), 50, 20, 0},  // nobody answered a value
  };
  for (const row& r : rows) {
    answer = r.answer;
    EXPECT_EQ(p->hit_test(v, html::pointi(r.x, r.y)), r.code) << r.x << "," << r.y;
    EXPECT_EQ(p->replacement_mode(), r.code);
  }
  p = nullptr;
  EXPECT_FALSE(e->is_popup_root());  // the popup lets its element go
}

// Dragging a popup: steps outside a replacement change nothing; a move
// step follows the window and reports the pointer in the client area in
// dips (144 DPI: 1.5 device pixels each); a resize step gives the element
// its size in device pixels.
TEST(Window, PopupReplacementSteps) {
  tool::handle<dravin_test::test_view> v(new dravin_test::test_view());
  v->set_ppi(html::sizei(144, 144));
  tool::handle<html::document> d = dravin_test::parse("<div id=p>x</div>", v);
  html::element* e = d->find_by_id(u"p");
  dravin_test::event_log log;
  std::vector<tool::value> moves;
  dravin_test::recording_behavior* rec = dravin_test::record_on(e, "rec", &log, html::EVENT_GROUP_BEHAVIOR);
  rec->on_event = [&](html::event& evt) {
    if (!evt.is_sinking() && static_cast<html::event_behavior&>(evt).event_name() == tool::ustring(u"move"))
      moves.push_back(evt.data);
  };
  tool::handle<html::popup> p(new html::popup(html::WINDOW_POPUP));
  p->placement = html::recti(10, 10, 110, 60);
  EXPECT_FALSE(p->replace_step(v, html::pointi(0, 0), html::pointi(5, 5)));  // no element yet
  p->set_root_element(e);
  EXPECT_FALSE(p->replace_step(v, html::pointi(0, 0), html::pointi(5, 5)));  // not replacing
  EXPECT_FALSE(p->resize_step(v, html::recti(0, 0, 5, 5)));
  EXPECT_TRUE(moves.empty());
  EXPECT_EQ(p->placement, html::recti(10, 10, 110, 60));

  p->start_replacement(v);
  EXPECT_TRUE(p->replace_step(v, html::pointi(200, 300), html::pointi(230, 315)));
  EXPECT_EQ(p->placement, html::recti(200, 300, 300, 350));  // moved, same size
  ASSERT_EQ(moves.size(), 1u);
  const tool::value x = moves[0].get_item(tool::value(u"cursorClientX"));
  const tool::value y = moves[0].get_item(tool::value(u"cursorClientY"));
  EXPECT_EQ(x.units(), uint32_t(tool::value::dip));
  EXPECT_DOUBLE_EQ(x.get_double(), 20.0);
  EXPECT_DOUBLE_EQ(y.get_double(), 10.0);

  EXPECT_TRUE(p->resize_step(v, html::recti(200, 300, 450, 420)));
  EXPECT_EQ(p->placement, html::recti(200, 300, 450, 420));
  ASSERT_TRUE(e->runtime_style());
  auto prop = [e](int id) {
    for (const auto& entry : e->runtime_style()->normal)
      if (entry.id == id) return entry.value;
    return tool::value();
  };
  const tool::value w = prop(html::CSS_WIDTH), h = prop(html::CSS_HEIGHT);
  EXPECT_EQ(w.units(), uint32_t(tool::value::ppx));
  EXPECT_DOUBLE_EQ(w.get_double(), 250.0);
  EXPECT_DOUBLE_EQ(h.get_double(), 120.0);
  p->end_replacement(v);
  EXPECT_FALSE(p->replace_step(v, html::pointi(0, 0), html::pointi(5, 5)));
  EXPECT_EQ(moves.size(), 1u);
}

TEST(Window, Assets) {
  // A window is not counted through its asset record.
  tool::handle<probe_window> w(new probe_window());
  vom_asset_t* a = w->as_asset();
  void* out = nullptr;
  EXPECT_TRUE(a->isa->asset_get_interface(a, VOM_ASSET_INTERFACE, &out));
  EXPECT_EQ(out, a);
  EXPECT_FALSE(a->isa->asset_get_interface(a, "org.dravin.other", &out));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(a->isa->asset_add_ref(a), 0);
    EXPECT_EQ(a->isa->asset_release(a), 0);
  }
  EXPECT_EQ(w->_ref_cntr, 1);

  // A behavior and a style bag count in their resource count.
  dravin_test::event_log log;
  tool::handle<html::ctl> b(new dravin_test::recording_behavior("b", &log, 0));
  vom_asset_t* ba = html::ctl::get_asset(b);
  EXPECT_TRUE(ba->isa->asset_get_interface(ba, VOM_ASSET_INTERFACE, &out));
  EXPECT_EQ(b->_ref_cntr, 2);
  EXPECT_EQ(ba->isa->asset_release(ba), 1);
  EXPECT_EQ(html::ctl::get_asset(nullptr), nullptr);

  tool::handle<html::style_bag> bag(new html::style_bag());
  vom_asset_t* sa = bag->as_asset();
  EXPECT_EQ(sa->isa->asset_add_ref(sa), 2);
  EXPECT_EQ(sa->isa->asset_release(sa), 1);
  const vom_passport_t* pp = sa->isa->asset_get_passport(sa);
  ASSERT_NE(pp, nullptr);
  EXPECT_EQ(pp->n_methods, 0u);
  EXPECT_EQ(pp->n_properties, 0u);
}

}  // namespace
