/*
 * Checks how a document takes in style sheets and what it answers about them. Sheets from STYLE
 * and LINK markup, direct calls, late requests and mounted cabinets all end up in the document's
 * style bag, where the tests read URLs and count rules. Most tests build on a helper that parses
 * markup with a view serving two sheets by URL, so any other name stands for a load that fails.
 * The rest covers the language filter, the order of sequential ids, the lookup of named sets and
 * the attributes whose change affects style. The master style bag is global, so the test that sets
 * it also clears it.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/gool/gool_names.h"
#include "engine/html/css/html_style_bag.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element_extras.h"
#include "engine/html/dom/html_text.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

using dravin_test::diagnostics;

// A document parsed with a view that serves two sheets.
struct styled {
  // Declared before the document, because members are destroyed in reverse order and the document
  // is given a pointer to this view.
  dravin_test::test_view v;
  // Already capturing when the constructor body parses, so messages about skipped sheets are
  // caught.
  diagnostics diag;
  tool::handle<html::document> d;
  explicit styled(const std::string& markup) {
    v.resources["file:///s/a.css"] = "p { color: red }";
    // The three bytes are the UTF-8 byte-order mark. They must not become part of the selector
    // that follows.
    v.resources["file:///s/b.css"] =
        "\xef\xbb\xbf"
        "i { color: blue }";
    d = dravin_test::parse(markup, &v, "file:///s/page.htm");
  }
  std::vector<std::string> sheets() const {
    std::vector<std::string> out;
    for (const html::style_bag::sheet& s : d->styles.sheets) out.push_back(s.url.c_str());
    return out;
  }
  int rules() const { return d->styles.rules.size(); }
};

TEST(DocumentStyles, Intake) {
  const struct {
    const char* why;
    const char* markup;
    std::vector<std::string> sheets;
    int rules;
  } rows[] = {
      {"an inline sheet is known by the URL, its line and its id",
       "\n<style>p{color:red}</style>",
       {"file:///s/page.htm#2 00011"},
       1},
      {"a sheet by URL, a byte-order mark accepted", "<link rel=stylesheet href=b.css>", {"file:///s/b.css"}, 1},
      {"a LINK of another rel is no sheet", "<link rel=icon href=a.css>", {}, 0},
      {"a disabled LINK takes nothing", "<link rel=stylesheet href=a.css disabled>", {}, 0},
      {"a disabled inline STYLE is still taken",
       "<style disabled>p{color:red}</style>",
       {"file:///s/page.htm#1 00011"},
       1},
      {"a STYLE with src loads it and ignores its text", "<style src=a.css>i{}</style>", {"file:///s/a.css"}, 1},
      {"a STYLE whose src fails takes nothing", "<style src=gone.css>i{}</style>", {}, 0},
      {"two inline STYLEs on one line are two sheets",
       "<style>p{}</style><style>i{}</style>",
       {"file:///s/page.htm#1 00011", "file:///s/page.htm#1 00012"},
       2},
      {"one URL is taken once", "<link rel=stylesheet href=a.css><style src=a.css></style>", {"file:///s/a.css"}, 1},
  };
  for (const auto& r : rows) {
    // A new document for each row starts the id counter afresh, which is why several rows expect
    // 00011.
    styled s(r.markup);
    EXPECT_EQ(s.sheets(), r.sheets) << r.why;
    EXPECT_EQ(s.rules(), r.rules) << r.why;
  }
  // Content that starts with a comment (a script built it: in markup the
  // content of a STYLE is raw text) is not taken.
  {
    styled c("");
    tool::handle<html::element> style = new html::element(html::tag_id(html::tag::T_STYLE));
    // The order matters: the comment has to be the first child, since it is what keeps the text
    // after it from being taken.
    style->append_child(new html::comment(tool::make_slice(u"c")), nullptr);
    style->append_child(new html::text(tool::make_slice(u"p{}")), nullptr);
    c.d->append_child(style, nullptr);
    // The element was built by hand and not by the parser, so the intake step is called directly.
    c.d->process_style_element(style);
    EXPECT_EQ(c.rules(), 0);
  }
  // A sheet taken asks for a deep refresh of the document.
  styled s("<style>p{}</style>");
  // ASSERT, because the first refresh is read next.
  ASSERT_GE(s.v.refreshes.size(), 1u);
  EXPECT_EQ(s.v.refreshes[0].e, static_cast<html::element*>(s.d.ptr()));
  EXPECT_EQ(s.v.refreshes[0].kind, html::UPDATE_RELAYOUT);
}

// The list in forlang may be separated by semicolons or commas and compares without case, so DE
// matches de. The whole tag has to match: de-AT is not covered by de. Where no language is known
// the sheet is taken.
TEST(DocumentStyles, LanguageFilter) {
  const struct {
    const char* markup;
    bool taken;
    const char* message;
  } rows[] = {
      {"<html lang=DE><style forlang='en; de'>p{}</style>", true, ""},
      {"<html lang=de-AT><style forlang='en; de'>p{}</style>", false,
       "style declaration skipped, language de-at mismatch en; de at (file:///s/page.htm(1))\n"},
      {"<style forlang='en,de'>p{}</style>", true, ""},  // no language known anywhere
      {"<html lang=fr><style forlang='en,FR'>p{}</style>", true, ""},
  };
  for (const auto& r : rows) {
    styled s(r.markup);
    // An empty p{} still counts as a rule, so a count above zero tells that the sheet was taken.
    EXPECT_EQ(s.rules() > 0, r.taken) << r.markup;
    EXPECT_EQ(s.diag.text(), r.message) << r.markup;
  }
}

TEST(DocumentStyles, SequentialIdsAreDistinctAndOrdered) {
  // Ids made by the parser and for elements without one grow with the
  // counter, past 256 and 65,536, and sort between the master sheet's " "
  // and the "z" of named sets.
  std::string previous = " ";
  // Values on both sides of 64, 256 and 65,536, where a carry into the next character could break
  // the order.
  for (int n : {1, 64, 65, 255, 256, 257, 65535, 65536, 1 << 24}) {
    const std::string id = html::sequential_id_text(n).c_str();
    EXPECT_EQ(id.size(), 5u);
    // The fixed length is what makes text order agree with number order; "10" would sort before
    // "9". The characters from 0x30 to 0x6F lie above the space (0x20) and below "z" (0x7A).
    EXPECT_LT(previous, id) << n;
    EXPECT_LT(id, std::string("z"));
    for (char c : id) EXPECT_TRUE(c >= 0x30 && c <= 0x6F);
    previous = id;
  }
  // An element without an id gets one from the counter.
  styled s("");
  tool::handle<html::element> style = new html::element(html::tag_id(html::tag::T_STYLE));
  s.d->append_child(style, nullptr);
  // Read before the sheet is added: the counter must move by exactly one, and the id is the text
  // of its new value.
  const int counter = s.d->style_counter;
  EXPECT_TRUE(s.d->add_style_sheet(style, tool::make_slice(u"p{}")));
  EXPECT_EQ(s.d->style_counter, counter + 1);
  EXPECT_EQ(tool::string(html::sequential_id_of(style)), html::sequential_id_text(counter + 1));
}

TEST(DocumentStyles, SheetsByUrlAndLater) {
  styled s("");
  // For a named set: id "z", no refresh, taken once.
  s.v.refreshes.clear();
  EXPECT_TRUE(s.d->load_style_sheet(tool::string("file:///s/a.css")));
  // False means that nothing was taken, which covers a sheet already present as well as one that
  // cannot be loaded.
  EXPECT_FALSE(s.d->load_style_sheet(tool::string("file:///s/a.css")));
  EXPECT_FALSE(s.d->load_style_sheet(tool::string("file:///s/gone.css")));
  EXPECT_TRUE(s.v.refreshes.empty());
  ASSERT_EQ(s.rules(), 1);
  EXPECT_STREQ(s.d->styles.rules[0]->order_key.c_str(), "zA");
  // A sheet that arrives later.
  tool::handle<html::request> rq = new html::request(tool::string("file:///s/late.css"), html::REQUEST_STYLE);
  // No element stands behind this request, so the id that places the sheet is set by hand.
  rq->sequential_id = tool::string("00009");
  const char css[] = "b { color: green }";
  // The size leaves out the zero that ends the literal, which is not part of the sheet.
  rq->data.push(reinterpret_cast<const uint8_t*>(css), uint32_t(sizeof css - 1));
  s.d->on_data_arrived(&s.v, rq);
  EXPECT_EQ(s.sheets().back(), "file:///s/late.css");
  EXPECT_EQ(s.rules(), 2);
  // Without a view or with styles off nothing is taken.
  tool::handle<html::document> lone = dravin_test::new_document();
  EXPECT_FALSE(lone->load_style_sheet(tool::string("file:///s/a.css")));
  s.d->styles_enabled = false;
  // b.css is served by the view and has not been taken yet, so the switch alone explains the
  // refusal.
  EXPECT_FALSE(s.d->load_style_sheet(tool::string("file:///s/b.css")));
}

TEST(DocumentStyles, CabinetsOwnTheirPrefix) {
  dravin_test::test_view v;
  v.resources["this://app/lib/missing.css"] = "p { color: red }";  // never asked: the cabinet owns the name
  tool::handle<html::document> d = dravin_test::new_document("this://app/page.htm");
  d->set_view(&v);
  tool::handle<tool::cabinet> c = new tool::cabinet;
  tool::array<uint8_t> css;
  // 17 is the length of the text without its ending zero.
  css.push(reinterpret_cast<const uint8_t*>("i { color: blue }"), 17);
  c->add_item(tool::string("a.css"), css, 0, 0);
  d->mount_cabinet(tool::string("this://app/lib"), c);
  dravin_test::parse_into(d, "<link rel=stylesheet href='lib/a.css'><link rel=stylesheet href='lib/missing.css'>", &v);
  // One sheet means that missing.css took nothing, although the view has a resource under that
  // very URL.
  EXPECT_EQ(d->styles.sheets.size(), 1);
  EXPECT_STREQ(d->styles.sheets[0].url.c_str(), "this://app/lib/a.css");
}

TEST(DocumentStyles, NamedSets) {
  styled s("");
  tool::handle<html::style_bag> none = new html::style_bag(&s.d->styles, 0);
  tool::handle<html::style_bag> x = new html::style_bag(&s.d->styles, 0);
  s.d->styles.add_set(tool::string("none"), none);
  s.d->styles.add_set(tool::string("x"), x);
  // The name "none" finds no set even though one was added under it.
  EXPECT_EQ(s.d->find_style_set(tool::string("none")), nullptr);
  EXPECT_EQ(s.d->find_style_set(tool::string("x")), x.ptr());
  EXPECT_EQ(s.d->find_style_set(tool::string("y")), nullptr);
  // The master bag answers what the document's lacks.
  tool::handle<html::style_bag> master = new html::style_bag(0);
  tool::handle<html::style_bag> y = new html::style_bag(master, 0);
  master->add_set(tool::string("y"), y);
  // Before this call "y" was not found; now the document's own bag still lacks it and the master's
  // set is returned.
  html::set_master_style_bag(master);
  EXPECT_EQ(s.d->find_style_set(tool::string("y")), y.ptr());
  // The master bag is global while these handles are local, so later tests must not find it still
  // set.
  html::set_master_style_bag(nullptr);
}

// The return value tells whether the change affects style, and the flag whether elements below may
// be affected too. In the sheet data-a stands on the matched element itself, so the flag is false;
// data-b stands before a descendant selector, so it is true. data-c occurs in no rule and gives
// false twice.
TEST(DocumentStyles, AttributeChanges) {
  styled s("<style>p[data-a] { color: red } [data-b] i { color: blue }</style><p><i>x</i></p>");
  html::element* p = s.d->last_element_child();
  const struct {
    const char* attribute;
    bool result, descendants;
  } rows[] = {
      {"class", true, true},   {"dir", true, true},    {"color", true, false},   {"id", true, false},
      {"data-a", true, false}, {"data-b", true, true}, {"data-c", false, false}, {"x", false, false},
  };
  for (const auto& r : rows) {
    // Starts as true, so a false in the table must have been written by the call.
    bool descendants = true;
    EXPECT_EQ(p->classify_attribute_change(gool::symbol_of(r.attribute), descendants), r.result) << r.attribute;
    EXPECT_EQ(descendants, r.descendants) << r.attribute;
  }
  // An attribute no sheet and no list knows is the behaviors' to decide:
  // the first that answers.
  struct knows_value : html::ctl {
    bool style_depends_on(html::element*, gool::symbol a, bool& affects) override {
      // False means no answer, and the next behavior in the chain is asked; true means that
      // affects holds the answer.
      if (a != gool::symbol_of("value")) return false;
      affects = true;
      return true;
    }
  };
  struct says_no : html::ctl {
    bool style_depends_on(html::element*, gool::symbol, bool& affects) override {
      affects = false;
      return true;
    }
  };
  bool descendants = true;
  EXPECT_FALSE(p->classify_attribute_change(gool::symbol_of("value"), descendants));
  p->behaviors = new knows_value;
  EXPECT_TRUE(p->classify_attribute_change(gool::symbol_of("value"), descendants));
  EXPECT_FALSE(descendants);
  // For "value" the first behavior answers and this one is not heard. For "data-c" the first has
  // no answer, so this one decides that style is not affected.
  p->behaviors->next = new says_no;
  EXPECT_TRUE(p->classify_attribute_change(gool::symbol_of("value"), descendants));  // the first decides
  EXPECT_FALSE(p->classify_attribute_change(gool::symbol_of("data-c"), descendants));
  p->behaviors = nullptr;
  // "x" counts as geometry here, yet the table above shows that changing it does not affect style.
  EXPECT_TRUE(html::element::is_geometry_attribute(gool::symbol_of("x")));
  EXPECT_FALSE(html::element::is_geometry_attribute(gool::symbol_of("color")));
}

}  // namespace
