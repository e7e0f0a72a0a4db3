// Markup into elements through the view: the encoding chosen for bytes,
// the six insertion modes, the document a detached target is parsed for,
// the UTF-16 form, and markup parsed into one detached element.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/markup/html_istream.h"
#include "engine/html/markup/html_tree_builder.h"
#include "tests/support/input_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

using namespace html;
using dravin_test::inner_markup;
using dravin_test::InputFixture;

tool::slice<unsigned char> bytes_of(const std::string& s) {
  return tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(s.data()), uint32_t(s.size()));
}

// UTF-16 bytes of ASCII text in either order, with a prefix (a mark).
std::string utf16(const std::string& prefix, const std::string& ascii, bool big_endian) {
  std::string s = prefix;
  for (char c : ascii) {
    if (big_endian) s += '\0';
    s += c;
    if (!big_endian) s += '\0';
  }
  return s;
}

class ViewMarkup : public InputFixture {
 public:
  void SetUp() override { show("<div id=p><i id=x>x</i><span id=t>t</span><i id=y>y</i></div>"); }
};

TEST_F(ViewMarkup, BytesAreReadInTheEncodingTheirStartSays) {
  const std::string e_acute = "\xC3\xA9";
  const struct {
    std::string bytes;
    std::string want;  // the target's content as UTF-8 markup
    const char* why;
  } rows[] = {
      {"<b>hi</b>", "<b>hi</b>", "plain ASCII"},
      {"<b>" + e_acute + "</b>", "<b>" + e_acute + "</b>", "UTF-8 without a mark is UTF-8"},
      {"\xEF\xBB\xBF<b>" + e_acute + "</b>", "<b>" + e_acute + "</b>", "the UTF-8 mark is skipped"},
      {utf16("\xFF\xFE", "<b>le</b>", false), "<b>le</b>", "the UTF-16LE mark"},
      {utf16("", "<b>be</b>", true), "<b>be</b>", "a zero byte and a non-zero one: big-endian"},
      {std::string(1, '\0'), "", "a single zero byte is UTF-8: nothing"},
      {"", "", "empty markup empties the target"},
  };
  for (const auto& r : rows) {
    element* t = el("t");
    ASSERT_TRUE(v->set_element_html(t, bytes_of(r.bytes), replace_content, tool::string())) << r.why;
    EXPECT_EQ(inner_markup(t), r.want) << r.why;
  }
}

TEST_F(ViewMarkup, TheSixModesAndARefusedOne) {
  const struct {
    int where;
    const char* want;  // the parent's content afterwards
  } rows[] = {
      {0, "<i id=\"x\">x</i><span id=\"t\"><b>n</b></span><i id=\"y\">y</i>"},
      {1, "<i id=\"x\">x</i><span id=\"t\"><b>n</b>t</span><i id=\"y\">y</i>"},
      {2, "<i id=\"x\">x</i><span id=\"t\">t<b>n</b></span><i id=\"y\">y</i>"},
      {3, "<i id=\"x\">x</i><b>n</b><i id=\"y\">y</i>"},
      {4, "<i id=\"x\">x</i><b>n</b><span id=\"t\">t</span><i id=\"y\">y</i>"},
      {5, "<i id=\"x\">x</i><span id=\"t\">t</span><b>n</b><i id=\"y\">y</i>"},
  };
  for (const auto& r : rows) {
    show("<div id=p><i id=x>x</i><span id=t>t</span><i id=y>y</i></div>");
    tool::handle<element> t = el("t");
    EXPECT_TRUE(v->set_element_html(t, bytes_of("<b>n</b>"), r.where, tool::string())) << r.where;
    EXPECT_EQ(inner_markup(el("p")), r.want) << r.where;
    // Replaced, the target is detached; the caller's handle still holds it.
    if (r.where == 3) EXPECT_FALSE(t->is_connected());
  }
  show("<div id=p><span id=t>t</span></div>");
  dravin_test::report_recorder reports;
  EXPECT_FALSE(v->set_element_html(el("t"), bytes_of("<b>n</b>"), 7, tool::string()));
  EXPECT_EQ(inner_markup(el("p")), "<span id=\"t\">t</span>");
  EXPECT_EQ(reports.size(), 1u);
}

TEST_F(ViewMarkup, ADetachedTargetIsFilledForTheViewsDocument) {
  tool::handle<element> loose = new element(tag_id(tag::T_DIV));
  EXPECT_TRUE(v->set_element_html(loose, bytes_of("<b>n</b>"), replace_content, tool::string()));
  EXPECT_EQ(inner_markup(loose), "<b>n</b>");
  // Without any document nothing is parsed.
  tool::handle<dravin_test::input_view> bare = new dravin_test::input_view;
  tool::handle<element> other = new element(tag_id(tag::T_DIV));
  EXPECT_FALSE(bare->set_element_html(other, bytes_of("<b>n</b>"), replace_content, tool::string()));
  EXPECT_EQ(inner_markup(other), "");
}

// The UTF-16 form always goes through UTF-8, whatever its first unit.
TEST_F(ViewMarkup, UnicodeMarkupKeepsEveryCharacter) {
  const std::u16string text = u"<b>\u00e9\u20ac\U0001F600</b>";
  ASSERT_TRUE(v->set_element_html(el("t"), tool::slice<char16_t>(text.data(), uint32_t(text.size())), replace_content));
  EXPECT_EQ(inner_markup(el("t")), "<b>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80</b>");
}

TEST_F(ViewMarkup, FragmentsGiveTheirOneElementElseTheContainer) {
  const struct {
    const char* markup;
    int tag;              // the result's tag
    const char* content;  // and its content
    const char* why;
  } rows[] = {
      {"  <p>one</p>\n", tag::T_P, "one", "one element among white space"},
      {"<p>a</p><p>b</p>", tag::T_DIV, "<p>a</p><p>b</p>", "two elements: the container"},
      {"only text", tag::T_DIV, "only text", "no element: the container with the text"},
  };
  for (const auto& r : rows) {
    tool::handle<element> e = el("p");
    ASSERT_TRUE(v->parse_fragment(bytes_of(r.markup), e)) << r.why;
    ASSERT_TRUE(e) << r.why;
    EXPECT_EQ(e->tag.val(), tag_id(r.tag).val()) << r.why;
    EXPECT_EQ(inner_markup(e), r.content) << r.why;
    EXPECT_EQ(e->parent_element(), nullptr) << r.why;
    EXPECT_EQ(e->get_document(), nullptr) << r.why;
  }
  // Without a document the handle is left as it was.
  tool::handle<dravin_test::input_view> bare = new dravin_test::input_view;
  tool::handle<element> e;
  EXPECT_FALSE(bare->parse_fragment(bytes_of("<p>x</p>"), e));
  EXPECT_FALSE(e);
}

}  // namespace
