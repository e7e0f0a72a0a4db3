// Text marks over a range and spell-check marking: which characters carry
// which marks after adding and removing them, the flows that are reset for
// it, and what a spell checker is handed and what its answers mark.
#include "engine/html/layout/text/html_text_marks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/css/html_css_keywords.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/tool/tl_spell_checker.h"
#include "tests/support/text_flow_fixture.h"
#include "tests/support/text_marks_string.h"

namespace {

using html::bookmark;

std::vector<tool::string> names(std::initializer_list<const char*> l) {
  std::vector<tool::string> r;
  for (const char* n : l) r.push_back(tool::string(n));
  return r;
}
tool::slice<tool::string> slice_of(const std::vector<tool::string>& v) {
  return tool::slice<tool::string>(v.data(), uint32_t(v.size()));
}

using test::marks_of;

struct TextMarksTest : dravin_test::text_block_fixture, ::testing::Test {
  TextMarksTest() : dravin_test::text_block_fixture(200, {u"abcd", u"efgh"}) {}
  html::text* node(int i) { return static_cast<html::text*>(tb->children[i].ptr()); }
};

TEST_F(TextMarksTest, AddRemoveAndReadAcrossTwoNodes) {
  const auto spell = names({"misspell"}), hot = names({"hot"});
  html::text *a = node(0), *b = node(1);
  // From the third character of the first text to the second of the next.
  EXPECT_EQ(html::add_text_marks(v(), bookmark(a, 2, false), bookmark(b, 1, true), slice_of(spell), false), 4);
  EXPECT_EQ(marks_of(a), ". . misspell misspell");
  EXPECT_EQ(marks_of(b), "misspell misspell . .");
  // Adding what every character carries writes the first again only.
  EXPECT_EQ(html::add_text_marks(v(), bookmark(a, 2, false), bookmark(b, 1, true), slice_of(spell), false), 1);
  EXPECT_EQ(html::add_text_marks(v(), bookmark(a, 0, false), bookmark(a, 3, true), slice_of(hot), false), 4);
  EXPECT_EQ(marks_of(a), "hot hot hot+misspell hot+misspell");
  const html::mark_set all = html::text_marks_in_range(bookmark(a, 0, false), bookmark(b, 3, true));
  EXPECT_EQ(all.count(), 2);
  EXPECT_TRUE(all.contains_name(tool::make_slice("hot")));
  EXPECT_TRUE(all.contains_name(tool::make_slice("misspell")));
  EXPECT_EQ(html::text_marks_in_range(bookmark(a, 2, false), bookmark(a, 2, false)).count(), 2);
  // Replacing drops the marks that were there.
  EXPECT_EQ(html::add_text_marks(v(), bookmark(a, 3, false), bookmark(b, 0, true), slice_of(hot), true), 2);
  EXPECT_EQ(marks_of(a), "hot hot hot+misspell hot");
  EXPECT_EQ(marks_of(b), "hot misspell . .");
  // Counted: every character whose old set differs from the set last
  // written, so a character already without "hot" after one that lost it is
  // not (b3), while b2 after b1 is.
  EXPECT_EQ(html::remove_text_marks(v(), bookmark(a, 0, false), bookmark(b, 3, true), slice_of(hot)), 7);
  EXPECT_EQ(marks_of(a), ". . misspell .");
  // No names: every mark goes.
  EXPECT_EQ(html::remove_text_marks(v(), bookmark(a, 0, false), bookmark(b, 3, true), {}), 3);
  EXPECT_EQ(marks_of(a) + " | " + marks_of(b), ". . . . | . . . .");
  // An invalid end changes nothing.
  EXPECT_EQ(html::add_text_marks(v(), bookmark(a, 0, false), bookmark(), slice_of(hot), false), 0);
  EXPECT_EQ(html::text_marks_in_range(bookmark(), bookmark(a, 1, false)).count(), 0);
}

TEST_F(TextMarksTest, TheNinthMarkIsIgnored) {
  html::text* a = node(0);
  for (int i = 1; i <= 9; ++i) {
    const auto n = names({("m" + std::to_string(i)).c_str()});
    html::add_text_marks(v(), bookmark(a, 0, false), bookmark(a, 0, true), slice_of(n), false);
  }
  EXPECT_EQ(marks_of(a).substr(0, marks_of(a).find(' ')), "m8+m7+m6+m5+m4+m3+m2+m1");
  EXPECT_FALSE(a->char_marks(0).contains_name(tool::make_slice("m9")));
}

TEST_F(TextMarksTest, MarkingResetsEachTouchedBlockOnce) {
  // Two paragraphs: the second a text block of its own beside the first.
  html::element* p2 = t.fx.box(t.fx.owner, "p2", 200, 0);
  html::text* c = t.fx.dom.tx("c", u"ijkl");
  p2->append_child(c, nullptr);
  auto* tb2 = static_cast<html::text_block*>(html::text_block::setup(p2));
  ASSERT_GT(flow().runs.size(), 0);
  ASSERT_GT(tb2->get_flow(v()).runs.size(), 0);
  auto& requests = t.fx.v.requests;
  requests.clear();
  const auto spell = names({"misspell"});
  EXPECT_EQ(html::add_text_marks(v(), bookmark(node(1), 2, false), bookmark(c, 1, true), slice_of(spell), false), 4);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].e, tb);
  EXPECT_EQ(requests[1].e, tb2);
  EXPECT_EQ(requests[0].kind, int(html::UPDATE_REPAINT));
  // Both flows were reset, to be built again with the marks.
  EXPECT_EQ(static_cast<html::text_block::layout_data&>(*tb->ldata).runs.size(), 0);
  EXPECT_EQ(static_cast<html::text_block::layout_data&>(*tb2->ldata).runs.size(), 0);
}

// A checker that records what it is handed and reports fixed errors.
class fake_checker : public tool::spell_checker {
 public:
  struct error {
    uint32_t start, length;
  };
  std::vector<std::u16string> handed;
  std::vector<error> errors;
  bool check(const tool::ustring& text, const callback& on_error) override {
    handed.emplace_back(text.c_str(), size_t(text.length()));
    for (const error& e : errors) on_error(tool::CORRECTIVE_ACTION_GET_SUGGESTIONS, e.start, e.length, tool::ustring());
    return errors.empty();
  }
  tool::array<tool::ustring> suggest(const tool::ustring&) override { return {}; }
};

struct SpellcheckTest : dravin_test::text_block_fixture, ::testing::Test {
  SpellcheckTest() : dravin_test::text_block_fixture(300, {u"one teh", u"second"}) {}
  html::text* node(int i) { return static_cast<html::text*>(tb->children[i].ptr()); }
  // One walk over the block with a budget of `blocks` blocks.
  html::element::spell_walk check(tool::spell_checker* c, int blocks = 8) {
    html::element::spell_walk w;
    w.budget = blocks;
    tb->spellcheck(v(), c, w);
    return w;
  }
};

TEST_F(SpellcheckTest, EachNodeIsHandedOverOnceAndTheReportedWordIsMarked) {
  tool::handle<fake_checker> c(new fake_checker);
  c->errors.push_back({4, 3});
  // A walk with no budget left checks nothing and stops at the block.
  const html::element::spell_walk spent = check(c.ptr(), 0);
  EXPECT_EQ(spent.stopped_at.ptr(), tb);
  EXPECT_TRUE(c->handed.empty());
  const html::element::spell_walk w = check(c.ptr());
  EXPECT_EQ(w.budget, 7) << "one block checked";
  EXPECT_EQ(w.stopped_at.ptr(), nullptr);
  EXPECT_EQ(c->handed, (std::vector<std::u16string>{u"one teh", u"second"}));
  EXPECT_EQ(marks_of(node(0)), ". . . . misspell misspell misspell");
  // The same answer for "second" reaches past its end: held within it.
  EXPECT_EQ(marks_of(node(1)), ". . . . misspell misspell");
  // Once per layout.
  check(c.ptr());
  EXPECT_EQ(c->handed.size(), 2u);
  tb->drop_layout(v());
  c->errors.clear();
  tb->get_flow(v());
  check(c.ptr());
  EXPECT_EQ(c->handed.size(), 4u);
  // The new check took the old marks off first.
  EXPECT_EQ(marks_of(node(0)), ". . . . . . .");
}

TEST_F(SpellcheckTest, AnswersBeyondTheStringAreHeldWithinIt) {
  struct row {
    uint32_t start, length;
    const char* want;
  } rows[] = {
      {4, 5, ". . . . misspell misspell misspell"},  // the length reaches past the end
      {7, 1, ". . . . . . ."},                       // starts at the end
      {100, 4, ". . . . . . ."},
      {0, 0xFFFFFFFFu, "misspell misspell misspell misspell misspell misspell misspell"},
      {2, 0, ". . . . . . ."},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.want);
    tool::handle<fake_checker> c(new fake_checker);
    c->errors.push_back({r.start, r.length});
    EXPECT_TRUE(tb->spellcheck_range(v(), c.ptr(), tb->start_position(v()), bookmark(node(0), 6, true)));
    EXPECT_EQ(marks_of(node(0)), r.want);
    EXPECT_EQ(marks_of(node(1)), ". . . . . .");
  }
}

TEST_F(SpellcheckTest, InvisibleTextIsNotHandedOver) {
  html::element* span = t.fx.dom.block("span", nullptr);
  tb->append_child(span, nullptr);
  dravin_test::own_style(span).display = int(html::kw::display::none);
  span->append_child(t.fx.dom.tx("hidden", u"zzz"), nullptr);
  tb->append_child(t.fx.dom.tx("last", u"tail"), nullptr);
  tool::handle<fake_checker> c(new fake_checker);
  tb->spellcheck_range(v(), c.ptr(), tb->start_position(v()), tb->end_position(v()));
  EXPECT_EQ(c->handed, (std::vector<std::u16string>{u"one teh", u"second", u"tail"}));
}

TEST_F(SpellcheckTest, TheSystemCheckerMarksAMisspelledWord) {
  tool::handle<tool::spell_checker_factory> f = tool::system_spell_checker_factory();
  tool::handle<tool::spell_checker> c = f ? f->create(tool::ustring(u"en-US")) : tool::handle<tool::spell_checker>();
  if (!c) GTEST_SKIP() << "no en-US dictionary on this machine";
  check(c.ptr());
  EXPECT_EQ(marks_of(node(0)), ". . . . misspell misspell misspell");
  EXPECT_EQ(marks_of(node(1)), ". . . . . .");
}

}  // namespace
