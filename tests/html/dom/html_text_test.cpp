#include "engine/html/dom/html_text.h"

#include <gtest/gtest.h>

#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/tool/tl_error.h"
#include "tests/support/dom_fixture.h"

namespace {

using html::text;

std::u16string s16(const tool::ustring& s) { return std::u16string(s.c_str(), size_t(s.length())); }

TEST(Text, KindsAndPositions) {
  html::names_and_styles_init(true);
  tool::handle<text> empty = new text(tool::slice<char16_t>());
  EXPECT_EQ(empty->node_type(), 3);
  EXPECT_EQ(std::string(empty->node_name().c_str()), "#text");
  EXPECT_EQ(std::string(empty->to_string().c_str()), "Text");
  EXPECT_TRUE(empty->is_text());
  EXPECT_TRUE(empty->is_visible());
  EXPECT_FALSE(empty->is_collapsed());
  EXPECT_TRUE(tool::is_of_class<html::node>(empty));
  // An empty text has one position, (0, before), both first and last.
  EXPECT_EQ(empty->first_position(), html::bookmark(empty, 0, false));
  EXPECT_EQ(empty->last_position(), html::bookmark(empty, 0, false));
  EXPECT_TRUE(empty->is_start_position(empty->first_position()));
  EXPECT_TRUE(empty->is_end_position(empty->last_position()));
  tool::handle<text> t = new text(tool::make_slice(u"a\U0001F600b"));  // a, a surrogate pair, b
  EXPECT_EQ(t->last_position(), html::bookmark(t, 3, true));
  // Normalising: clamped, an after-position steps over one code point.
  const struct {
    int pos;
    bool after;
    int expected;
  } rows[] = {{0, true, 1}, {1, true, 3}, {3, true, 4}, {9, false, 4}, {-2, false, 0}, {4, true, 4}};
  for (const auto& r : rows) {
    html::bookmark bm(t, r.pos, r.after);
    t->normalize_position(bm);
    EXPECT_EQ(bm.pos.val(), r.expected) << r.pos;
    EXPECT_FALSE(bm.after);
  }
}

// Significance: collapsible white space only is insignificant; a no-break
// space makes a text count.
TEST(Text, Significance) {
  const struct {
    const char16_t* chars;
    bool insignificant;
  } rows[] = {{u"", true}, {u" \t\r\n", true}, {u" \u00a0 ", false}, {u" x ", false}, {u"\u3000", true}};
  for (const auto& r : rows) {
    tool::handle<text> t = new text(tool::make_slice(r.chars));
    EXPECT_EQ(t->is_insignificant(), r.insignificant) << int(r.chars[0]);
  }
}

TEST(Text, SplitAndMerge) {
  dravin_test::dom_fixture f;
  html::element* p = f.el("p");
  text* t = f.tx("t", u"hello");
  p->append_child(t, nullptr);
  p->append_child(f.el("after"), nullptr);
  // At an end, without force, nothing happens.
  EXPECT_TRUE(t->split_at(nullptr, 0, false).is_null());
  EXPECT_TRUE(t->split_at(nullptr, 5, false).is_null());
  tool::handle<html::node> tail = t->split_at(nullptr, 2, false);
  ASSERT_TRUE(tail);
  f.keep("tail", tail.ptr());
  EXPECT_EQ(s16(t->get_text()), u"he");
  EXPECT_EQ(s16(tail->get_text()), u"llo");
  EXPECT_EQ(f.kids(p), "t tail after");
  // With force an empty text is made at the end.
  tool::handle<html::node> none = t->split_at(nullptr, 2, true);
  ASSERT_TRUE(none);
  f.keep("empty", none.ptr());
  EXPECT_EQ(f.kids(p), "t empty tail after");
  EXPECT_EQ(t->merge_with_next(nullptr), 2);  // the joined text starts after "he"
  EXPECT_EQ(t->merge_with_next(nullptr), 2);
  EXPECT_EQ(s16(t->get_text()), u"hello");
  EXPECT_EQ(f.kids(p), "t after");
  testing::internal::CaptureStderr();
  EXPECT_THROW(t->merge_with_next(nullptr), tool::exception);  // the next sibling is no text
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(dravin_test::check_tree(p), "");
  // A text without a parent never splits.
  tool::handle<text> loose = new text(tool::make_slice(u"abc"));
  EXPECT_TRUE(loose->split_at(nullptr, 1, true).is_null());
}

// A text's diagnostic line names its characters and index; a loose text
// writes only its own line, one in an element the element's after it.
TEST(Text, DebugPrint) {
  dravin_test::dom_fixture f;
  tool::handle<text> loose = new text(tool::make_slice(u"abc"));
  testing::internal::CaptureStderr();
  loose->debug_print("at");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "at text(abc)[-1] in");
  html::element* p = f.el("p", html::tag::T_P);
  p->append_child(f.el("first"), nullptr);
  text* t = f.tx("t", u"xy");
  p->append_child(t, nullptr);
  testing::internal::CaptureStderr();
  t->debug_print("");
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.rfind(" text(xy)[1] in", 0), 0u) << out;
  EXPECT_NE(out.find("<p"), std::string::npos) << out;
}

// Origins are sized to the text on first use; one past the end is refused.
TEST(Text, CharOrigins) {
  html::names_and_styles_init(true);
  tool::handle<text> src = new text(tool::make_slice(u"xyz"));
  tool::handle<text> t = new text(tool::make_slice(u"abc"));
  EXPECT_TRUE(t->char_origin_at(1).is_empty());
  EXPECT_FALSE(t->set_char_origin(3, html::char_origin{src.ptr(), 0}));
  EXPECT_EQ(t->char_origins.size(), 3);
  EXPECT_TRUE(t->set_char_origin(1, html::char_origin{src.ptr(), 2}));
  EXPECT_FALSE(t->set_char_origin(1, html::char_origin{src.ptr(), 2}));  // no change
  EXPECT_EQ(t->char_origin_at(1).pos, 2);
  EXPECT_TRUE(t->char_origin_at(-1).is_empty());
}

// The origin of a range is that of its first character holding one;
// characters outside the text and ranges without origins give none.
TEST(Text, OriginOfRange) {
  html::names_and_styles_init(true);
  tool::handle<text> src = new text(tool::make_slice(u"source"));
  tool::handle<text> t = new text(tool::make_slice(u"abcdef"));
  EXPECT_TRUE(t->origin_of_range(0, 6).is_empty());  // nothing stored yet
  t->set_char_origin(2, html::char_origin{src.ptr(), 4});
  t->set_char_origin(4, html::char_origin{src.ptr(), 1});
  struct row {
    int start, end;
    int pos;  // -1: empty
  };
  const row rows[] = {
      {0, 6, 4},  {0, 2, -1},  {2, 3, 4},  {3, 6, 1},  {3, 4, -1}, {5, 6, -1},
      {-5, 3, 4}, {4, 100, 1}, {4, 4, -1}, {5, 2, -1}, {6, 9, -1},
  };
  for (const row& r : rows) {
    const html::char_origin o = t->origin_of_range(r.start, r.end);
    EXPECT_EQ(o.is_empty(), r.pos < 0) << r.start << ".." << r.end;
    if (r.pos >= 0) {
      EXPECT_EQ(o.node.ptr(), src.ptr()) << r.start << ".." << r.end;
      EXPECT_EQ(o.pos, r.pos) << r.start << ".." << r.end;
    }
  }
}

TEST(Comment, IsATextThatIsNoContent) {
  html::names_and_styles_init(true);
  tool::handle<html::comment> c = new html::comment(tool::slice<char16_t>());
  EXPECT_EQ(c->node_type(), 8);
  EXPECT_EQ(std::string(c->node_name().c_str()), "#comment");
  EXPECT_EQ(std::string(c->to_string().c_str()), "Comment");
  EXPECT_TRUE(c->node_value().is_empty());
  EXPECT_FALSE(c->is_text());
  EXPECT_TRUE(c->is_comment());
  EXPECT_TRUE(c->is_insignificant());
  EXPECT_FALSE(c->is_visible());
  EXPECT_TRUE(c->is_collapsed());
  EXPECT_TRUE(tool::is_of_class<text>(c));  // a text by class
  EXPECT_TRUE(c->class_name() == tool::make_slice("html::comment"));
  c->set_node_value(tool::make_slice(u" note "), nullptr);
  tool::handle<html::node> copy = c->clone();
  EXPECT_TRUE(copy->is_comment());
  EXPECT_EQ(s16(copy->node_value()), u" note ");
  EXPECT_EQ(copy->parent_element(), nullptr);
  EXPECT_TRUE(c->is_equal_node(copy));
}

}  // namespace
