// Every control of the master sheet as an author writes it, in every kind
// of container an author puts it in, driven as a user drives it: focus by
// Tab, keys, clicks, its popup opened, an item chosen and the popup
// closed. The view is headless but its updates go through a real update
// queue and its popups are real records, so relayouts happen where a
// window's do; the sanitizers watch every step. Each case is one row of
// the control table crossed with one row of the container table, and ends
// with the value (or the clicks) the steps must leave.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/calendar/html_calendar_date.h"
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
#include "engine/html/behaviors/html_ctl_terminal.h"
#include "engine/html/behaviors/lists/html_ctl_lists.h"
#include "engine/html/behaviors/lists/html_ctl_menu.h"
#include "engine/html/behaviors/lists/html_ctl_select.h"
#include "engine/html/behaviors/lists/html_ctl_vlist.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/html/view/html_window.h"
#include "engine/xgl/xgl_application.h"
#include "tests/support/list_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/view_painting.h"

namespace {

using html::element;
using html::pointi;

// A headless view whose requests go through a real update queue, as a
// window's do, and whose loader answers the framed page.
class queue_view : public html::headless_view {
 public:
  queue_view() : html::headless_view(html::sizei(640, 480)) {}
  html::update_queue* get_update_queue() override { return &q; }
  void add_to_update(element* e, html::update_kind kind) override { q.add_to_update(this, e, kind); }
  void request_update(element* e, html::update_kind kind) override { q.enqueue(this, e, kind); }
  bool absorb_change(element* e, uint32_t mask) override { return q.absorb_change(e, mask); }
  bool serve(html::request* rq) override {
    rq->view = this;
    const std::string url = rq->url.c_str();
    if (url.size() < 9 || url.compare(url.size() - 9, 9, "inner.htm") != 0) {
      rq->status = 404;
      rq->done.store(1);
      return false;
    }
    rq->data.clear();
    rq->data.push(reinterpret_cast<const unsigned char*>(framed.data()), uint32_t(framed.size()));
    rq->status = 200;
    rq->done.store(1);
    return true;
  }
  // As a window's popup: measured before it is placed.
  html::iwindow* create_popup_window(element* e, element* anchor, std::function<html::recti()> place,
                                     const html::popup_request& rq) override {
    measure_popup(e);
    e->min_content_width(this);
    e->min_content_height(this);
    return html::headless_view::create_popup_window(e, anchor, place, rq);
  }
  // The element that a popup record shows, at or above e.
  element* popup_window_root_of(element* e) override {
    for (element* x = e; x; x = x->parent_element())
      for (int i = 0; i < popups.size(); ++i)
        if (popups[i]->root_element() == x) return x;
    return nullptr;
  }
  // Paints the document, then each popup's element apart, as its window
  // would.
  void paint_all(gool::graphics* gx) {
    graphics = gx;
    invalidate(html::recti(0, 0, 640, 480));
    paint(nullptr, true);
    for (int i = 0; i < popups.size(); ++i) {
      tool::handle<element> root = popups[i]->root_element();
      if (!root || !root->state.is_popup() || !root->ldata) continue;
      root->prepare_drawing(this);
      root->draw(this, gx, root->view_position(this), html::DRAW_APART);
    }
    graphics = nullptr;
  }
  html::update_queue q;
  std::string framed;  // the page of the frame container
};

// A control as markup (the control's element has the id "c"), the steps
// that drive it and what they leave.
//
// Steps, separated by spaces:
//   tab          Tab until the focus is in the control (at most 8 times)
//   click        a click in the middle of the control
//   click:SEL    a click in the middle of the first element matching SEL
//                inside the control, its popups included
//   key:NAME     a key press (Down, Up, Left, Right, Enter, Escape, Space,
//                Home, End, PageDown, F4; "Alt+" before it holds Alt)
//   type:TEXT    characters typed
//   wait         half a second passes
// The result: the control's value as list_fixture's `printed` writes it,
// then " clicks=N" when buttons are counted.
struct control_row {
  const char* name;
  const char* markup;
  const char* steps;
  const char* result;
};

// A container: the markup around the control ("%" stands for it).
struct container_row {
  const char* name;
  const char* markup;
};

void PrintTo(const control_row& c, std::ostream* out) { *out << c.name; }
void PrintTo(const container_row& c, std::ostream* out) { *out << c.name; }

const control_row controls[] = {
    {"edit", "<input type=text id=c>", "tab type:ab key:Left type:x click type:y", "'axby'"},
    {"password", "<input type=password id=c>", "click type:pw key:Left type:x", "'pxw'"},
    {"number", "<input type=number id=c value=5 step=1>", "tab key:Up key:Up click:button.minus", "6"},
    {"textarea", "<textarea id=c></textarea>", "click type:ab key:Enter type:c", "'ab\nc'"},
    {"button", "<button id=c>Go</button>", "tab key:Space click", "false clicks=2"},
    {"checkbox", "<input type=checkbox id=c>", "click tab key:Space key:Space", "true"},
    {"radio", "<input type=radio name=r id=c value=a><input type=radio name=r id=d value=b>", "click", "'a'"},
    {"select-list",
     "<select size=4 id=c><option>a</option><option>b</option><option>c</option><option>d</option>"
     "<option>e</option></select>",
     "click:option:nth-child(2) key:Down", "'c'"},
    {"dropdown", "<select id=c><option>Apple</option><option>Banana</option><option>Cherry</option></select>",
     "click wait click:option:nth-child(3) wait", "'Cherry'"},
    {"dropdown-keys", "<select id=c><option>Apple</option><option>Banana</option><option>Cherry</option></select>",
     "tab key:Down click wait key:Down key:Enter wait", "'Cherry'"},
};

const container_row containers[] = {
    {"body", "%"},
    {"after-p", "<p>Some text before the control.</p>%"},
    {"after-text", "Text before %"},
    {"div", "<div>%</div>"},
    {"fieldset", "<fieldset><legend>Group</legend><label>Field</label> %</fieldset>"},
    {"table-cell", "<table><tr><td>Label</td><td>%</td></tr></table>"},
    {"flex", "<div style='display:flex'><span>Label</span>%</div>"},
    {"grid", "<div style='display:grid; grid-template-columns: 80px auto'><span>Label</span>%</div>"},
    {"scrolled",
     "<div id=scroller style='height:120px; overflow:auto'><div style='height:40px'></div>%"
     "<div style='height:400px'></div></div>"},
    {"popup", "<button id=anchor>Open</button><popup id=box>%</popup>"},
    {"frame", "<frame id=frame src=inner.htm style='width:400px; height:300px'></frame>"},
};

std::string page_of(const std::string& body) {
  return "<html><head><style>body { font-family: 'DejaVu Sans'; font-size: 13px; }</style></head><body>" + body +
         "</body></html>";
}

// The engine's key codes of the step names.
uint32_t key_code(const std::string& name) {
  static const struct {
    const char* name;
    uint32_t code;
  } keys[] = {{"Escape", 256}, {"Enter", 257}, {"Tab", 258}, {"Backspace", 259}, {"Right", 262},
              {"Left", 263},   {"Down", 264},  {"Up", 265},  {"PageUp", 266},    {"PageDown", 267},
              {"Home", 268},   {"End", 269},   {"F4", 293},  {"F10", 299},       {"Space", 32}};
  for (const auto& k : keys)
    if (name == k.name) return k.code;
  ADD_FAILURE() << "no key " << name;
  return 0;
}

// Counts the clicks of buttons (the "button-click" event) aimed at the
// control.
class click_counter : public html::ctl {
 public:
  bool on_behavior_event(html::view&, element*, html::event_behavior& evt) override {
    if (!evt.is_sinking() && evt.event_code() == html::EVENT_BUTTON_CLICK && evt.target && target &&
        evt.target->is_descendant_of(target, true))
      ++clicks;
    return false;
  }
  element* target = nullptr;
  int clicks = 0;
};

class ControlPlacement : public ::testing::TestWithParam<std::tuple<control_row, container_row>> {
 public:
  static void register_behaviors() {
    html::names_init(true);
    html::behavior::init_button_behaviors();
    html::behavior::init_frame_behaviors();
    html::behavior::init_htmlarea_behavior();
    html::behavior::init_textarea();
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
    v = new queue_view;
    v->set_app(xgl::app_instance());
  }
  void TearDown() override {
    v->q.clear();
    v->kill_all_element_timers();
    v->popups.clear();
    v->set_doc(nullptr);
    html::ctl_factory::reset_registry();
  }

  // Shows the control in the container; false when the page has no
  // control to drive.
  bool open(const control_row& c, const container_row& k) {
    std::string body = k.markup;
    const std::string control = c.markup;
    if (std::string(k.name) == "frame") {
      v->framed = page_of(control);
    } else {
      body.replace(body.find('%'), 1, control);
    }
    doc = dravin_test::parse(page_of(body), v);
    v->set_doc(doc);
    settle();
    if (std::string(k.name) == "popup") {
      element* box = find(doc, "#box");
      element* anchor = find(doc, "#anchor");
      if (!box || !anchor) return false;
      v->show_popup(box, anchor, html::popup_request());
      settle();
    }
    if (std::string(k.name) == "scrolled") {
      element* scroller = find(doc, "#scroller");
      if (!scroller) return false;
      scroller->set_scroll_y(v, 20, false);
      settle();
    }
    control_element = find_control();
    if (!control_element) return false;
    counter = new click_counter;
    counter->target = control_element;
    doc->append_behavior(v, counter);
    return true;
  }
  element* find(element* root, const char* selector) {
    const tool::ustring sel = tool::utf8_to_ustring(tool::make_slice(selector));
    return html::find_first(v, root, sel.chars(), false, true);
  }
  // The control's element: in the page, or in the frame's document.
  element* find_control() {
    if (element* c = find(doc, "#c")) return c;
    element* frame = find(doc, "#frame");
    if (!frame) return nullptr;
    for (element* child = frame->first_element_child(); child; child = child->next_element_sibling())
      if (child->is_document())
        if (element* c = find(child, "#c")) return c;
    return nullptr;
  }
  // Paints, runs what was posted and lets the timers of a moment fire.
  void settle(int turns = 3) {
    for (int i = 0; i < turns; ++i) {
      surface.reset(new test::xgl_surface(640, 480));
      v->paint_all(surface->gfx.ptr());
      v->clock->advance(20);
      v->pump();
    }
  }
  void mouse(uint32_t cmd, pointi p, uint32_t buttons) { test::send_mouse(v, cmd, p.x, p.y, buttons, 0); }
  void click_at(element* e) {
    ASSERT_TRUE(e);
    const html::recti box = e->box_pos_in(v, html::SPACE_VIEW);
    const pointi p((box.left() + box.right()) / 2, (box.top() + box.bottom()) / 2);
    mouse(2, p, 0);
    mouse(4, p, 1);
    mouse(3, p, 1);
    v->clock->advance(600);  // no double click with the next press
    settle();
  }
  void key(const std::string& name) {
    uint32_t mods = 0;
    std::string k = name;
    if (k.rfind("Alt+", 0) == 0) {
      mods = html::KEY_STATE_ALT;
      k = k.substr(4);
    }
    const uint32_t code = key_code(k);
    v->on_key(0, code, mods, tool::int_v());
    if (code == 32 && !mods) v->on_key(2, 32, 0, tool::int_v());
    v->on_key(1, code, mods, tool::int_v());
    settle();
  }
  void type(const std::string& text) {
    for (char ch : text) {
      v->on_key(2, uint32_t(uint8_t(ch)), 0, tool::int_v());
      settle(1);
    }
  }
  bool focus_in_control() {
    element* f = v->get_focus_element();
    return f && f->is_descendant_of(control_element, true);
  }
  void run(const std::string& steps) {
    std::istringstream in(steps);
    std::string step;
    while (in >> step) {
      SCOPED_TRACE(step);
      if (step == "tab") {
        for (int i = 0; i < 8 && !focus_in_control(); ++i) key("Tab");
        EXPECT_TRUE(focus_in_control()) << "Tab never reached the control";
      } else if (step == "click") {
        click_at(control_element);
      } else if (step.rfind("click:", 0) == 0) {
        element* part = find(control_element, step.substr(6).c_str());
        EXPECT_TRUE(part) << "no " << step.substr(6);
        if (part) click_at(part);
      } else if (step.rfind("key:", 0) == 0) {
        key(step.substr(4));
      } else if (step.rfind("type:", 0) == 0) {
        type(step.substr(5));
      } else if (step == "wait") {
        v->clock->advance(500);
        settle();
      } else {
        ADD_FAILURE() << "no step " << step;
      }
    }
  }
  std::string result(const control_row& c) {
    tool::value out;
    control_element->get_value_through_view(v, out, 0);
    std::string s = dravin_test::printed(out);
    if (std::string(c.result).find(" clicks=") != std::string::npos) s += " clicks=" + std::to_string(counter->clicks);
    return s;
  }

  tool::handle<queue_view> v;
  tool::handle<html::document> doc;
  std::unique_ptr<test::xgl_surface> surface;
  element* control_element = nullptr;
  tool::handle<click_counter> counter;
};

TEST_P(ControlPlacement, StepsLeaveTheirValue) {
  const control_row& c = std::get<0>(GetParam());
  const container_row& k = std::get<1>(GetParam());
  ASSERT_TRUE(open(c, k));
  run(c.steps);
  EXPECT_EQ(result(c), c.result);
}

std::string case_name(const ::testing::TestParamInfo<ControlPlacement::ParamType>& info) {
  std::string s = std::string(std::get<0>(info.param).name) + "_in_" + std::get<1>(info.param).name;
  for (char& ch : s)
    if (!isalnum(uint8_t(ch))) ch = '_';
  return s;
}

INSTANTIATE_TEST_SUITE_P(Matrix, ControlPlacement,
                         ::testing::Combine(::testing::ValuesIn(controls), ::testing::ValuesIn(containers)), case_name);

}  // namespace
