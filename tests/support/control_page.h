// Test support for the built-in controls as a window runs them, without a
// window: a headless view on the vector back end whose updates go through
// a real update queue (relayouts happen where a window's do), whose popups
// are measured before they are placed and painted apart as their windows
// paint them, and whose loader answers one framed page and lists the other
// requests the page sends. The behaviors of
// the document layer are registered for the page's life; input comes as
// the platform window delivers it (mouse presses and releases at view
// points, key downs, characters and key ups).
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/calendar/html_calendar_date.h"
#include "engine/html/behaviors/editors/html_ctl_edit.h"
#include "engine/html/behaviors/editors/html_ctl_htmlarea.h"
#include "engine/html/behaviors/editors/html_ctl_masked_edit.h"
#include "engine/html/behaviors/editors/html_ctl_plaintext.h"
#include "engine/html/behaviors/editors/html_ctl_richtext.h"
#include "engine/html/behaviors/editors/html_ctl_textarea.h"
#include "engine/html/behaviors/forms/html_ctl_button.h"
#include "engine/html/behaviors/forms/html_ctl_numeric.h"
#include "engine/html/behaviors/forms/html_ctl_slider.h"
#include "engine/html/behaviors/frames/html_ctl_frame.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/behaviors/html_ctl_hyperlink.h"
#include "engine/html/behaviors/html_ctl_terminal.h"
#include "engine/html/behaviors/lists/html_ctl_lists.h"
#include "engine/html/behaviors/lists/html_ctl_menu.h"
#include "engine/html/behaviors/lists/html_ctl_select.h"
#include "engine/html/behaviors/lists/html_ctl_vlist.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/events/html_key_codes.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/html/view/html_window.h"
#include "engine/xgl/xgl_application.h"
#include "tests/support/control_effects.h"
#include "tests/support/markup_support.h"
#include "tests/support/view_painting.h"

namespace dravin_test {

class control_view : public html::headless_view {
 public:
  static constexpr int W = 640, H = 480;
  control_view() : html::headless_view(html::sizei(W, H)) {}
  html::update_queue* get_update_queue() override { return &q; }
  void add_to_update(html::element* e, html::update_kind kind) override { q.add_to_update(this, e, kind); }
  void request_update(html::element* e, html::update_kind kind) override { q.enqueue(this, e, kind); }
  bool absorb_change(html::element* e, uint32_t mask) override { return q.absorb_change(e, mask); }
  // A URL ending in "inner.htm" is answered with `framed`; any other fails
  // and is listed in `sent` as its method, its URL and its parameters
  // ("POST http://forms.test/send name=value").
  bool serve(html::request* rq) override {
    rq->view = this;
    const std::string url = rq->url.c_str();
    const std::string inner = "inner.htm";
    const bool ours = url.size() >= inner.size() && url.compare(url.size() - inner.size(), inner.size(), inner) == 0;
    if (!ours) {
      std::string line = std::string(rq->method.length() ? rq->method.c_str() : "GET") + " " + url;
      for (int i = 0; i < rq->params.size(); ++i)
        line += " " + std::string(tool::to_utf8(rq->params[i].first).c_str()) + "=" +
                std::string(tool::to_utf8(rq->params[i].second).c_str());
      sent.push_back(line);
    }
    rq->data.clear();
    if (ours) rq->data.push(reinterpret_cast<const unsigned char*>(framed.data()), uint32_t(framed.size()));
    rq->status = ours ? 200 : 404;
    rq->done.store(1);
    return ours;
  }
  // A popup record that is shown for as long as the view lists it, as a
  // window's popup is: what closes shown popups (a key nobody took) closes
  // it too.
  class shown_popup : public html::popup {
   public:
    using html::popup::popup;
    int get_window_state() override { return html::WINDOW_SHOWN; }
  };
  // As a window's popup: measured before it is placed.
  html::iwindow* create_popup_window(html::element* e, html::element* anchor, std::function<html::recti()> place,
                                     const html::popup_request& rq) override {
    if (!e) return nullptr;
    measure_popup(e);
    e->min_content_width(this);
    e->min_content_height(this);
    tool::handle<html::popup> w =
        new shown_popup(rq.mode == html::POPUP_MODE_TOOLTIP ? html::WINDOW_TYPE_ONE : html::WINDOW_POPUP);
    w->set_root_element(e);
    w->set_anchor_element(anchor);
    w->set_owner(anchor);
    {
      std::lock_guard<std::recursive_mutex> hold(pump_lock);
      popups.push(tool::handle<html::iwindow>(w.ptr()));
    }
    if (place) w->placement = place();
    return w;
  }
  // The element that a popup record shows, at or above e.
  html::element* popup_window_root_of(html::element* e) override {
    for (html::element* x = e; x; x = x->parent_element())
      for (int i = 0; i < popups.size(); ++i)
        if (popups[i]->root_element() == x) return x;
    return nullptr;
  }
  // Paints the document, then each popup's element apart over it, as its
  // window would.
  void paint_all(gool::graphics* gx) {
    graphics = gx;
    invalidate(html::recti(0, 0, W, H));
    paint(nullptr, true);
    for (int i = 0; i < popups.size(); ++i) {
      tool::handle<html::element> root = popups[i]->root_element();
      if (!root || !root->state.is_popup() || !root->ldata) continue;
      root->prepare_drawing(this);
      root->draw(this, gx, root->view_position(this), html::DRAW_APART);
    }
    graphics = nullptr;
  }
  html::update_queue q;
  std::string framed;
  std::vector<std::string> sent;
};

// The engine's key codes of the names the tests write: Escape, Enter, Tab,
// Backspace, Delete, Right, Left, Down, Up, PageUp, PageDown, Home, End,
// F1 to F12, Space, Alt (the left one), Menu (the context-menu key), a
// letter or a digit; 0 for another name.
inline uint32_t key_code_named(const std::string& name) {
  static const struct {
    const char* name;
    uint32_t code;
  } keys[] = {{"Escape", html::KEY_ESCAPE},
              {"Enter", html::KEY_ENTER},
              {"Tab", html::KEY_TAB},
              {"Backspace", html::KEY_BACKSPACE},
              {"Delete", html::KEY_DELETE},
              {"Right", html::KEY_ARROW_RIGHT},
              {"Left", html::KEY_ARROW_LEFT},
              {"Down", html::KEY_ARROW_DOWN},
              {"Up", html::KEY_ARROW_UP},
              {"PageUp", html::KEY_PAGE_UP},
              {"PageDown", html::KEY_PAGE_DOWN},
              {"Home", html::KEY_HOME},
              {"End", html::KEY_END},
              {"Space", html::KEY_SPACE},
              {"Alt", html::KEY_ALT_LEFT},
              {"Menu", html::KEY_CONTEXT_MENU}};
  for (const auto& k : keys)
    if (name == k.name) return k.code;
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    const int n = std::atoi(name.c_str() + 1);
    if (n >= 1 && n <= 12) return uint32_t(html::KEY_F1 + n - 1);
  }
  if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9')))
    return uint32_t(name[0]);
  return 0;
}

class ControlPage : public ::testing::Test {
 public:
  static void register_behaviors() {
    html::names_and_styles_init(true);
    html::behavior::init_button_behaviors();
    html::behavior::init_frame_behaviors();
    html::behavior::init_hyperlink_behavior();
    html::behavior::init_htmlarea_behavior();
    html::behavior::init_text_inputs();
    html::behavior::init_select_behaviors();
    html::behavior::init_date_behaviors();
    html::behavior::init_masked_edit_behavior();
    html::behavior::init_slider_behaviors();
    html::behavior::init_menu_behaviors();
    html::behavior::init_numeric_behaviors();
    html::behavior::init_list_behaviors();
    html::behavior::vlist_ctl::register_factory();
    html::behavior::init_richtext_behavior();
    html::behavior::init_plaintext_behavior();
    html::behavior::init_terminal();
  }
  void SetUp() override {
    register_behaviors();
    v = new control_view;
    v->set_app(xgl::app_instance());
  }
  void TearDown() override {
    v->q.clear();
    v->kill_all_element_timers();
    v->popups.clear();
    v->set_doc(nullptr);
    html::ctl_factory::reset_registry();
  }
  // The body's markup in a page of DejaVu Sans at 13 pixels, shown and
  // settled.
  static std::string page_of(const std::string& body) {
    return "<html><head><style>body { font-family: 'DejaVu Sans'; font-size: 13px; }</style></head><body>" + body +
           "</body></html>";
  }
  // With `witnessed` set, a new control_witness on the document plays the
  // page's script from the first moment (before the first paint, when a
  // virtual list asks for its first records).
  void show(const std::string& markup) {
    doc = parse(markup, v);
    v->set_doc(doc);
    v->sent.clear();
    witness = nullptr;
    if (witnessed) {
      witness = new control_witness;
      doc->append_behavior(v, witness);
    }
    settle();
  }
  // The control's value, then what its steps did (control_effects.h): the
  // witness's effects, the requests sent, the state the user sees.
  std::string effects(html::element* control) {
    std::string s = effects_of(v, control, witness, surface.get());
    for (const std::string& line : v->sent) s += " sent='" + line + "'";
    return s;
  }
  html::element* find(html::element* root, const char* selector) {
    const tool::ustring sel = tool::utf8_to_ustring(tool::make_slice(selector));
    return html::find_first(v, root, sel.chars(), false, true);
  }
  html::element* el(const char* selector) { return find(doc, selector); }
  // Paints, runs what was posted and lets the timers of a moment fire.
  // With `witnessed` set, a virtual list that is the control gets its data
  // set as soon as it is painted, before it asks for its first records.
  void settle(int turns = 3) {
    for (int i = 0; i < turns; ++i) {
      surface.reset(new test::xgl_surface(control_view::W, control_view::H));
      v->paint_all(surface->gfx.ptr());
      if (witnessed) serve_records();
      v->clock->advance(20);
      v->pump();
    }
  }
  void serve_records() {
    html::element* c = control();
    if (c && c->find_behavior(tool::make_slice("virtual-list")) && !c->find_behavior(tool::make_slice("records")))
      c->append_behavior(v, new record_server);
  }
  // The control ("#c"): in the page, or in a frame's document.
  html::element* control() {
    if (!doc) return nullptr;
    if (html::element* c = find(doc, "#c")) return c;
    html::element* frame = find(doc, "#frame");
    if (!frame) return nullptr;
    for (html::element* child = frame->first_element_child(); child; child = child->next_element_sibling())
      if (child->is_document())
        if (html::element* c = find(child, "#c")) return c;
    return nullptr;
  }
  // A press and a release in the middle of the element's border box, the
  // pointer moved there first; then time enough that the next press is no
  // double click.
  void click_at(html::element* e, uint32_t button = 1) {
    ASSERT_TRUE(e);
    const html::recti box = e->box_pos_in(v, html::SPACE_VIEW);
    const html::pointi p((box.left() + box.right()) / 2, (box.top() + box.bottom()) / 2);
    test::send_mouse(v, html::MOUSE_MOVE, p.x, p.y, 0, 0);
    test::send_mouse(v, html::MOUSE_DOWN, p.x, p.y, button, 0);
    test::send_mouse(v, html::MOUSE_UP, p.x, p.y, button, 0);
    v->clock->advance(600);
    settle();
  }
  // A key pressed and released ("Alt+Down", "Shift+F10", "Ctrl+End"; Space
  // also types its character).
  void key(const std::string& name) {
    uint32_t mods = 0;
    std::string k = name;
    for (;;) {
      if (k.rfind("Alt+", 0) == 0) {
        mods |= html::KEY_STATE_ALT;
        k = k.substr(4);
      } else if (k.rfind("Shift+", 0) == 0) {
        mods |= html::KEY_STATE_SHIFT;
        k = k.substr(6);
      } else if (k.rfind("Ctrl+", 0) == 0) {
        mods |= html::KEY_STATE_CONTROL;
        k = k.substr(5);
      } else {
        break;
      }
    }
    const uint32_t code = key_code_named(k);
    EXPECT_NE(code, 0u) << "no key " << k;
    v->on_key(html::KEY_DOWN, code, mods, tool::int_v());
    if (code == html::KEY_SPACE && !mods) v->on_key(html::KEY_CHAR, html::KEY_SPACE, 0, tool::int_v());
    v->on_key(html::KEY_UP, code, mods, tool::int_v());
    settle();
  }
  // Characters typed as a keyboard types them: the key goes down, its
  // character comes, the key goes up (a character without a key of its own
  // here comes alone).
  void type(const std::string& text) {
    for (char ch : text) {
      const uint32_t k = std::isalnum(uint8_t(ch)) ? uint32_t(std::toupper(uint8_t(ch))) : 0;
      if (k) v->on_key(html::KEY_DOWN, k, 0, tool::int_v());
      v->on_key(html::KEY_CHAR, uint32_t(uint8_t(ch)), 0, tool::int_v());
      if (k) v->on_key(html::KEY_UP, k, 0, tool::int_v());
      settle(1);
    }
  }
  bool focus_in(html::element* control) {
    html::element* f = v->get_focus_element();
    return f && control && f->is_descendant_of(control, true);
  }
  // Drives a control as a user does, by steps separated by spaces:
  //   tab          Tab until the focus is in the control (at most 8 times)
  //   click        a click in the middle of the control
  //   click:SEL    a click in the middle of the first element matching SEL
  //                inside the control, its popups included
  //   key:NAME     a key press (Down, Up, Left, Right, Enter, Escape, Space,
  //                Home, End, PageDown, F4; "Alt+" before it holds Alt)
  //   type:TEXT    characters typed
  //   wait         half a second passes
  //   focused      the focus must be in the control
  //   value:TEXT   the page's script sets the control's value: TEXT read as
  //                a setting's text (a number, true or false, else the text)
  void run_steps(html::element* control, const std::string& steps) {
    size_t at = 0;
    while (at < steps.size()) {
      const size_t end = steps.find(' ', at);
      const std::string step = steps.substr(at, end == std::string::npos ? std::string::npos : end - at);
      at = end == std::string::npos ? steps.size() : end + 1;
      if (step.empty()) continue;
      SCOPED_TRACE(step);
      if (step == "tab") {
        for (int i = 0; i < 8 && !focus_in(control); ++i) key("Tab");
        EXPECT_TRUE(focus_in(control)) << "Tab never reached the control";
      } else if (step == "focused") {
        EXPECT_TRUE(focus_in(control)) << "the control does not have the focus";
      } else if (step == "click") {
        click_at(control);
      } else if (step.rfind("click:", 0) == 0) {
        html::element* part = find(control, step.substr(6).c_str());
        EXPECT_TRUE(part) << "no " << step.substr(6);
        if (part) click_at(part);
      } else if (step.rfind("key:", 0) == 0) {
        key(step.substr(4));
      } else if (step.rfind("type:", 0) == 0) {
        type(step.substr(5));
      } else if (step.rfind("value:", 0) == 0) {
        const tool::ustring text = tool::utf8_to_ustring(tool::make_slice(step.substr(6).c_str()));
        control->set_value_through_view(v, tool::value_from_string(text.chars()), 0);
        settle();
      } else if (step == "wait") {
        v->clock->advance(500);
        settle();
      } else {
        ADD_FAILURE() << "no step " << step;
      }
    }
  }

  tool::handle<control_view> v;
  tool::handle<html::document> doc;
  bool witnessed = false;
  tool::handle<control_witness> witness;
  std::unique_ptr<test::xgl_surface> surface;
};

}  // namespace dravin_test
