// Element style resolution on real sheets: the order of the cascade, style
// sharing between siblings, the per-tag corrections, the change reaction
// and the effective state.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/html/css/html_style_bag.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/style/html_applied_style_list.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_matched_style_cache.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_animation.h"
#include "tests/support/css_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_behaviors.h"
#include "tests/support/test_view.h"

namespace {

using html::element;
using html::length_v;
using html::style;
using html::unit_type;

tool::slice<uint8_t> bytes(const char* s) {
  return tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(s), strlen(s));
}

// A behavior that keeps its name and logs attach and detach.
class named_behavior : public html::ctl {
 public:
  named_behavior(const tool::string& n, std::vector<std::string>* log)
      : ctl(html::EVENT_GROUP_STYLE_CHANGE), name(n), log(log) {}
  tool::string get_behavior_name() const override { return name; }
  bool attach(html::view&, element*) override {
    log->push_back("+" + std::string(name.c_str()));
    return true;
  }
  void detach(html::view&, element*) override { log->push_back("-" + std::string(name.c_str())); }
  void on_style_change(html::view&, element*, int level) override { log->push_back("level " + std::to_string(level)); }
  tool::string name;
  std::vector<std::string>* log;
};

// The attach and detach lines of a log.
std::vector<std::string> attachments(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const std::string& l : log)
    if (l[0] == '+' || l[0] == '-') out.push_back(l);
  return out;
}

// Makes a named_behavior under each name the tests' styles give.
class test_factory {
 public:
  std::vector<std::string> log;
  dravin_test::test_behaviors names{{"b", "foo", "bar", "video", "x", "y"}, [this](const std::string& n) -> html::ctl* {
                                      return new named_behavior(tool::string(n.c_str()), &log);
                                    }};
};

// The test view, also recording the animations a style change starts.
class style_view : public dravin_test::test_view {
 public:
  bool start_style_animations(element* e, style* shown, int level) override {
    started.push_back(level);
    return true;
  }
  std::vector<int> started;
};

// An element whose style always names an animation.
class animated_div : public element {
 public:
  animated_div() : element(html::tag_id(html::tag::T_DIV)) {}
  void adjust_style(html::view* v, html::document* d, style* s) override {
    element::adjust_style(v, d, s);
    s->animation_name = tool::string("k");
    s->animation_duration = 1000;
  }
};

class ElementStyle : public ::testing::Test {
 public:
  void TearDown() override {
    if (doc) doc->set_view(nullptr);
    html::release_stock_styles();
  }
  // The master sheet, then the page (with its own STYLE element).
  void load(const char* master, const std::string& markup) {
    html::names_and_styles_init(true);
    html::set_master_css(bytes(master), false);
    v = new style_view;
    doc = dravin_test::parse(markup, v);
    doc->set_view(v);
    v->root_doc = doc;
  }
  element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  style* resolved(const char* id) {
    element* e = el(id);
    return e ? e->ensure_style() : nullptr;
  }
  // Changes the class and resolves again, as a restyle would.
  style* reclass(const char* id, const char16_t* cls) {
    element* e = el(id);
    e->attributes.set(html::ATTR_CLASS, tool::ustring(cls));
    e->reset_style();
    return e->ensure_style();
  }
  tool::handle<style_view> v;
  tool::handle<html::document> doc;
};

length_v px(double n) { return length_v(n, unit_type::px); }

TEST_F(ElementStyle, CascadeOrderOnRealSheets) {
  load("div { width: 1px; height: 1px } div.imp { height: 5px !important } div.inl { display: inline }",
       "<style>div { width: 2px } div.imp { height: 6px } div.inset { style-set: s; width: 2px }"
       "@set s { div { width: 7px } } #spec { width: 8px } div.spec { width: 9px }"
       "p:first-child { height: 3px; width: 3px } p:only-child { width: 4px }</style>"
       "<div id=spec class=spec></div><div id=single><p id=only></p></div>"
       "<div id=doc></div><div id=inl class=inl></div><div id=imp class=imp></div>"
       "<div id=inline style='width: 3px'></div><div id=inset class=inset></div>"
       "<section id=outer style='color: #ff0000'><p id=child></p></section>");
  struct row {
    const char* id;
    bool (*check)(const style*);
    const char* why;
  } rows[] = {
      {"doc", [](const style* s) { return s->width == px(2) && s->height == px(1); }, "document rules over master"},
      {"inl", [](const style* s) { return s->display.val() == 1; }, "master rules over the tag's intrinsic display"},
      {"imp", [](const style* s) { return s->height == px(5); }, "an important master declaration over a document one"},
      {"inline", [](const style* s) { return s->width == px(3); }, "the style attribute over every sheet"},
      {"inset", [](const style* s) { return s->width == px(7); }, "a named style set over the document's rules"},
      {"child", [](const style* s) { return s->color.is_defined(); }, "the character part inherits from the parent"},
      {"spec", [](const style* s) { return s->width == px(8); },
       "an id rule over a later class rule of the same sheet"},
      {"only", [](const style* s) { return s->width == px(4) && s->height == px(3); },
       "a later :only-child over an earlier :first-child of equal weight"},
  };
  for (const row& r : rows) {
    const style* s = resolved(r.id);
    ASSERT_TRUE(s && s != html::null_style()) << r.why;
    EXPECT_TRUE(r.check(s)) << r.why;
  }
  // The attribute moved into the runtime style map once: gone from the list,
  // and the record pooled like any other (elements styled alike from script
  // share one).
  element* in = el("inline");
  EXPECT_TRUE(in->attributes.get(html::ATTR_STYLE).is_empty());
  ASSERT_TRUE(in->runtime_style());
  EXPECT_FALSE(in->cascaded_style->unshared);
  // Setting "style" again replaces the map on the next cascade.
  in->attributes.set(html::ATTR_STYLE, tool::ustring(u"width: 4px"));
  in->reset_style();
  EXPECT_EQ(in->ensure_style()->width, px(4));
}

TEST_F(ElementStyle, SharingBetweenSiblings) {
  test_factory factory;
  struct row {
    const char* markup;
    void (*prepare)(element* second);
    bool shared;
    const char* why;
  } rows[] = {
      {"<li>1</li><li>2</li>", nullptr, true, "equal siblings share one record"},
      {"<li>1</li><li style='color: red'>2</li>", nullptr, false, "a style attribute"},
      {"<li class=a>1</li><li class=b>2</li>", nullptr, false, "different attributes"},
      {"<li>1</li><em>e</em>", nullptr, false, "another tag"},
      {"<li>1</li><li>2</li>", [](element* e) { e->set_runtime_style(new html::style_prop_map); }, false,
       "a runtime style map"},
      {"<li>1</li><li>2</li>", [](element* e) { e->set_animations(new html::animation); }, false, "an animation"},
      {"<li>1</li><li>2</li>", [](element* e) { e->behaviors = html::create_behavior(e, tool::make_slice("b")); },
       false, "a behavior"},
      {"<li>1</li><li>2</li>", [](element* e) { e->flags.bits |= html::EF_IS_SYNTHETIC; }, false,
       "an engine-created element"},
      {"<li>1</li><li>2</li>", [](element* e) { e->set_state(html::ui_state(html::STATE_CHECKED)); }, false,
       "another state"},
  };
  for (const row& r : rows) {
    load("", std::string("<style>li { color: blue }</style><ul id=list>") + r.markup + "</ul>");
    element* x = el("list")->last_element_child();
    element* first = el("list")->first_element_child();
    first->ensure_style();
    if (r.prepare) r.prepare(x);
    // Equal records are pooled into one object anyway: what is tested is
    // whether the element may take its sibling's record without a cascade.
    EXPECT_EQ(x->find_shareable_style() != nullptr, r.shared) << r.why;
    if (r.shared) {
      EXPECT_EQ(x->ensure_style(), first->c_style.ptr()) << r.why;
    }
    doc->set_view(nullptr);
  }
  // A positional test stops the element tested from lending its style.
  load("", "<style>li:nth-child(2n+1) { color: blue }</style><ul id=list><li>1</li><li>2</li></ul>");
  el("list")->first_element_child()->ensure_style();
  EXPECT_EQ(el("list")->last_element_child()->find_shareable_style(), nullptr);
  // So does a sibling combinator the element was matched through: its
  // next sibling has another sibling before it.
  load("", "<style>li.x + li { width: 5px }</style><ul id=list><li class=x></li><li></li><li></li></ul>");
  element* second = el("list")->child_element(1);
  EXPECT_EQ(second->ensure_style()->width, px(5));
  EXPECT_EQ(el("list")->child_element(2)->find_shareable_style(), nullptr);
  EXPECT_NE(el("list")->child_element(2)->ensure_style()->width, px(5));
}

// An element that gathered what an earlier one did takes the record the
// earlier cascade made: each case checks whether the record is found and
// that what the element ends with is what its own cascade gives.
TEST_F(ElementStyle, RecordsFoundAgainByWhatTheCascadeGathered) {
  struct row {
    const char* sheet;
    const char* markup;
    void (*prepare)(ElementStyle& t);
    bool found;
    bool same_as_a;
    const char* why;
  } rows[] = {
      {"li.k { color: red }", "<ul><li id=a class=k>1</li><li id=b class=k>2</li></ul>", nullptr, true, true,
       "ids no rule tests: one record"},
      {"li.k { color: red }", "<ul id=one><li id=a class=k>1</li></ul><ul id=two><li id=b class=k>2</li></ul>", nullptr,
       true, true, "cousins under equal parent records"},
      {"li[data-k=v] { color: red }", "<ul><li id=a data-k=v>1</li><li id=b data-k=w>2</li></ul>", nullptr, false,
       false, "an attribute a rule tests"},
      {"#one li { color: red }", "<div id=one><ul><li id=a>1</li></ul></div><div id=two><ul><li id=b>2</li></ul></div>",
       nullptr, false, false, "equal parent records, an ancestor a rule tests"},
      {"li:first-child { color: red }", "<ul><li id=a>1</li><li id=b>2</li></ul>", nullptr, false, false,
       "the first child and the second"},
      {"li:first-child { color: red }", "<ul id=list><li id=a>1</li><li id=b>2</li></ul>",
       [](ElementStyle& t) {
         // b moves to the front: a loses the rule, b gains it and finds the
         // record a had there
         t.el("list")->insert_child(0, t.el("b"), nullptr);
         t.el("a")->reset_style();
         t.el("b")->reset_style();
       },
       true, false, ":first-child after a move"},
      {"li + li { color: red }", "<ul><li id=a>1</li><li id=b>2</li></ul>", nullptr, false, false,
       "a sibling combinator"},
      {"ul { --c: #00ff00 } li { color: var(--c) }", "<ul><li id=a>1</li><li id=b>2</li></ul>", nullptr, false, true,
       "a record that read a variable is not kept"},
      {"li { color: red }", "<ul><li id=a>1</li><li id=b>2</li></ul>",
       [](ElementStyle& t) { t.el("b")->set_state(html::ui_state(html::STATE_CHECKED)); }, true, true,
       "a state no rule tests"},
      {"li:checked { color: red }", "<ul><li id=a>1</li><li id=b>2</li></ul>",
       [](ElementStyle& t) { t.el("b")->set_state(html::ui_state(html::STATE_CHECKED)); }, false, false,
       "a state a rule tests"},
      {"li { color: red }", "<ul><li id=a>1</li><li id=b style='width: 2px'>2</li></ul>", nullptr, false, false,
       "a style attribute"},
  };
  for (const row& r : rows) {
    load("", std::string("<style>") + r.sheet + "</style>" + r.markup);
    // b's ancestors first: no cascade between a's and b's could take the
    // slot a's record went to
    el("b")->parent_element()->ensure_style();
    const tool::handle<style> a(resolved("a"));
    if (r.prepare) r.prepare(*this);
    element* b = el("b");
    html::matched_style_cache& cache = doc->get_style_bag().matched;
    html::applied_style_list list;
    b->collect_style_rules(v, doc, list);
    html::matched_style_cache::key key;
    const bool keyed = html::matched_style_cache::make_key(list, b, v, doc->c_style, key);
    bool takes_parent_values = false;
    EXPECT_EQ(keyed && cache.find(key, &takes_parent_values) != nullptr && !b->runtime_style(), r.found) << r.why;
    b->reset_style();
    const tool::handle<style> got(b->ensure_style());
    // The element's own cascade, with nothing kept
    cache.clear();
    b->reset_style();
    const tool::handle<style> own(b->ensure_style());
    EXPECT_TRUE(*got == *own) << r.why;
    EXPECT_EQ(*el("a")->ensure_style() == *own, r.same_as_a) << r.why;
    doc->set_view(nullptr);
  }
}

TEST(ElementAdjustStyle, PerTagCorrections) {
  html::names_and_styles_init(true);
  struct row {
    int tag;
    void (*given)(style*);
    bool (*expect)(const style*);
    const char* why;
  } rows[] = {
      {html::tag::T_HTML, [](style*) {},
       [](const style* s) { return s->overflow_x.val() == 3 && s->overflow_y.val() == 3; },
       "a root without overflow scrolls automatically"},
      {html::tag::T_HTML, [](style* s) { s->overflow_y = 1; },
       [](const style* s) { return !s->overflow_x.is_defined() && s->overflow_y.val() == 1; },
       "a root with an overflow keeps it"},
      {html::tag::T_TBODY, [](style* s) { s->display = 3; },
       [](const style* s) { return s->display.val() == 8 && s->overflow_x.val() == -1; },
       "TBODY: row group, no x overflow"},
      {html::tag::T_TABLE, [](style* s) { s->display = 3; }, [](const style* s) { return s->display.val() == 6; },
       "a block TABLE is a table"},
      {html::tag::T_TABLE, [](style* s) { s->display = 1; }, [](const style* s) { return s->display.val() == 1; },
       "another display stays"},
      {html::tag::T_TD, [](style* s) { s->display = 3; }, [](const style* s) { return s->display.val() == 10; }, "TD"},
      {html::tag::T_TR, [](style* s) { s->display = 3; }, [](const style* s) { return s->display.val() == 9; }, "TR"},
      {html::tag::T_TFOOT, [](style* s) { s->display = 3; }, [](const style* s) { return s->display.val() == 8; },
       "TFOOT"},
      {html::tag::T_P, [](style* s) { s->flow.code = 3; }, [](const style* s) { return s->flow.code.val() == 10; },
       "P flows as text whatever the sheet says"},
      {html::tag::T_UL,
       [](style* s) {
         s->direction = 1;
         s->padding[0] = px(40);
       },
       [](const style* s) { return s->padding[2] == px(40) && !s->padding[0].is_defined(); },
       "a right-to-left list indents on the right"},
      {html::tag::T_OL,
       [](style* s) {
         s->direction = 1;
         s->padding[0] = px(40);
         s->padding[2] = px(1);
       },
       [](const style* s) { return s->padding[0] == px(40); }, "an explicit right padding stays"},
      {html::tag::T_DIV, [](style* s) { s->margin[0].set_auto(); },
       [](const style* s) { return s->margin[0] == length_v(0.01, unit_type::sp) && !s->margin[2].is_defined(); },
       "an auto side margin is a share of free space"},
      {html::tag::T_DIV,
       [](style* s) {
         s->border_collapse = 1;
         s->border_spacing_x = px(4);
       },
       [](const style* s) { return s->border_spacing_x == px(0) && s->border_spacing_y == px(0); },
       "collapsed borders have no spacing"},
      {html::tag::T_DIV,
       [](style* s) {
         s->mapping = 3;  // margin group: mirror
         s->margin[0] = px(1);
       },
       [](const style* s) { return s->margin[2] == px(1) && !s->margin[0].is_defined(); }, "a mirrored margin group"},
      {html::tag::T_DIV,
       [](style* s) {
         s->mapping = 4 << 3;  // padding group: rotate
         s->padding[3] = px(2);
       },
       [](const style* s) { return s->padding[0] == px(2); }, "a rotated padding group"},
  };
  for (const row& r : rows) {
    tool::handle<element> e = new element(html::tag_id(r.tag));
    tool::handle<style> s = new style();
    r.given(s);
    e->adjust_style(nullptr, nullptr, s);
    EXPECT_TRUE(r.expect(s)) << r.why;
  }
}

TEST_F(ElementStyle, ChangeReactionBehaviors) {
  test_factory factory;
  load("",
       "<style>.a { behavior: foo bar } .b { behavior: bar } .n { behavior: none } .v { behavior: video x }"
       ".w { behavior: y video }</style><div id=d class=a></div><div id=e class=v></div>");
  resolved("d");
  EXPECT_EQ(attachments(factory.log), (std::vector<std::string>{"+foo", "+bar"}));
  element* d = el("d");
  tool::handle<html::ctl> kept = d->find_behavior(tool::make_slice("bar"));
  // A behavior whose name begins with a space is not the property's.
  tool::handle<html::ctl> own = new named_behavior(tool::string(" own"), &factory.log);
  html::ctl* last = d->behaviors;
  while (last->next) last = last->next;
  last->next = own;
  factory.log.clear();
  reclass("d", u"b");
  EXPECT_EQ(attachments(factory.log), (std::vector<std::string>{"-foo"}));  // only the name that left
  // The behaviors subscribed to style changes hear the level.
  EXPECT_EQ(factory.log.back(), "level 2");
  EXPECT_EQ(d->find_behavior(tool::make_slice("bar")), kept.ptr());
  factory.log.clear();
  reclass("d", u"n");
  EXPECT_EQ(attachments(factory.log), (std::vector<std::string>{"-bar"}));
  EXPECT_EQ(d->find_behavior(tool::make_slice(" own")), own.ptr());

  // With "video" attached, every property behavior goes (in chain order:
  // each behavior attached by name goes first, so "x" leads "video") and
  // the new list comes back in order.
  resolved("e");
  factory.log.clear();
  reclass("e", u"w");
  EXPECT_EQ(attachments(factory.log), (std::vector<std::string>{"-x", "-video", "+y", "+video"}));
}

TEST_F(ElementStyle, ChangeLevelsBecomeUpdates) {
  load("",
       "<style>.c2 { color: red } .c4 { width: 10px } .c3 { position: relative } .c5 { display: inline }"
       ".bold { font-weight: bold } .big { font-size: 30px } .wide { letter-spacing: 2px }</style><div id=d></div>");
  struct row {
    const char16_t* cls;
    int kind;  // the update kind requested, 0 for none
    bool repaint;
  } rows[] = {
      {u"c2", 0, true},   // colour: a repaint only
      {u"c4", 4, false},  // a size
      {u"c3", 3, true},   // position: repaint and reposition
      {u"c5", 5, false},  // display: layout
      // text that a state or class sets where the plain style leaves it
      // to the parent: laid out again
      {u"bold", 4, false},
      {u"big", 4, false},
      {u"wide", 4, false},
  };
  resolved("d");
  for (const row& r : rows) {
    reclass("d", u"");
    v->clear_calls();
    reclass("d", r.cls);
    int kind = 0;
    for (const auto* calls : {&v->requests, &v->updates})
      for (const auto& c : *calls)
        if (c.e == el("d")) kind = std::max(kind, c.kind);
    const bool repainted = std::count(v->repaints.begin(), v->repaints.end(), el("d")) > 0;
    EXPECT_EQ(kind, r.kind) << dravin_test::u8(r.cls);
    EXPECT_EQ(repainted, r.repaint) << dravin_test::u8(r.cls);
  }
  EXPECT_NE(el("d")->state & html::STATE_READY, 0u);
}

TEST_F(ElementStyle, PseudoElementsAndFirstAnimation) {
  load("",
       "<style>#p::before { content: 'b' } #p::after { content: 'a' } #q { content: attr(title) }"
       "</style><div id=p></div><div id=q title=T></div><div id=still></div>");
  doc->transitions_enabled = true;
  resolved("p");
  html::css_content* pc = el("p")->generated_content();
  ASSERT_TRUE(pc && pc->before && pc->after);
  EXPECT_GT(pc->after->uid, pc->before->uid);  // ::after is made first (ids count down)
  EXPECT_EQ(pc->after->layout_parent(), el("p"));
  resolved("q");
  ASSERT_TRUE(el("q")->generated_content() && el("q")->generated_content()->generated);
  EXPECT_EQ(dravin_test::u8(el("q")->generated_content()->generated->get_text()), "T");

  v->started.clear();
  resolved("still");
  EXPECT_TRUE(v->started.empty());  // a first style without an animation starts nothing
  tool::handle<element> anim = new animated_div;
  el("still")->append_child(anim, nullptr);
  anim->ensure_style();
  EXPECT_EQ(v->started, (std::vector<int>{0}));  // a first style with one starts it at level 0
}

TEST_F(ElementStyle, EffectiveState) {
  load("",
       "<div id=off><p id=kid>x</p></div><div id=on>t<b id=one></b> t</div>"
       "<select><option id=o1><option id=o2></option></option><option id=o3><span></span></option></select>"
       "<i id=tab tabindex=0></i>");
  element *kid = el("kid"), *on = el("on");
  el("off")->set_state(html::ui_state(html::STATE_DISABLED));
  EXPECT_NE(kid->get_state() & html::STATE_DISABLED, 0u);  // inherited
  on->append_child(kid, nullptr);
  kid->flags.bits &= ~html::EF_INHERITED_STATE_VALID;  // what a child-list edit clears
  EXPECT_EQ(kid->get_state() & html::STATE_DISABLED, 0u);
  const uint64_t s = on->get_state();
  EXPECT_NE(s & html::STATE_HAS_CHILDREN, 0u);
  EXPECT_EQ(s & html::STATE_HAS_CHILD, 0u);  // two element children now
  EXPECT_NE(el("one")->get_state() & html::STATE_EMPTY, 0u);
  EXPECT_NE(el("o1")->get_state() & html::STATE_NODE, 0u);  // an OPTION child
  EXPECT_EQ(el("o3")->get_state() & html::STATE_NODE, 0u);  // a SPAN child, neither expanded nor collapsed
  el("o3")->state |= html::STATE_EXPANDED;
  EXPECT_NE(el("o3")->get_state() & html::STATE_NODE, 0u);
  EXPECT_NE(el("tab")->get_state() & html::STATE_FOCUSABLE, 0u);
  el("tab")->set_state(html::ui_state(html::STATE_DISABLED));
  EXPECT_EQ(el("tab")->get_state() & html::STATE_FOCUSABLE, 0u);  // disabled is not focusable
  const uint64_t root = doc->get_state();
  EXPECT_NE(root & html::STATE_ROOT, 0u);
  EXPECT_NE(root & html::STATE_WINDOW_ROOT, 0u);
}

TEST_F(ElementStyle, NoDocumentOrReleasedContextResolvesNothing) {
  load("", "<p id=p></p>");
  tool::handle<element> loose = new element(html::tag_id(html::tag::T_DIV));
  EXPECT_EQ(loose->ensure_style(), html::null_style());
  el("p")->flags.bits |= html::EF_CONTEXT_RELEASED;
  EXPECT_EQ(resolved("p"), html::null_style());
}

// Rules that test an element's place among its siblings, one property each:
// width for the place from the front, height from the back, min-width for
// "+" and min-height for "~".
const char* const positional_sheet =
    "<style>li { width: 1px; height: 1px } li:first-child { width: 2px } li:nth-child(2) { width: 3px }"
    "li:only-child { width: 4px } li:last-child { height: 2px } li:nth-last-child(2) { height: 3px }"
    "li.m + li { min-width: 5px } li.m ~ li { min-height: 6px }</style>"
    "<ul id=list><li id=a></li><li id=b class=m></li><li id=c></li><li id=d></li><li id=e></li></ul>";

// "w2h1" for width and height, then "+" and "~" when those rules matched.
std::string positional(const style* s) {
  auto n = [](const length_v& l) {
    for (int i = 1; i < 10; ++i)
      if (l == px(i)) return std::to_string(i);
    return std::string("?");
  };
  std::string out = "w" + n(s->width) + "h" + n(s->height);
  if (s->min_width == px(5)) out += "+";
  if (s->min_height == px(6)) out += "~";
  return out;
}

// "id:signature" for each child of the element, resolved as they stand.
std::string positions(element* list) {
  std::string out;
  for (int i = 0; i < list->children.size(); ++i) {
    if (!list->children[i]->is_element()) continue;
    element* e = static_cast<element*>(list->children[i].ptr());
    if (!out.empty()) out += " ";
    out += std::string(tool::string(e->attributes.get(html::ATTR_ID)).c_str()) + ":" + positional(e->ensure_style());
  }
  return out;
}

// Every child is resolved before the edit, so a style the edit fails to
// drop shows as the signature of the child's old place.
TEST_F(ElementStyle, PositionalRulesFollowRemovals) {
  struct row {
    const char* removed;  // ids taken out one by one (">" moves one out), or "*" for the whole list
    const char* expected;
    const char* why;
  } rows[] = {
      {"", "a:w2h1 b:w3h1 c:w1h1+~ d:w1h3~ e:w1h2~", "the places before any edit"},
      {"a", "b:w2h1 c:w3h1+~ d:w1h3~ e:w1h2~", "the first one gone, the second counts as first"},
      {"b", "a:w2h1 c:w3h1 d:w1h3 e:w1h2", "the followers move up and lose the sibling rules"},
      {"e", "a:w2h1 b:w3h1 c:w1h3+~ d:w1h2~", "the siblings before it count from a new end"},
      {"b c d", "a:w2h3 e:w3h2", "a range leaves both ends next to each other"},
      {"a b c d", "e:w4h2", "the one left is the only child"},
      {"*", "a:w2h3 e:w3h2", "the list emptied, two of its children put back resolve at their new places"},
      {">c", "a:w2h1 b:w3h1 d:w1h3+~ e:w1h2~", "a move out puts its follower next to the marked one"},
      {">e >a", "b:w2h1 c:w3h3+~ d:w1h2~", "moves out at both ends"},
  };
  for (const row& r : rows) {
    load("", positional_sheet);
    element* list = el("list");
    const tool::handle<element> a(el("a")), e(el("e"));
    positions(list);
    if (std::string(r.removed) == "*") {
      list->remove_children(v);
      list->append_child(a, v);
      list->append_child(e, v);
    } else {
      std::string ids(r.removed);
      for (size_t at = 0; at < ids.size();) {
        const size_t end = std::min(ids.find(' ', at), ids.size());
        const bool move = ids[at] == '>';
        const tool::handle<element> gone(el(ids.substr(at + move, end - at - move).c_str()));
        if (move)
          list->parent_element()->append_child(gone, v);
        else
          gone->detach(true, v);
        at = end + 1;
      }
    }
    EXPECT_EQ(positions(list), r.expected) << r.why;
  }
}

// Counts the style resets of the element it is attached to.
class reset_counter : public html::ctl {
 public:
  explicit reset_counter(int* count) : ctl(html::EVENT_GROUP_STYLE_CHANGE), count(count) {}
  void on_style_reset(element*) override { ++*count; }
  int* count;
};

// The first n element children of a list, resolved, each counting its
// style resets while the record lives.
struct counted_children {
  counted_children(element* list, int n) : counts(n, 0) {
    for (int i = 0; i < n; ++i) {
      element* li = list->child_element(i);
      li->ensure_style();
      li->behaviors = new reset_counter(&counts[i]);
      kids.push_back(li);
    }
  }
  ~counted_children() {
    for (const tool::handle<element>& k : kids) k->behaviors = nullptr;
  }
  std::vector<int> counts;
  std::vector<tool::handle<element>> kids;
};

// Emptying a list restyles each child a bounded number of times, however
// long the list: restyling the children still in place after each removal
// would make the work grow with the square of the length.
TEST_F(ElementStyle, EmptyingAListRestylesEachChildBoundedTimes) {
  struct row {
    void (*empty)(element* list, html::view* v);
    const char* why;
  } rows[] = {
      {[](element* list, html::view* v) { list->remove_children(v); }, "the children keep their document"},
      {[](element* list, html::view* v) { html::clear_children(list, v); }, "the children's links cleared"},
  };
  const int n = 64;
  for (const row& r : rows) {
    std::string markup = "<ul id=list>";
    for (int i = 0; i < n; ++i) markup += "<li><b></b></li>";
    load("", markup + "</ul>");
    element* list = el("list");
    counted_children counted(list, n);
    const std::vector<int>& counts = counted.counts;
    r.empty(list, v);
    EXPECT_EQ(list->children.size(), 0) << r.why;
    for (int i = 0; i < n; ++i) EXPECT_LE(counts[i], 2) << r.why << ", child " << i;
  }
}

// A loop of single removals over a long list styled by places, as a
// script's removeChild loop makes: the children left are restyled once at
// the next read, not once per removal, so every child is reset a bounded
// number of times (a pass per removal would reset the last children
// thousands of times each), and the styles read after the loop follow the
// places left.
TEST_F(ElementStyle, RemovalLoopsRestyleEachChildBoundedTimes) {
  struct row {
    int step;       // every step-th child stays, the others are removed
    bool backward;  // removals from the end towards the start
    const char* why;
  } rows[] = {
      {0, false, "the list emptied from the front"},
      {0, true, "the list emptied from the back"},
      {2, false, "every other child removed"},
      {1000, true, "all but ten removed, the last one first"},
  };
  const int n = 10000;
  std::string markup =
      "<style>li { width: 1px; height: 1px } li:last-child { height: 2px } li + li { width: 3px }</style>"
      "<ul id=list>";
  for (int i = 0; i < n; ++i) markup += "<li></li>";
  markup += "</ul>";
  for (const row& r : rows) {
    load("", markup);
    element* list = el("list");
    counted_children counted(list, n);
    const std::vector<int>& counts = counted.counts;
    const std::vector<tool::handle<element>>& kids = counted.kids;
    std::vector<element*> left;
    for (int k = 0; k < n; ++k) {
      const int i = r.backward ? n - 1 - k : k;
      if (r.step && i % r.step == 0) continue;
      kids[i]->detach(true, v);
    }
    for (int i = 0; i < n; ++i)
      if (r.step && i % r.step == 0) left.push_back(kids[i]);
    ASSERT_EQ(list->children.size(), int(left.size())) << r.why;
    std::string got, want;
    for (size_t i = 0; i < left.size(); ++i) {
      got += positional(left[i]->ensure_style()) + " ";
      want += std::string(i ? "w3" : "w1") + (i + 1 == left.size() ? "h2 " : "h1 ");
    }
    EXPECT_EQ(got, want) << r.why;
    int total = 0, most = 0;
    for (int c : counts) {
      total += c;
      most = std::max(most, c);
    }
    EXPECT_LE(most, 2) << r.why;
    EXPECT_LE(total, 2 * n) << r.why;
  }
}

// The view's script binding, recording whom it is offered.
class binding_view : public style_view {
 public:
  void notify_style_changed(element* e, style* was) override {
    if (!was) bound.push_back(dravin_test::u8(e->get_id_attr()));
  }
  std::vector<std::string> bound;
};

TEST_F(ElementStyle, StyleAppliedReachesTheScriptBindingThroughTheSubtree) {
  html::names_and_styles_init(true);
  html::set_master_css(bytes(""), false);
  tool::handle<binding_view> bv = new binding_view;
  v = bv;
  doc = dravin_test::parse(
      "<style>.cls { prototype: Widget }</style>"
      "<div id=top><p id=plain><span id=deep class=cls>x</span></p><b id=mid class=cls>y</b></div>",
      v);
  doc->set_view(v);
  v->root_doc = doc;
  // Deep enough that a recursive walk would exhaust the stack.
  element* chain = el("deep");
  for (int i = 0; i < 20000; ++i) {
    tool::handle<element> d = html::create_element(html::tag_id(html::tag::T_DIV));
    chain->append_child(d, nullptr);
    chain = d;
  }
  EXPECT_FALSE(el("top")->on_style_applied(v));
  std::sort(bv->bound.begin(), bv->bound.end());
  EXPECT_EQ(bv->bound, (std::vector<std::string>{"deep", "mid"}))
      << "the top has no prototype, its children are visited";
}

TEST_F(ElementStyle, ResetStyleKeepsKeptStyles) {
  load("", "<div id=kept></div><div id=dropped></div>");
  element* kept = el("kept");
  element* dropped = el("dropped");
  const style* k = kept->ensure_style();
  dropped->ensure_style();
  kept->theme_cache = tool::ustring(u"theme");
  kept->flags.bits |= html::EF_KEEP_STYLES;
  kept->reset_style();
  dropped->reset_style();
  EXPECT_EQ(kept->c_style.ptr(), k);
  EXPECT_TRUE(kept->theme_cache.is_empty()) << "the theme cache goes in any case";
  EXPECT_EQ(dropped->c_style.ptr(), html::null_style());
}

TEST_F(ElementStyle, ResetStyleReleasesTheGeneratedElements) {
  // ::before, ::after and ::marker go with the style and come back with the
  // next one; the ::shade stays.
  load("#x::before { content: 'a' } #x::after { content: 'b' } #x { display: list-item } #x::shade { content: 'c' }",
       "<div id=x>t</div>");
  element* x = el("x");
  x->ensure_style();
  html::css_content* gc = x->generated_content();
  ASSERT_TRUE(gc && gc->before && gc->after);
  const tool::handle<element> before = gc->before, shade = gc->shade;
  x->reset_style();
  EXPECT_FALSE(gc->before);
  EXPECT_FALSE(gc->after);
  EXPECT_FALSE(gc->marker);
  EXPECT_EQ(gc->shade.ptr(), shade.ptr());
  x->ensure_style();
  ASSERT_TRUE(gc->before && gc->after);
  EXPECT_NE(gc->before.ptr(), before.ptr()) << "made again from the style";
  EXPECT_EQ(gc->before->parent_element(), x);
}

TEST_F(ElementStyle, DroppingTheLayoutOfADeepChainNeedsNoRecursion) {
  load("", "<div id=top></div>");
  element* chain = el("top");
  for (int i = 0; i < 100000; ++i) {
    tool::handle<element> d = html::create_element(html::tag_id(html::tag::T_DIV));
    chain->append_child(d, nullptr);
    chain = d;
  }
  chain->theme_cache = tool::ustring(u"theme");
  el("top")->drop_layout_tree(v, true);
  EXPECT_TRUE(chain->theme_cache.is_empty()) << "the bottom of the chain was reached";
}

TEST_F(ElementStyle, MatchedRulesInCascadeOrder) {
  load("", "<style>div { margin: 1px } #x { color: red }</style><div id=x align=center style='width: 10px'>t</div>");
  element* x = el("x");
  x->ensure_style();
  const tool::value rules = x->matched_rules(v);
  ASSERT_TRUE(rules.is_array());
  auto field = [](const tool::value& r, const char16_t* k) { return r.get_item(tool::value(tool::ustring(k), 0)); };
  std::vector<std::string> seen;
  for (int i = 0; i < rules.get_array()->elements.size(); ++i) {
    const tool::value r = rules.nth(i);
    std::string s = tool::string(field(r, u"type").to_string()).c_str();
    const tool::value sel = field(r, u"selector");
    if (sel.is_string()) s += " " + std::string(tool::string(sel.get_string()).c_str());
    seen.push_back(s);
  }
  // The presentational list comes before the sheets' rules, the rules in
  // the order they apply, the "style" attribute's map last.
  const auto at = [&](const std::string& what) { return std::find(seen.begin(), seen.end(), what) - seen.begin(); };
  ASSERT_LT(size_t(at("style-rule div")), seen.size());
  ASSERT_LT(size_t(at("style-rule #x")), seen.size());
  EXPECT_LT(at("style-rule div"), at("style-rule #x"));
  EXPECT_EQ(seen.back(), "runtime-style");
  EXPECT_LT(at("default-style"), at("style-rule div"));
  tool::handle<element> loose = html::create_element(html::tag_id(html::tag::T_DIV));
  const tool::value none = loose->matched_rules(v);
  ASSERT_TRUE(none.is_array());
  EXPECT_EQ(none.get_array()->elements.size(), 0) << "no document, no rules";
}

TEST_F(ElementStyle, UsedStyleTakesTheRuntimeMap) {
  load("", "<div id=x style='width: 10px'>t</div>");
  element* x = el("x");
  style* cascaded = x->ensure_style();
  x->runtime_style()->set(html::CSS_WIDTH, tool::value::make_length(30, tool::value::ppx), false);
  v->requests.clear();
  style* used = x->compute_used_style(v, false);
  EXPECT_NE(used, cascaded) << "a record of the element's own";
  EXPECT_TRUE(used->unshared);
  EXPECT_EQ(x->c_style.ptr(), used);
  EXPECT_EQ(x->cascaded_style.ptr(), cascaded) << "the cascade's record stays as it was";
  EXPECT_TRUE(v->requests.empty()) << "not asked to apply";
  x->runtime_style()->set(html::CSS_WIDTH, tool::value::make_length(40, tool::value::ppx), false);
  EXPECT_EQ(x->compute_used_style(v, true), used) << "the same private record again";
  ASSERT_EQ(v->requests.size(), 1u);
  EXPECT_EQ(v->requests[0].kind, html::UPDATE_RESIZE) << "a width change lays the element out again";
  v->requests.clear();
  x->compute_used_style(v, true);
  EXPECT_TRUE(v->requests.empty()) << "nothing changed";
}

}  // namespace

namespace {

// Family lists as authors write them, in a declaration, through the
// shorthand and through variables: words of one name that stand apart
// without a comma are one name, a variable holding a list gives its list.
TEST_F(ElementStyle, FontFamiliesAsAuthorsWriteThem) {
  load("",
       "<style>:root { --mono: 'DejaVu Sans Mono'; --list: 'DejaVu Sans Mono', monospace; --bare: DejaVu Sans Mono }"
       "#a { font-family: DejaVu Sans Mono, serif } #b { font: 16px Bitstream Vera Sans, sans-serif }"
       "#c { font-family: var(--mono) } #d { font-family: var(--mono), serif } #e { font: 16px var(--mono) }"
       "#f { font-family: var(--list) } #g { font-family: var(--bare) } #h { font-family: var(--none, 'A B') }"
       "#i { font-family: 'Quoted Name', Two Words, mono }</style>"
       "<div id=a></div><div id=b></div><div id=c></div><div id=d></div><div id=e></div><div id=f></div>"
       "<div id=g></div><div id=h></div><div id=i></div>");
  const struct {
    const char* id;
    const char* family;
  } rows[] = {
      {"a", "DejaVu Sans Mono,serif"},     {"b", "Bitstream Vera Sans,sans-serif"},
      {"c", "DejaVu Sans Mono"},           {"d", "DejaVu Sans Mono,serif"},
      {"e", "DejaVu Sans Mono"},           {"f", "DejaVu Sans Mono,monospace"},
      {"g", "DejaVu Sans Mono"},           {"h", "A B"},
      {"i", "Quoted Name,Two Words,mono"},
  };
  for (const auto& r : rows) {
    const style* s = resolved(r.id);
    ASSERT_TRUE(s) << r.id;
    EXPECT_EQ(std::string(tool::string(s->font_family).c_str()), r.family) << r.id;
  }
}

}  // namespace

namespace {

// currentcolor in a border or outline colour is the element's own colour
// once its style is complete: a colour declared after it, in the same rule
// or a later one, is the one it takes, not the colour in force where it
// stands (the parent's red here). The colour property itself still takes
// the parent's.
TEST_F(ElementStyle, CurrentColorInBordersIsTheFinishedColour) {
  load("",
       "<style>#box { color: red } .a { border: solid 2px; border-color: currentcolor; color: #008000 }"
       ".b { border-top: 2px solid currentcolor; color: #008000 } .c { outline: 2px solid currentcolor }"
       ".c.c { color: #008000 } .d { border-left-color: currentcolor; border-left: 2px solid }"
       ".d2 { color: #008000 } .e { color: currentcolor }</style>"
       "<div id=box><p id=a class=a></p><p id=b class=b></p><p id=c class=c></p>"
       "<p id=d class='d d2'></p><p id=e class=e></p></div>");
  const gool::argb green(0, 128, 0, 255), red(255, 0, 0, 255);
  const int left_side = 0, top_side = 1;  // the record's side order
  const struct {
    const char* id;
    gool::color_v style::*field;  // null: the top border's colour
    gool::argb want;
    const char* why;
  } rows[] = {
      {"a", nullptr, green, "border-color: currentcolor before the rule's colour"},
      {"b", nullptr, green, "currentcolor in a border shorthand"},
      {"c", &style::outline_color, green, "an outline whose colour a later rule gives"},
      {"e", &style::color, red, "color: currentcolor is the parent's colour"},
  };
  for (const auto& r : rows) {
    const style* s = resolved(r.id);
    ASSERT_TRUE(s) << r.why;
    const gool::color_v c = r.field ? s->*r.field : s->border_color[top_side];
    // the record holds the colour itself, as getComputedStyle reads it
    EXPECT_EQ(c.to_argb(), r.want) << r.why;
    EXPECT_EQ(s->resolved_color(c), r.want) << r.why;
  }
  // A shorthand after the colour's own declaration resets it to the
  // element's colour too (the shorthand names none).
  const style* d = resolved("d");
  EXPECT_EQ(d->resolved_color(d->border_color[left_side]), green);
}

}  // namespace
