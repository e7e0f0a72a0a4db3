// The restyle after an attribute change reaches only the elements whose
// matched rules can change: a table of (sheet, change) rows, each asserting
// the elements restyled and that every resolved style, afterwards, is the
// record a full restyle of the document resolves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/dom/html_reach_restyle.h"
#include "engine/html/dom/html_walkers.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_style_startup.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_behaviors.h"
#include "tests/support/test_view.h"

namespace {

using html::element;

// Every element of interest carries a name in "n"; no rule tests it.
const char* const markup =
    "<div n=r class=x id=r><p n=p1 class=a>t</p><p n=p2>t</p><span n=s>t</span></div>"
    "<div n=q><b n=b>t</b></div>";

const html::symbol_v name_attr() { return html::symbol_v(gool::symbol_of("n").val()); }

std::string name_of(const element* e) { return std::string(tool::string(e->attributes.get(name_attr())).c_str()); }

struct change_row {
  const char* sheet;
  const char* target;
  const char* attribute;
  const char* value;     // null: the attribute is removed
  const char* restyled;  // the names of the elements restyled, sorted
  const char* why;
};

class ReachRestyle : public ::testing::Test {
 public:
  void TearDown() override {
    if (doc) doc->set_view(nullptr);
    html::release_stock_styles();
  }
  void load(const std::string& sheet) {
    html::names_and_styles_init(true);
    html::set_master_css(tool::slice<uint8_t>(), false);
    if (doc) doc->set_view(nullptr);
    v = new dravin_test::test_view;
    doc = dravin_test::parse("<style>" + sheet + "</style>" + markup, v);
    doc->set_view(v);
    v->root_doc = doc;
  }
  element* named(const std::string& n) {
    for (element* e = doc; e; e = html::next_element(doc, e))
      if (name_of(e) == n) return e;
    return nullptr;
  }
  // Every element of the document with its style resolved, in order.
  std::vector<tool::handle<html::style>> resolve_all() {
    std::vector<tool::handle<html::style>> out;
    for (element* e = doc; e; e = html::next_element(doc, e)) out.push_back(e->ensure_style());
    return out;
  }
  // The styles after the change against those of a full restyle: equal
  // values, and the very records where they were pooled.
  void expect_as_full_restyle(const char* why) {
    const std::vector<tool::handle<html::style>> after = resolve_all();
    doc->reset_styles_deep();
    const std::vector<tool::handle<html::style>> full = resolve_all();
    ASSERT_EQ(after.size(), full.size()) << why;
    int i = 0;
    for (element* e = doc; e; e = html::next_element(doc, e), ++i) {
      EXPECT_TRUE(*after[i] == *full[i]) << why << ": element " << name_of(e) << " (tag " << e->tag.val() << ")";
      EXPECT_EQ(after[i].ptr(), full[i].ptr()) << why << ": element " << name_of(e) << " holds another record";
    }
  }
  element* prepare(const change_row& r, html::symbol_v& name);
  tool::handle<dravin_test::test_view> v;
  tool::handle<html::document> doc;
};

const change_row rows[] = {
    {".a { color: red }", "p2", "class", "zz", "", "a word no rule names"},
    {".a { color: red }", "p2", "class", "a", "p2", "a word of a subject compound"},
    {".a { color: red }", "p1", "class", nullptr, "p1", "the attribute removed"},
    {".a { color: red }", "p1", "class", "a b", "", "a word added that no rule names"},
    {".x { color: red }", "r", "class", "", "p1 p2 r s", "a changed record is inherited: the subtree follows"},
    {".x, .y { color: red }", "r", "class", "y", "r", "the same record: the subtree stays"},
    {".x > span { color: red }", "r", "class", "", "s", "a child combinator: the children its subject matches"},
    {".x .a { color: red }", "r", "class", "", "p1", "a descendant combinator: the descendants its subject matches"},
    {".a + p { color: red }", "p1", "class", "", "p2", "\"+\": the next sibling"},
    {".a ~ * { color: red }", "p1", "class", "", "p2 s", "\"~\": the later siblings"},
    {".a + p + span { color: red }", "p1", "class", "", "s", "a longer sibling path: the later siblings"},
    {".x + div { color: red }", "r", "class", "", "b q", "\"+\" from a parent: its next sibling, and its heirs"},
    {".x + div b { color: red }", "r", "class", "", "b", "a sibling, then a descendant: the sibling's subtree"},
    {"#r span { color: red }", "r", "id", "r2", "s", "an id left of the subject"},
    {"#p2 { color: red }", "p2", "id", "p2", "p2", "an id of a subject compound"},
    {"#p2 { color: red }", "p1", "id", "p9", "", "ids no rule names"},
    {"[title] { color: red }", "p2", "title", "t", "p2", "an attribute test of the subject"},
    {"div[title] p { color: red }", "r", "title", "t", "p1 p2", "an attribute test left of the subject"},
    {"[title] { color: red }", "p2", "data-k", "1", "", "an attribute no rule tests"},
    {"p:not(.a) { color: red }", "p1", "class", "", "p1", "a negation of the subject"},
    {"p.a:not(.b) { color: red }", "p1", "class", "a b", "p1", "a word of the subject's negation"},
    {"[class^=a] { color: red }", "p2", "class", "ab", "p2", "another test of \"class\": every class change"},
    {".x p::before { content: 'x' }", "r", "class", "", "p1 p2", "a pseudo-element rule left of the subject"},
};

// The row's page with every style resolved: its target element, or null.
element* ReachRestyle::prepare(const change_row& r, html::symbol_v& name) {
  load(r.sheet);
  resolve_all();
  name = html::symbol_v(gool::symbol_of(r.attribute).val());
  return named(r.target);
}

// A change made straight to the attribute, then restyled by its reach.
TEST_F(ReachRestyle, RestylesOnlyWhatTheRulesReach) {
  for (const change_row& r : rows) {
    html::symbol_v name;
    element* e = prepare(r, name);
    ASSERT_NE(e, nullptr) << r.why;
    const bool had = e->attributes.exists(name);
    const tool::ustring old = e->attributes.get(name);
    if (r.value)
      e->attributes.set(name, tool::ustring(tool::string(r.value)));
    else
      e->attributes.remove(name);
    tool::array<element*> restyled;
    ASSERT_TRUE(html::restyle_by_reach(e, name, had ? &old : nullptr, v, &restyled)) << r.why;
    std::vector<std::string> names;
    for (element* x : restyled) names.push_back(name_of(x));
    std::sort(names.begin(), names.end());
    std::string got;
    for (const std::string& n : names) got += (got.empty() ? "" : " ") + n;
    EXPECT_EQ(got, r.restyled) << r.why;
    expect_as_full_restyle(r.why);
  }
}

// The same changes through the attribute edits scripts make.
TEST_F(ReachRestyle, AttributeEditsMatchAFullRestyle) {
  for (const change_row& r : rows) {
    html::symbol_v name;
    element* e = prepare(r, name);
    ASSERT_NE(e, nullptr) << r.why;
    if (r.value)
      html::set_attr(e, name, tool::ustring(tool::string(r.value)), v);
    else
      html::remove_attr(e, name, v);
    expect_as_full_restyle(r.why);
  }
}
// What the reach cannot prove is left to the subtree restyle: a control
// may style its element by what it reads itself.
TEST_F(ReachRestyle, AnElementWithBehaviorsFallsBack) {
  struct probe : html::ctl {
    tool::string get_behavior_name() const override { return "probe"; }
  };
  dravin_test::test_behaviors names{{"probe"}, [](const std::string&) -> html::ctl* { return new probe; }};
  load(".a { color: red }");
  resolve_all();
  element* e = named("p2");
  e->behaviors = html::create_behavior(e, tool::make_slice("probe"));
  ASSERT_TRUE(e->behaviors);
  e->attributes.set(html::ATTR_CLASS, tool::ustring(u"a"));
  tool::array<element*> restyled;
  EXPECT_FALSE(html::restyle_by_reach(e, html::ATTR_CLASS, nullptr, v, &restyled));
  EXPECT_EQ(restyled.size(), 0);
  e->behaviors = nullptr;
}

}  // namespace
