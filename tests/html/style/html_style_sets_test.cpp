#include "engine/html/style/html_style_sets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/css/html_media_condition.h"
#include "engine/html/css/html_style_parser.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_style_pool.h"
#include "tests/support/css_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/queue_view.h"
#include "tests/support/test_view.h"

namespace {

// A document shown in a test view, and bags parsed from text.
class StyleSets : public ::testing::Test {
 protected:
  void SetUp() override {
    view = new dravin_test::test_view;
    view->answer_at_once = true;
    doc = dravin_test::parse("<div id=outer><section id=inner><p id=target>x</p></section></div>", view);
    doc->set_view(view);
  }
  html::element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  tool::handle<html::style_bag> bag_of(const char16_t* text) {
    tool::handle<html::style_bag> b = new html::style_bag;
    html::style_parser p(tool::string("k"), tool::make_slice(text), doc, tool::string("sets.css"), 1);
    p.parse(tool::slice<char16_t>(), false, b);
    return b;
  }
  tool::handle<html::style_set_holder> holder(const char* name, const char* url = "") {
    tool::handle<html::style_set_holder> h = new html::style_set_holder;
    h->name = name;
    h->url = url;
    return h;
  }

  tool::handle<dravin_test::test_view> view;
  tool::handle<html::document> doc;
};

TEST_F(StyleSets, ResolvesOnceAndKeepsTheSet) {
  tool::handle<html::style_bag> buttons = bag_of(u"p { width: 1px }");
  doc->styles.add_set(tool::string("buttons"), buttons);
  tool::handle<html::style_set_holder> h = holder("buttons");
  EXPECT_EQ(html::resolve_style_set(doc, h), buttons.ptr());
  // Found once, kept: a later registration under the name changes nothing.
  doc->styles.add_set(tool::string("buttons"), bag_of(u"p { height: 1px }"));
  EXPECT_EQ(html::resolve_style_set(doc, h), buttons.ptr());
  // "none" names no set.
  EXPECT_EQ(doc->find_style_set(tool::string("none")), nullptr);
  // The master sheet answers names the document lacks.
  tool::handle<html::style_bag> master = new html::style_bag;
  tool::handle<html::style_bag> from_master = bag_of(u"p { color: red }");
  master->add_set(tool::string("std-x"), from_master);
  html::set_master_style_bag(master);
  EXPECT_EQ(doc->find_style_set(tool::string("std-x")), from_master.ptr());
  html::set_master_style_bag(nullptr);
}

TEST_F(StyleSets, Diagnostics) {
  dravin_test::diagnostics diag;
  // A local set that is not there.
  EXPECT_EQ(html::resolve_style_set(doc, holder("nowhere")), nullptr);
  ASSERT_EQ(diag.lines.size(), 1u);
  EXPECT_EQ(diag.lines[0], "KVT: local @set nowhere not found\n");
  // A sheet that cannot be loaded.
  diag.lines.clear();
  EXPECT_EQ(html::resolve_style_set(doc, holder("x", "file:///missing.css")), nullptr);
  ASSERT_EQ(diag.lines.size(), 1u);
  EXPECT_EQ(diag.lines[0], "KVT: failed to load set x from file:///missing.css\n");
  // A sheet that loads without the set: null with one message, then the
  // empty set registered in its place, found without further messages.
  view->resources["file:///sets.css"] = "p { color: blue }";
  diag.lines.clear();
  EXPECT_EQ(html::resolve_style_set(doc, holder("menu", "file:///sets.css")), nullptr);
  ASSERT_EQ(diag.lines.size(), 1u);
  EXPECT_EQ(diag.lines[0], "KVT: @set menu not found in file:///sets.css\n");
  tool::handle<html::style_set_holder> again = holder("menu", "file:///sets.css");
  html::style_bag* empty = html::resolve_style_set(doc, again);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->rules.size(), 0);
  EXPECT_EQ(diag.lines.size(), 1u);
  EXPECT_EQ(view->loads.size(), 2u);  // the sheet was loaded once
  // Without a view nothing is loaded and nothing said.
  tool::handle<html::document> lone = dravin_test::parse("<p>x</p>");
  diag.lines.clear();
  EXPECT_EQ(html::resolve_style_set(lone, holder("nowhere")), nullptr);
  EXPECT_TRUE(diag.lines.empty());
}

TEST_F(StyleSets, SameSet) {
  tool::handle<html::style_set_holder> a = holder("a"), b = holder("b");
  EXPECT_TRUE(html::same_style_set(a, a));
  EXPECT_FALSE(html::same_style_set(a, nullptr));
  EXPECT_TRUE(html::same_style_set(a, b));  // both unresolved
  a->set = new html::style_bag;
  EXPECT_FALSE(html::same_style_set(a, b));
  b->set = a->set;
  EXPECT_TRUE(html::same_style_set(a, b));
}

// An element in an inner set inside an outer set takes the inner set's
// declarations and only the important ones of the outer set.
TEST_F(StyleSets, NestedSetsGiveOnlyImportantDeclarationsOfTheOuter) {
  doc->styles.add_set(tool::string("outer"), bag_of(u"p { color: red; width: 1px !important }"));
  doc->styles.add_set(tool::string("inner"), bag_of(u"p { height: 2px; min-width: 3px !important }"));
  tool::handle<html::style_set_holder> outer = holder("outer"), inner = holder("inner");
  el("outer")->style_set = outer;
  el("inner")->style_set = inner;
  el("target")->style_set = inner;  // an element in the set shares its holder
  html::applied_style_list list;
  EXPECT_EQ(html::collect_style_set_rules(el("target"), doc, inner, list), 2);
  ASSERT_EQ(list.entries.size(), 2);
  EXPECT_FALSE(list.entries[0].outer);
  EXPECT_TRUE(list.entries[1].outer);

  dravin_test::recording_setter setter;
  tool::handle<html::style> s = new html::style;
  list.apply_all(nullptr, s, false);
  const std::vector<std::string> normal = setter.calls;
  setter.calls.clear();
  list.apply_all(nullptr, s, true);
  const std::vector<std::string> important = setter.calls;
  auto has = [](const std::vector<std::string>& calls, const char* name) {
    for (const std::string& c : calls)
      if (c.rfind(name, 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(has(normal, "height"));
  EXPECT_FALSE(has(normal, "color"));  // the outer set's normal declaration
  EXPECT_FALSE(has(normal, "width"));
  EXPECT_TRUE(has(important, "width"));
  EXPECT_TRUE(has(important, "min-width"));
  // The outer set alone, for an element that is only in it.
  el("inner")->style_set = nullptr;
  html::applied_style_list only_outer;
  EXPECT_EQ(html::collect_style_set_rules(el("inner"), doc, outer, only_outer), 1);
  EXPECT_EQ(only_outer.entries.size(), 0);  // no rule of it matches a section
}

TEST_F(StyleSets, MediaConditionsAreEvaluatedAgain) {
  bool complete = false;
  tool::handle<tool::eval::conduit> cond =
      html::compile_media_condition(tool::make_slice(u"wide"), nullptr, tool::string("t.css"), 1, nullptr, complete);
  ASSERT_TRUE(cond);
  tool::handle<html::style_bag> set = bag_of(u"p { color: red }");
  set->rules[0]->condition = cond;
  tool::handle<html::style_bag> outer = bag_of(u"div { color: blue }");
  outer->add_set(tool::string("s"), set);
  view->media[tool::ustring(u"wide")] = tool::value(false);
  outer->update_media(doc);
  EXPECT_FALSE(outer->update_media(doc));  // nothing changed
  view->media[tool::ustring(u"wide")] = tool::value(true);
  doc->media_changed();
  EXPECT_TRUE(outer->update_media(doc));  // found in the nested set
  EXPECT_FALSE(outer->update_media(doc));
}

TEST(StylePool, RebuildKeepsWhatIsStillHeld) {
  html::style_pool pool(16);
  auto record = [](int w) {
    tool::handle<html::style> s = new html::style;
    s->width = html::length_v(w, html::unit_type::px);
    return s;
  };
  tool::handle<html::style> a = pool.intern(record(1));
  tool::handle<html::style> b = pool.intern(record(2));
  tool::handle<html::style> c = pool.intern(record(3));
  EXPECT_EQ(pool.intern(record(2)).ptr(), b.ptr());  // equal records are one
  EXPECT_FALSE(pool.purge());                        // every record is held
  EXPECT_EQ(pool.size(), 3);
  b = nullptr;
  EXPECT_TRUE(pool.purge());
  ASSERT_EQ(pool.size(), 2);
  EXPECT_EQ(pool[0], a.ptr());  // kept in order, renumbered
  EXPECT_EQ(pool[1], c.ptr());
  EXPECT_EQ(pool.intern(*record(2), false), -1);
  EXPECT_EQ(pool.intern(*record(3), false), 1);
  dravin_test::debug_capture out;
  html::dump_style_pool(pool);
  ASSERT_GE(out.lines.size(), 5u);
  EXPECT_NE(out.lines[0].find("styles cached:2 allocated:"), std::string::npos);
  EXPECT_NE(out.lines[1].find("pool size: 2"), std::string::npos);
  EXPECT_NE(out.lines[2].find("hash table: size=16"), std::string::npos);
}

}  // namespace

// A set's ":root" rules style the element the set is given to, not a block
// of its content that stands inside an inline element (an element of a
// name the engine does not know is inline). Such a block is laid out in the
// set's element and inherits from there; a restyle after the first layout
// resolves it before the inline around it, which has no box of its own, and
// the set still encloses it.
TEST(StyleSetRoots, ABlockInsideAnInlineIsNoRootOfTheSet) {
  dravin_test::laid_out_page page(
      "<html><head><style>@set s { :root { behavior: set-root; } } div.s { style-set: s; }</style></head>"
      "<body><div class=s id=owner><foo><p id=in1>x</p></foo><b><i><foo><p id=in3>y</p></foo></i></b></div>"
      "</body></html>",
      html::sizei(800, 600));
  html::element* owner = page.find("#owner");
  ASSERT_TRUE(owner);
  page.v->restyle_now(owner);
  page.v->paint(nullptr, true);
  EXPECT_EQ(std::string(owner->get_style(page.v)->behavior.c_str()), "set-root");
  for (const char* id : {"#in1", "#in3"}) {
    html::element* p = page.find(id);
    ASSERT_TRUE(p);
    EXPECT_EQ(std::string(p->get_style(page.v)->behavior.c_str()), "") << id;
  }
}
