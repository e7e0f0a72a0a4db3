// The view's popups over a headless view whose popup windows are records
// in memory: showing (the placement and animation a request ends with),
// looking records up, closing and forgetting them, the element under a
// point with popups and layers above the document, and the tooltips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/dom/html_attribute_change.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_airborn.h"
#include "engine/html/view/html_enum_from_value.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/tool/tl_ustring.h"
#include "tests/support/event_recorder.h"
#include "tests/support/markup_support.h"
#include "tests/support/pixel_view.h"
#include "tests/support/report_recorder.h"

namespace {

using html::element;

std::string id_of(const element* e) {
  if (!e) return "-";
  const tool::ustring id = e->get_id_attr();
  return id.is_empty() ? std::string(e->is_document() ? "doc" : "?") : std::string(tool::to_utf8(id).c_str());
}

// Records what reaches the elements: behavior events as "code@element<source"
// (bubbling only), mouse events as "code-word@element", and every request
// the platform is asked to make a window for.
class popup_view : public html::headless_view {
 public:
  bool element_on_behavior_event(element* e, html::event_behavior& evt) override {
    if (!evt.is_sinking() && e == evt.target.ptr() && evt.event_code() == 19) note(evt);
    return html::headless_view::element_on_behavior_event(e, evt);
  }
  // "popup-dismissed" is posted: noted when posted, in order with the rest.
  bool post_event(const html::event_behavior& evt, bool replace_equal) override {
    if (evt.event_code() == 9) note(evt);
    if (evt.event_code() == 17)
      visibility.push_back("17@" + id_of(evt.target) + "<" + id_of(evt.source) + ":" + std::to_string(evt.reason));
    return html::headless_view::post_event(evt, replace_equal);
  }
  void note(const html::event_behavior& evt) {
    events.push_back(std::to_string(evt.event_code()) + "@" + id_of(evt.target) + "<" + id_of(evt.source));
  }
  bool element_on_mouse(element* e, html::event_mouse& evt) override {
    mouse.push_back(std::to_string(evt.code_word & 0xFFFF) + "@" + id_of(e));
    return html::headless_view::element_on_mouse(e, evt);
  }
  html::iwindow* create_popup_window(element* e, element* anchor, std::function<html::recti()> place,
                                     const html::popup_request& rq) override {
    requests.push_back(rq);
    return html::headless_view::create_popup_window(e, anchor, place, rq);
  }
  void post_functor(std::function<void()> task) override { tasks.push_back(std::move(task)); }
  void run_tasks() {
    std::vector<std::function<void()>> now;
    now.swap(tasks);
    for (auto& t : now) t();
  }
  std::vector<std::string> events;
  std::vector<std::string> visibility;
  std::vector<std::string> mouse;
  std::vector<html::popup_request> requests;
  std::vector<std::function<void()>> tasks;
};

// A 400 x 300 client area on a work area of its size: a button row at the
// top, popups (hidden until shown) below the page.
const char* const page =
    "<html><head><style>"
    "popup, menu { display:none } popup:popup, menu:popup { display:block }"
    "</style></head><body style='margin:0'>"
    "<div id=a tabindex=0 style='margin:50px; width:100px; height:20px'>anchor <span id=in-a>x</span></div>"
    "<div id=b tabindex=0 style='width:100px; height:20px'>other</div>"
    "<popup id=pa style='width:80px; height:40px'>A <button id=in-pa>b</button></popup>"
    "<popup id=pb style='width:60px; height:30px'>B <span id=in-pb>c</span></popup>"
    "<popup id=pc style='width:60px; height:30px'>C</popup>"
    "<menu id=m style='width:80px; height:40px'><li id=item>x</li></menu>"
    "</body></html>";

struct ViewPopups : ::testing::Test {
  tool::handle<popup_view> v = new popup_view;
  tool::handle<html::document> doc;
  virtual const char* markup() const { return page; }
  void SetUp() override {
    v->set_client_size(html::sizei(400, 300));
    v->work_area = html::recti(0, 0, 400, 300);
    doc = dravin_test::parse(markup(), v);
    v->set_doc(doc);
    v->layout_document();
  }
  void TearDown() override {
    v->popups.clear();
    v->airborn_elements.clear();
    v->set_doc(nullptr);
  }
  element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  void set_style(element* e, const std::string& css) {
    html::set_attribute(v, e, html::symbol_v(gool::symbol_of("style").id()), tool::ustring(tool::string(css.c_str())));
  }
  bool show(const char* popup, const char* anchor, html::popup_request rq = html::popup_request()) {
    return v->show_popup(el(popup), anchor ? el(anchor) : nullptr, rq);
  }
  // The roots of the listed records, oldest first.
  std::string listed() {
    std::string s;
    for (const auto& w : v->popups) s += (s.empty() ? "" : " ") + id_of(w->root_element());
    return s;
  }
  std::string events() {
    std::string s;
    for (const auto& e : v->events) s += (s.empty() ? "" : " ") + e;
    v->events.clear();
    return s;
  }
};

// --- showing --------------------------------------------------------------------------------------

TEST_F(ViewPopups, ThePlacementComesFromTheRequestThenThePopupThenTheAnchor) {
  struct row {
    const char* popup_style;
    const char* anchor_style;
    uint32_t requested;
    uint32_t want;
    const char* why;
  } rows[] = {
      {"", "", 0, 18, "nobody declares a position: 18"},
      {"", "bottom-right top-left", 0, (7u << 16) | 3u, "the anchor's two points"},
      {"top-right bottom-left", "bottom-right top-left", 0, (1u << 16) | 9u, "the popup's points win"},
      {"top-left", "bottom-right top-left", 0, (7u << 16) | 3u, "the popup's point, the anchor's point on the anchor"},
      {"top-left", "", 0, (7u << 16) | 18u, "only a popup point: the anchor's side stays 18"},
      {"top-right bottom-left", "", 23, 23, "a request's own code stands"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    v->requests.clear();
    set_style(el("pa"),
              std::string("width:80px; height:40px; ") + (*r.popup_style ? "popup-position:" : "") + r.popup_style);
    set_style(el("a"), std::string("margin:50px; width:100px; height:20px; ") +
                           (*r.anchor_style ? "popup-position:" : "") + r.anchor_style);
    doc->reset_styles_deep();
    v->layout_document();
    html::popup_request rq;
    rq.placement = r.requested;
    ASSERT_TRUE(show("pa", "a", rq));
    ASSERT_EQ(v->requests.size(), 1u);
    EXPECT_EQ(v->requests[0].placement, r.want);
    v->update_popup_of(el("pa"), false);
    EXPECT_EQ(listed(), "");
  }
}

TEST_F(ViewPopups, TheAnimationFieldsComeFromTheAnchorsMapFirst) {
  auto map = [](std::initializer_list<std::pair<const char16_t*, tool::value>> items) {
    tool::value m = tool::value::make_map();
    for (const auto& [k, val] : items) m.set_item(tool::value(tool::ustring(k)), val);
    return m;
  };
  const tool::value slide = map({{u"type", tool::value(tool::ustring(u"SLIDE"))},
                                 {u"axis", tool::value(tool::ustring(u"horizontal"))},
                                 {u"duration", tool::value(1)}});
  const tool::value roll = map({{u"type", tool::value(tool::ustring(u"roll"))}, {u"heading", tool::value(1)}});
  // The anchor's map over the popup's: the popup's heading is not taken.
  dravin_test::own_style(el("a")).popup_animation = slide;
  dravin_test::own_style(el("pa")).popup_animation = roll;
  html::popup_request rq;
  rq.animation_axis = 0;  // the request's own field wins
  ASSERT_TRUE(show("pa", "a", rq));
  const html::popup_request& got = v->requests.at(0);
  EXPECT_EQ(got.animation_type.val(), 3);
  EXPECT_EQ(got.animation_axis.val(), 0);
  EXPECT_FALSE(got.animation_heading.is_defined());
  EXPECT_EQ(got.animation_duration.val(), 1000u) << "an integer is whole seconds";
  v->update_popup_of(el("pa"), false);
  // Only the popup has a map with a type alone: the set type stays, the
  // duration is 200 ms.
  v->requests.clear();
  el("a")->c_style = nullptr;
  dravin_test::own_style(el("pb")).popup_animation = map({{u"type", tool::value(tool::ustring(u"blend"))}});
  html::popup_request typed;
  typed.animation_type = 4;
  ASSERT_TRUE(show("pb", "b", typed));
  EXPECT_EQ(v->requests.at(0).animation_type.val(), 4);
  EXPECT_EQ(v->requests.at(0).animation_duration.val(), 200u);
}

TEST_F(ViewPopups, AnAnchorInsideThePopupIsRefusedWithNothingChanged) {
  EXPECT_FALSE(show("pa", "in-pa"));
  EXPECT_FALSE(show("pa", "pa"));
  EXPECT_EQ(listed(), "");
  EXPECT_FALSE(el("pa")->state.is_popup());
  EXPECT_TRUE(v->requests.empty());
}

TEST_F(ViewPopups, ShowingAPopupMarksItAndItsAnchorAndReShowingMakesNoSecondWindow) {
  ASSERT_TRUE(show("pa", "a"));
  ASSERT_TRUE(show("pb", "in-pa"));
  EXPECT_EQ(listed(), "pa pb");
  EXPECT_TRUE(el("pa")->state.is_popup());
  EXPECT_TRUE(el("a")->state.is_owns_popup());
  EXPECT_TRUE(el("pa")->is_popup_root());
  EXPECT_EQ(v->popups[0]->popup_kind, 1);
  // Showing pa again only places it: no new window, pb stays open.
  ASSERT_TRUE(show("pa", "a"));
  EXPECT_EQ(v->popup_windows_made, 2);
  EXPECT_EQ(listed(), "pa pb");
  // No window for it: the element is not left a popup.
  v->refuse_popups = true;
  EXPECT_FALSE(show("pc", "b"));
  EXPECT_FALSE(el("pc")->state.is_popup());
  EXPECT_FALSE(el("b")->state.is_owns_popup());
}

TEST_F(ViewPopups, ATooltipClosesNoPopupAMenuClosesThoseOutsideItsAnchor) {
  ASSERT_TRUE(show("pa", "a"));
  ASSERT_TRUE(show("pb", "in-pa"));
  html::popup_request tip(html::POPUP_MODE_TOOLTIP, 32, html::pointi(10, 10), 1);
  ASSERT_TRUE(show("pc", "b", tip));
  EXPECT_EQ(listed(), "pa pb pc");
  EXPECT_TRUE(v->popups[2]->is_type_one());
  EXPECT_FALSE(el("b")->state.is_owns_popup()) << "a transient popup owns nothing";
  v->update_popup_of(el("pc"), false);
  // A menu anchored inside pb keeps pa and pb; one anchored at b closes both.
  ASSERT_TRUE(show("m", "in-pb"));
  EXPECT_EQ(listed(), "pa pb m");
  v->update_popup_of(el("m"), false);
  events();
  ASSERT_TRUE(show("m", "b"));
  EXPECT_EQ(listed(), "m");
  EXPECT_EQ(events(), "19@pb<in-pa 9@pb<in-pa 19@pa<a 9@pa<a") << "the inner popup first";
}

// The popup of an anchor is the newest of those it owns, a transient one
// included; the anchor of an inner popup is not the outer one's.
TEST_F(ViewPopups, ThePopupAnchoredAtAnElementIsTheNewest) {
  ASSERT_TRUE(show("pa", "a"));
  EXPECT_EQ(id_of(v->popup_anchored_at(el("a"))), "pa");
  html::popup_request tip(html::POPUP_MODE_TOOLTIP, 32, html::pointi(10, 10), 1);
  ASSERT_TRUE(show("pc", "a", tip));
  EXPECT_EQ(listed(), "pa pc");
  EXPECT_EQ(id_of(v->popup_anchored_at(el("a"))), "pc");
  v->update_popup_of(el("pc"), false);
  EXPECT_EQ(id_of(v->popup_anchored_at(el("a"))), "pa");
  ASSERT_TRUE(show("pb", "in-pa"));
  EXPECT_EQ(listed(), "pa pb");
  EXPECT_EQ(id_of(v->popup_anchored_at(el("in-pa"))), "pb");
  EXPECT_EQ(id_of(v->popup_anchored_at(el("a"))), "pa");
  EXPECT_EQ(id_of(v->popup_anchored_at(el("b"))), "-");
  EXPECT_EQ(id_of(v->popup_anchored_at(nullptr)), "-");
}

// --- closing and forgetting --------------------------------------------------------------------------

TEST_F(ViewPopups, ClosingNeverClosesAPopupForAnElementItContains) {
  ASSERT_TRUE(show("pa", "a"));
  ASSERT_TRUE(show("pb", "in-pa"));
  v->close_popups_of(el("in-pb"));
  EXPECT_EQ(listed(), "pa pb");
  v->close_owned_popups(el("pb"));
  EXPECT_EQ(listed(), "pa pb");
  // The anchor of pa going closes pb (opened from inside pa) first.
  v->close_popups_of(el("a"));
  EXPECT_EQ(listed(), "");
  EXPECT_EQ(events(), "19@pb<in-pa 9@pb<in-pa 19@pa<a 9@pa<a");
  EXPECT_FALSE(el("a")->state.is_owns_popup());
  EXPECT_FALSE(el("pa")->state.is_popup());
  // An element without a record still hears its own dismissing.
  v->update_popup_of(el("b"), false);
  EXPECT_EQ(events(), "19@b<b");
}

TEST_F(ViewPopups, TheKeepFlagGivesTheFocusBackLater) {
  ASSERT_TRUE(show("pa", "a"));
  v->set_focus_element(el("in-pa"), html::FOCUS_BY_PROGRAM, false);
  v->tasks.clear();
  v->update_popup_of(el("pa"), true);
  EXPECT_NE(v->get_focus_element(), el("a")) << "not during the call";
  EXPECT_FALSE(v->tasks.empty());
  v->run_tasks();
  EXPECT_EQ(v->get_focus_element(), el("a"));
  // Without the flag the owner is forgotten: no focus is posted back for it.
  ASSERT_TRUE(show("pb", "b"));
  v->tasks.clear();
  v->update_popup_of(el("pb"), false);
  v->run_tasks();
  EXPECT_EQ(v->get_focus_element(), el("a"));
}

TEST_F(ViewPopups, AHoverInsideAClosingPopupMovesToItsAnchorWithTwoLeavePasses) {
  ASSERT_TRUE(show("pb", "b"));
  v->hover_element = el("in-pb");
  v->mouse.clear();
  v->update_popup_of(el("pb"), false);
  EXPECT_EQ(v->hover_element.ptr(), el("b"));
  // Sinking from the top of the chain below pb down to the old hover, then
  // bubbling back up.
  std::vector<std::string> want = {"32769@in-pb", "1@in-pb"};
  std::vector<std::string> leaves;
  for (const auto& m : v->mouse)
    if (m.rfind("32769@", 0) == 0 || m.rfind("1@", 0) == 0) leaves.push_back(m);
  EXPECT_EQ(leaves, want);
}

TEST_F(ViewPopups, ForgettingARecordTwiceAnswersFalseAndSendsNothing) {
  ASSERT_TRUE(show("pa", "a"));
  tool::handle<html::iwindow> w = v->popups[0];
  v->popups[0]->set_owner(nullptr);
  EXPECT_TRUE(v->forget_window(w));
  EXPECT_EQ(events(), "9@pa<a");
  dravin_test::report_recorder reports;
  EXPECT_FALSE(v->forget_window(w));
  EXPECT_EQ(reports.count("idx >= 0"), 1);
  EXPECT_EQ(events(), "");
}

TEST_F(ViewPopups, ATooltipTheDocumentMadeIsReleasedWhenForgotten) {
  element* tip = doc->create_tooltip(v, tool::ustring(u"hello"), html::document::TOOLTIP_TEXT, el("b"));
  ASSERT_TRUE(tip);
  ASSERT_EQ(doc->out_of_flow_roots.size(), 1);
  ASSERT_TRUE(v->show_popup(tip, el("b"), html::popup_request(html::POPUP_MODE_TOOLTIP, 32, html::pointi(5, 5), 1)));
  v->destroy_transient_popups();
  EXPECT_EQ(listed(), "");
  EXPECT_EQ(doc->out_of_flow_roots.size(), 0);
}

TEST_F(ViewPopups, ClosingLaterPostsOneTaskAndVisibilityChangesReplaceEachOther) {
  ASSERT_TRUE(show("pa", "a"));
  EXPECT_TRUE(v->close_popups_later());
  EXPECT_TRUE(v->close_popups_later());
  EXPECT_EQ(listed(), "pa") << "not at once";
  v->clock->advance(20);  // the idle turn
  v->pump();
  EXPECT_EQ(listed(), "");
  EXPECT_FALSE(v->popups_closing_later);
  const unsigned before = v->pending_idle_count();
  v->post_visibility_change(el("b"), true);
  v->post_visibility_change(el("b"), false);
  EXPECT_EQ(v->visibility, (std::vector<std::string>{"17@b<b:1", "17@b<b:0"}));
  EXPECT_EQ(v->pending_idle_count(), before + 1) << "the second replaced the first";
}

// --- looking up ---------------------------------------------------------------------------------------

TEST_F(ViewPopups, LookupsAnswerOpenPopupsOnly) {
  ASSERT_TRUE(show("pa", "a"));
  EXPECT_EQ(v->find_popup_by_element(el("pa")), v->popups[0].ptr());
  EXPECT_EQ(v->find_popup_by_element(el("pb")), nullptr);
  EXPECT_TRUE(v->element_popup_is_open(el("pa")));
  EXPECT_EQ(v->popup_anchor_of(el("pa")), el("a"));
  // A tool window showing an element is no open popup.
  v->popups[0]->set_window_type(html::WINDOW_TOOL);
  EXPECT_FALSE(v->element_popup_is_open(el("pa")));
  EXPECT_EQ(v->popup_anchor_of(el("pa")), nullptr);
}

TEST_F(ViewPopups, ClosingPopupsOutsideAnElementKeepsThoseOnItsOwnerChain) {
  struct row {
    const char* at;
    const char* left;
  } rows[] = {
      {"in-pb", "pa pb"},  // inside B, which was opened from inside A
      {"in-pa", "pa"},     // inside A only
      {"b", ""},           // the document outside A: both, B first
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.at);
    ASSERT_TRUE(show("pa", "a"));
    ASSERT_TRUE(show("pb", "in-pa"));
    events();
    v->close_popups_outside(el(r.at));
    EXPECT_EQ(listed(), r.left);
    if (!*r.left) EXPECT_EQ(events(), "19@pb<in-pa 9@pb<in-pa 19@pa<a 9@pa<a");
    v->close_popups_of(el("a"));
  }
}

// --- the element under a point --------------------------------------------------------------------

// A popup shown from inside a horizontal row is laid out by the row's
// height pass against its anchor and keeps its place; it takes no room in
// the row.
const char* const row_page =
    "<html><head><style>"
    "popup { display:none } popup:popup { display:block }"
    "</style></head><body style='margin:0'>"
    "<div id=row style='flow:horizontal; width:300px; height:30px'>"
    "<div id=ra style='width:100px'>anchor</div><popup id=pr style='width:80px; height:40px'>in the row</popup>"
    "<div id=rb style='width:100px'>after</div></div>"
    "</body></html>";

struct RowPopups : ViewPopups {
  const char* markup() const override { return row_page; }
};

TEST_F(RowPopups, APopupInARowIsPlacedByTheRowsHeightPass) {
  html::popup_request rq(html::POPUP_MODE_POPUP, 0xFFFF0007u, html::pointi(150, 60), 1);
  ASSERT_TRUE(show("pr", "ra", rq));
  const html::pointi placed = el("pr")->box_pos_in(v, html::SPACE_VIEW).p1;
  const html::pointi after = el("rb")->box_pos_in(v, html::SPACE_VIEW).p1;
  // The row is laid out again from nothing: only its own passes can give
  // the popup a layout now.
  el("row")->drop_layout(v);
  v->layout_document();
  ASSERT_TRUE(el("pr")->ldata && el("pr")->ldata.ptr() != element::null_layout_data());
  EXPECT_EQ(el("pr")->ldata->dim, html::sizei(80, 40));
  EXPECT_EQ(el("pr")->box_pos_in(v, html::SPACE_VIEW).p1, placed);
  EXPECT_EQ(el("rb")->box_pos_in(v, html::SPACE_VIEW).p1, after);
  EXPECT_EQ(el("rb")->box_pos_in(v, html::SPACE_VIEW).p1.x, 100);  // the popup takes no room
}

TEST_F(ViewPopups, ElementAtTakesPopupsThenLayersThenCaptureThenTheDocument) {
  auto at = [this](int x, int y) { return id_of(v->find_element_at(html::pointi(x, y), true)); };
  html::popup_request rq(html::POPUP_MODE_POPUP, 0xFFFF0007u, html::pointi(200, 100), 1);
  ASSERT_TRUE(show("pa", "a", rq));  // 80 x 40 at (200, 100)
  rq.position = html::pointi(240, 120);
  ASSERT_TRUE(show("pb", "in-pa", rq));  // 60 x 30 at (240, 120), over pa's corner
  const struct {
    const char* id;
    int x, y;
  } boxes[] = {{"pa", 200, 100}, {"pb", 240, 120}};
  for (const auto& b : boxes) ASSERT_EQ(el(b.id)->box_pos_in(v, html::SPACE_VIEW).p1, html::pointi(b.x, b.y)) << b.id;
  EXPECT_EQ(at(275, 135), "pb") << "the newer popup wins";
  EXPECT_EQ(at(205, 135), "pa");
  EXPECT_EQ(at(140, 65), "?") << "outside every popup the document answers: the body";
  // A layer over the body, where it covers the point, answers.
  element* layer = el("b");
  layer->set_airborn(new html::airborn_ctx);
  layer->airborn()->pos = html::pointi(50, 50);
  v->airborn_elements.push(layer);
  EXPECT_EQ(at(250, 125), "pb") << "popups lie above the layers";
  EXPECT_EQ(at(140, 65), "b");
  // During a capture a point outside the capture element answers it.
  v->airborn_elements.clear();
  v->set_capture(el("a"));
  EXPECT_EQ(at(390, 290), "a");
  EXPECT_EQ(at(250, 125), "pb") << "popups before the capture";
  v->set_capture(nullptr);
  // A record whose element went is dropped the first time a point is asked.
  v->popups[1]->set_root_element(nullptr);
  EXPECT_EQ(at(275, 135), "pa");
  EXPECT_EQ(listed(), "pa");
  v->set_doc(nullptr);
  EXPECT_EQ(v->find_element_at(html::pointi(205, 105), true), nullptr) << "no document: nothing";
}

// --- tooltips ---------------------------------------------------------------------------------------

const char* const tips_page =
    "<html><head><style>div, p { height:20px; width:200px } .cut { width:30px; overflow-x:hidden;"
    " white-space:nowrap; text-overflow:ellipsis } .wide { display:inline-block; width:100px; height:10px "
    "}</style></head><body style='margin:0'>"
    "<div id=both title='T' tooltip='&lt;b&gt;M&lt;/b&gt;'>both</div>"
    "<div id=markup title='' tooltip='&lt;b id=bold&gt;M&lt;/b&gt;'>markup</div>"
    "<p id=para title='P'><span id=inner>in</span></p>"
    "<div title='outer'><div id=noid titleid='nosuch'>x</div></div>"
    "<div id=byid titleid='src'>y</div><div id=src>source</div>"
    "<div id=cut class=cut><span class=wide>wide</span></div>"
    "<div id=cutrtl class=cut style='direction:rtl'><span class=wide>wide</span></div>"
    "<div id=asked title='T'>asked</div>"
    "<div id=plain>plain</div>"
    "</body></html>";

struct ViewTooltips : ViewPopups {
  const char* markup() const override { return tips_page; }
  dravin_test::event_log log;
  // "tip@anchor:placement role text" for the element's center; "none".
  std::string tip_at(const char* id) {
    const html::recti box = el(id)->box_pos_in(v, html::SPACE_VIEW);
    tool::handle<element> tip, anchor;
    int placement = 0;
    if (!v->get_tooltip(html::pointi(box.left() + 2, box.top() + box.height() / 2), tip, anchor, placement))
      return "none";
    const std::string role(tool::to_utf8(html::ctl::get_attr_string(tip, tool::make_slice("role"))).c_str());
    tool::array<char16_t> text;
    tip->append_text_run(text, true);
    return id_of(anchor) + ":" + std::to_string(placement) + " " + role + " " +
           std::string(tool::to_utf8(tool::ustring(tool::slice<char16_t>(text))).c_str());
  }
};

TEST_F(ViewTooltips, TheSourcesInTheirOrder) {
  const struct {
    const char* at;
    const char* want;
    const char* why;
  } rows[] = {
      {"both", "both:32 tooltip T", "title before tooltip"},
      {"markup", "markup:32 tooltip M", "an empty title falls through to the markup"},
      {"inner", "para:32 tooltip P", "the paragraph's title, anchored at the paragraph"},
      {"noid", "none", "a titleid naming nothing: none, the parent is not asked"},
      {"byid", "byid:32 tooltip source", "the element the titleid names"},
      {"cut", "cut:4 overflow-tooltip wide", "the cut content's own text, across"},
      {"cutrtl", "cutrtl:6 overflow-tooltip wide", "right to left"},
      {"plain", "none", "nothing anywhere up the tree"},
  };
  for (const auto& r : rows) EXPECT_EQ(tip_at(r.at), r.want) << r.why;
  // The markup is parsed, not shown as its source.
  tool::handle<element> tip, anchor;
  int placement = 0;
  const html::recti box = el("markup")->box_pos_in(v, html::SPACE_VIEW);
  ASSERT_TRUE(v->get_tooltip(box.p1 + html::pointi(2, 2), tip, anchor, placement));
  ASSERT_TRUE(tip->first_element_child());
  EXPECT_EQ(id_of(tip->first_element_child()), "bold");
}

TEST_F(ViewTooltips, ARequestHandlerSuppliesReplacesOrSuppresses) {
  dravin_test::recording_behavior* b =
      dravin_test::record_on(el("asked"), "asked", &log, html::EVENT_GROUP_BEHAVIOR, true);
  tool::value answer;
  element* supplied = nullptr;
  b->on_event = [&](html::event& e) {
    auto& be = static_cast<html::event_behavior&>(e);
    if (be.event_code() != 159) return;
    be.data = answer;
    if (supplied) be.source = supplied;
  };
  answer = tool::value(tool::ustring(u"from the handler"));
  EXPECT_EQ(tip_at("asked"), "asked:32 tooltip from the handler") << "a string overrides the title";
  answer = tool::value();
  EXPECT_EQ(tip_at("asked"), "none") << "handled with nothing: suppressed";
  supplied = el("src");
  EXPECT_EQ(tip_at("asked"), "asked:32 tooltip source") << "an element given is the tooltip";
  b->answer = false;
  supplied = nullptr;
  EXPECT_EQ(tip_at("asked"), "asked:32 tooltip T") << "not handled: the title";
  // No tooltip over an element whose popup is open, nor inside a popup.
  el("asked")->state.set_owns_popup(true);
  EXPECT_EQ(tip_at("asked"), "none");
}

TEST_F(ViewTooltips, TheMouseRestingShowsItTwentyFourPixelsBelowThePointer) {
  const html::recti box = el("both")->box_pos_in(v, html::SPACE_VIEW);
  const html::pointi at(box.left() + 10, box.top() + 5);
  v->on_mouse(2, 0, 0, at, 4);
  v->on_mouse(8, 0, 0, at, 4);
  ASSERT_EQ(v->requests.size(), 1u);
  EXPECT_EQ(v->requests[0].mode, html::POPUP_MODE_TOOLTIP);
  EXPECT_EQ(v->requests[0].placement, 32u);
  EXPECT_EQ(v->requests[0].position, html::pointi(at.x, at.y + 24));
  EXPECT_EQ(v->tooltip_owner.ptr(), el("both"));
  ASSERT_EQ(v->popups.size(), 1);
  EXPECT_TRUE(v->popups[0]->is_type_one());
  // The pointer leaving the element takes the tooltip along.
  const html::recti other = el("plain")->box_pos_in(v, html::SPACE_VIEW);
  v->on_mouse(2, 0, 0, other.p1 + html::pointi(2, 2), 4);
  EXPECT_EQ(v->popups.size(), 0);
}

// --- context menus ---------------------------------------------------------------------------------

const char* const menu_page =
    "<html><head><style>menu { display:none } menu:popup { display:block }</style></head>"
    "<body style='margin:0'><div id=t style='height:40px'>target</div>"
    "<menu id=m tabindex=0><li id=one command='one'>one</li><li id=two command='two'>two</li></menu></body></html>";

struct ContextMenus : ViewPopups {
  const char* markup() const override { return menu_page; }
  dravin_test::event_log log;
  dravin_test::recording_behavior* handler = nullptr;
  element* menu = nullptr;
  bool drop_x = false, set_up = false;
  void SetUp() override {
    ViewPopups::SetUp();
    handler = dravin_test::record_on(el("t"), "t", &log, html::EVENT_GROUP_BEHAVIOR, true);
    handler->on_event = [this](html::event& e) {
      auto& be = static_cast<html::event_behavior&>(e);
      if (be.is_sinking()) return;
      if (be.event_code() == 16 && menu) be.source = menu;
      if (be.event_code() == 16 && drop_x) be.data = tool::value::make_map();
      if (be.event_code() == 15 && !set_up) e.code_word |= 0;  // left to the command items
    };
    v->hover_element = el("t");
  }
};

TEST_F(ContextMenus, AMenuIsShownAtThePointForTheElementThatGaveIt) {
  menu = el("m");
  ASSERT_TRUE(v->handle_context_menu(30, 20));
  ASSERT_EQ(v->requests.size(), 1u);
  EXPECT_EQ(v->requests[0].placement, 32u);
  EXPECT_EQ(v->requests[0].position, html::pointi(30, 20));
  EXPECT_EQ(v->popup_anchor_of(el("m")), el("t"));
  EXPECT_EQ(v->get_focus_element(), el("m"));
  // A second request while its menu is open is refused.
  EXPECT_TRUE(el("t")->state.is_owns_popup());
  EXPECT_FALSE(v->handle_context_menu(30, 20));
  EXPECT_EQ(v->requests.size(), 1u);
}

// An element that has the focus gives its menu the focus and keeps the
// menu open: focus moving into a popup of the element stays with it.
struct FocusedContextMenus : ContextMenus {
  const char* markup() const override {
    return "<html><head><style>menu { display:none } menu:popup { display:block }</style></head>"
           "<body style='margin:0'><div id=t tabindex=0 style='height:40px'>target</div>"
           "<menu id=m tabindex=0><li id=one command='one'>one</li></menu></body></html>";
  }
};

TEST_F(FocusedContextMenus, TheFocusedTargetsMenuStaysOpen) {
  ASSERT_TRUE(v->set_focus_element(el("t"), html::FOCUS_BY_CLICK, false));
  ASSERT_EQ(v->get_focus_element(), el("t"));
  menu = el("m");
  ASSERT_TRUE(v->handle_context_menu(30, 20));
  EXPECT_EQ(v->get_focus_element(), el("m"));
  EXPECT_TRUE(el("m")->state.is_popup()) << "the menu is still shown";
  EXPECT_EQ(v->popup_anchor_of(el("m")), el("t"));
}

TEST_F(ContextMenus, RefusalsAndTheAnchorPlacement) {
  // Handled without a menu: nothing shown.
  EXPECT_FALSE(v->handle_context_menu(30, 20));
  EXPECT_TRUE(v->requests.empty());
  // Without "x" in the data the menu opens beside the element.
  menu = el("m");
  drop_x = true;
  ASSERT_TRUE(v->handle_context_menu(30, 20));
  EXPECT_EQ(v->requests.at(0).placement, 2u);
  v->close_all_popups();
  // A menu made by script and never inserted behaves as the element's child.
  drop_x = false;
  tool::handle<element> made = new element(html::tag_id(html::tag::T_MENU));
  menu = made;
  ASSERT_TRUE(v->handle_context_menu(30, 20));
  EXPECT_EQ(made->parent_element(), el("t"));
  EXPECT_TRUE(made->state.is_popup());
  v->close_all_popups();
}

}  // namespace
