#include "engine/html/markup/html_emit.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/gool/gool_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/markup/html_tree_builder.h"
#include "engine/tool/tl_ustring.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/markup_support.h"

namespace {

using dravin_test::outer_markup;

TEST(Emitter, EscapeTable) {
  // The five escapes, and what passes unchanged.
  const struct {
    std::u16string text;
    std::string out;
  } rows[] = {
      {u"\"&<>\u00a0", "&quot;&amp;&lt;&gt;&nbsp;"},
      {u"it's \t\x01 é 😀", "it's \t\x01 \xc3\xa9 \xf0\x9f\x98\x80"},
      {u"", ""},
      {u"a&b", "a&amp;b"},
  };
  for (const auto& r : rows) {
    html::ostream_8 os;
    os.write_escaped(tool::slice<char16_t>(r.text.data(), uint32_t(r.text.size())));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(os.bytes.head()), size_t(os.bytes.size())), r.out);
  }
  // The wide stream keeps units and widens markup; both count their units.
  html::ostream_w w;
  w.put_markup("<a").put_char(u'é').put_text(tool::make_slice(u"&"));
  EXPECT_EQ(std::u16string(w.units.head(), size_t(w.units.size())), u"<aé&amp;");
  EXPECT_EQ(w.position(), 8u);
  w.escape = false;
  w.put_text(tool::make_slice(u"&"));
  EXPECT_EQ(w.units.last(), u'&');
  html::ostream_8 b;
  b.write(tool::make_slice(u"😀"));
  EXPECT_EQ(b.position(), 4u);  // a surrogate pair is one four-byte character
}

// The bytes of a text as the byte stream writes it: the escapes (when asked)
// put in first, then the whole text converted at once by the engine's
// UTF-8 converter.
std::string expected_utf8(const std::u16string& t, bool escape) {
  std::u16string escaped;
  for (const char16_t c : t) {
    const char* e = !escape     ? nullptr
                    : c == '"'  ? "&quot;"
                    : c == '&'  ? "&amp;"
                    : c == '<'  ? "&lt;"
                    : c == '>'  ? "&gt;"
                    : c == 0xA0 ? "&nbsp;"
                                : nullptr;
    if (!e)
      escaped += c;
    else
      for (; *e; ++e) escaped += char16_t(*e);
  }
  return tool::to_utf8(tool::slice<char16_t>(escaped.data(), uint32_t(escaped.size()))).c_str();
}

// Long texts of every kind of unit in random order, written escaped and
// unescaped into streams that already hold bytes: a pair, an escape or a
// lone surrogate may fall at any place of a long text.
TEST(Emitter, LongTextsOfEveryKindOfUnit) {
  const char16_t kinds[] = {u'a', u' ', u'"', u'&', u'<', u'>', 0xA0, 0xE9, 0x20AC, 0xD83D, 0xDE00, 0xFFFF};
  std::mt19937 rng(7);
  for (const size_t length : {size_t(1), size_t(4095), size_t(4096), size_t(4097), size_t(20000)}) {
    std::u16string t;
    for (size_t i = 0; i < length; ++i) t += kinds[rng() % std::size(kinds)];
    for (const bool escape : {true, false}) {
      html::ostream_8 os;
      os.write_ascii(tool::make_slice("<p>"));
      const tool::slice<char16_t> text(t.data(), uint32_t(t.size()));
      if (escape)
        os.write_escaped(text);
      else
        os.write(text);
      const std::string got(reinterpret_cast<const char*>(os.bytes.head()), size_t(os.bytes.size()));
      EXPECT_EQ(got, "<p>" + expected_utf8(t, escape)) << length << (escape ? " escaped" : " plain");
      EXPECT_EQ(os.position(), uint32_t(got.size()));
    }
  }
}

TEST(Emitter, ElementsTextsAndComments) {
  dravin_test::dom_fixture f;
  const struct {
    const char* why;
    const char* markup;
    const char* out;
  } rows[] = {
      {"attribute values are escaped in quotation marks", "<p title='a\"b&c\xc2\xa0'>x</p>",
       "<p title=\"a&quot;b&amp;c&nbsp;\">x</p>"},
      {"an empty value is the bare name", "<input checked disabled>", "<input checked disabled/>"},
      {"empty elements close with />", "<br><img src=x.png><hr>", "<br/><img src=\"x.png\"/><hr/>"},
      {"raw text is written unchanged", "<script>a<b&&c</script>", "<script>a<b&&c</script>"},
      {"ordinary text is escaped", "<p>a&lt;b&amp;&amp;c</p>", "<p>a&lt;b&amp;&amp;c</p>"},
      {"a comment is escaped", "<p><!--a<b--></p>", "<p><!--a&lt;b--></p>"},
      {"an engine-made TBODY is left out", "<table><tr><td>1</td></tr></table>", "<table><tr><td>1</td></tr></table>"},
      {"tag names are written in lower case", "<DIV CLASS=x>y</DIV>", "<div class=\"x\">y</div>"},
  };
  for (const auto& r : rows) {
    tool::handle<html::document> d = dravin_test::parse(r.markup);
    EXPECT_EQ(dravin_test::inner_markup(d), r.out) << r.why;
  }
  // Children of an empty element are not written.
  html::element* hr = f.el("hr", html::tag::T_HR);
  hr->append_child(f.tx("t", u"lost"), nullptr);
  EXPECT_EQ(outer_markup(hr), "<hr/>");
  // A synthetic element writes only its content.
  tool::handle<html::element> wrapper = html::create_element(html::tag_id(html::tag::T_DIV));
  wrapper->append_child(new html::text(tool::make_slice(u"in")), nullptr);
  EXPECT_EQ(outer_markup(wrapper), "in");
}

// A stream remembers the tag and attribute names and the parse models it
// looked up: one stream that writes several trees in turn writes each as a
// fresh stream does, whichever names came before (the same tag empty,
// raw-text or ordinary, names made by the document, a name whose symbol is
// past what the stream keeps).
TEST(Emitter, OneStreamWritesAsFreshOnes) {
  std::string far_name;
  for (int i = 0; far_name.empty(); ++i) {
    const std::string name = "far-attr-" + std::to_string(i);
    if (gool::symbol_of(name.c_str()).val() >= 5000) far_name = name;
  }
  const std::vector<std::string> trees = {
      "<p title=a>x<br>y</p><script>a<b</script>",
      "<my-widget data-k=1 title=b><br/><style>p>b{}</style><p title=c>z</p></my-widget>",
      "<textarea>a&b</textarea><img src=x.png><my-widget data-k=2></my-widget>",
      "<div " + far_name + "=v title=d>far</div><p " + far_name + ">e</p>",
  };
  html::ostream_8 shared;
  std::string fresh;
  for (const std::string& t : trees) {
    tool::handle<html::document> d = dravin_test::parse(t);
    fresh += dravin_test::inner_markup(d);
    d->emit_content(shared, nullptr);
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(shared.bytes.head()), size_t(shared.bytes.size())), fresh);
  EXPECT_NE(fresh.find(far_name + "=\"v\""), std::string::npos);
  EXPECT_NE(fresh.find("<script>a<b</script>"), std::string::npos);
  EXPECT_NE(fresh.find("<textarea>a&b</textarea>"), std::string::npos);
}

// Writes the node with marks at two positions; `calls` logs each callback
// with the output position it came at.
std::string emit_with(const html::node* n, const html::bookmark& start, const html::bookmark& end, std::string& calls) {
  html::ostream_8 os;
  html::emit_marks m{start, end, [&] { calls += "S@" + std::to_string(os.position()) + " "; },
                     [&] { calls += "E@" + std::to_string(os.position()) + " "; }};
  n->emit(os, &m);
  return std::string(reinterpret_cast<const char*>(os.bytes.head()), size_t(os.bytes.size()));
}

TEST(Emitter, Marks) {
  tool::handle<html::document> d = dravin_test::parse("<div><p>ab</p>c</div>");
  html::element* div = d->first_element_child();
  html::element* p = div->first_element_child();
  html::node* ab = p->first_child();
  const struct {
    const char* why;
    html::bookmark start, end;
    const char* calls;
  } rows[] = {
      {"both at an element's first position: start before end", p->first_position(), p->first_position(), "S@5 E@5 "},
      {"in a text, at one character before it: end before start", html::bookmark(ab, 1, false),
       html::bookmark(ab, 1, false), "E@9 S@9 "},
      {"after a character", html::bookmark(ab, 0, true), html::bookmark(ab, 1, true), "S@9 E@10 "},
      {"at an element's last position", html::bookmark(ab, 0, false), p->last_position(), "S@8 E@14 "},
      {"a mark at the text's length calls nothing", html::bookmark(ab, 2, false), html::bookmark(ab, 2, false), ""},
  };
  for (const auto& r : rows) {
    std::string calls;
    const std::string out = emit_with(div, r.start, r.end, calls);
    EXPECT_EQ(out, "<div><p>ab</p>c</div>") << r.why;  // the same markup with or without marks
    EXPECT_EQ(calls, r.calls) << r.why;
  }
  // An empty callback is skipped.
  html::emit_marks none{p->first_position(), p->first_position(), nullptr, nullptr};
  html::ostream_8 os;
  div->emit(os, &none);
  EXPECT_EQ(os.position(), 21u);
}

// Random trees of the markup the parser reads back as written (no content
// repairs, no adjacent or blank texts, no comment or raw text the reader
// would read differently) are written, parsed again and compared.
class random_tree {
 public:
  explicit random_tree(unsigned seed) : rng(seed) {}

  tool::handle<html::element> make() {
    tool::handle<html::element> root = new html::element(html::tag_id(html::tag::T_DIV));
    fill(root, 0, false);
    return root;
  }

 private:
  int pick(int n) { return int(rng() % unsigned(n)); }

  std::u16string text(const std::u16string& alphabet, int max_len) {
    std::u16string s;
    const int n = 1 + pick(max_len);
    for (int i = 0; i < n; ++i) {
      const int k = pick(int(alphabet.size()));
      // A surrogate pair stands in the alphabet as its high half.
      if (alphabet[size_t(k)] == 0xD83D)
        s += u"😀";
      else
        s += alphabet[size_t(k)];
    }
    return s;
  }

  // No link goes inside a link: markup ends an open link where the next
  // starts, so such a tree has no markup that reads back as it.
  void fill(html::element* e, int depth, bool in_link) {
    static const int containers[] = {html::tag::T_DIV,     html::tag::T_SPAN, html::tag::T_B, html::tag::T_I,
                                     html::tag::T_SECTION, html::tag::T_EM,   html::tag::T_A};
    static const int empties[] = {html::tag::T_BR, html::tag::T_IMG, html::tag::T_INPUT};
    static const int raw[] = {html::tag::T_SCRIPT, html::tag::T_STYLE, html::tag::T_TEXTAREA};
    static const char* attrs[] = {"id", "title", "class", "href", "data-x", "value"};
    const std::u16string text_chars = u"ab &<>\"'\u00a0é\n\t\xD83D";
    const int n = depth > 4 ? 0 : pick(5);
    bool last_was_text = false;
    for (int i = 0; i < n; ++i) {
      const int kind = pick(10);
      if (kind < 3 && !last_was_text) {
        const std::u16string t = u"x" + text(text_chars, 8);
        e->append_child(new html::text(tool::slice<char16_t>(t.data(), uint32_t(t.size()))), nullptr);
        last_was_text = true;
        continue;
      }
      last_was_text = false;
      if (kind == 3) {
        const std::u16string t = text(u"ab c", 6);
        e->append_child(new html::comment(tool::slice<char16_t>(t.data(), uint32_t(t.size()))), nullptr);
        continue;
      }
      int tag;
      if (kind == 4)
        tag = empties[pick(3)];
      else if (kind == 5)
        tag = raw[pick(3)];
      else
        tag = containers[pick(in_link ? 6 : 7)];
      tool::handle<html::element> c = new html::element(html::tag_id(tag));
      const int na = pick(3);
      for (int a = 0; a < na; ++a) {
        const std::u16string v = pick(4) ? text(text_chars, 6) : std::u16string();
        c->attributes.set(gool::symbol_of(attrs[pick(6)]),
                          tool::ustring(tool::slice<char16_t>(v.data(), uint32_t(v.size()))));
      }
      if (kind == 5) {
        const std::u16string t = text(u"a<b&;{}", 10);
        c->append_child(new html::text(tool::slice<char16_t>(t.data(), uint32_t(t.size()))), nullptr);
      } else if (kind != 4) {
        fill(c, depth + 1, in_link || tag == html::tag::T_A);
      }
      e->append_child(c, nullptr);
    }
  }

  std::mt19937 rng;
};

TEST(Emitter, RandomTreesReadBack) {
  for (unsigned seed = 1; seed <= 200; ++seed) {
    random_tree gen(seed);
    tool::handle<html::element> original = gen.make();
    const std::string markup = dravin_test::inner_markup(original);
    tool::handle<html::document> d = dravin_test::new_document();
    tool::handle<html::element> target = new html::element(html::tag_id(html::tag::T_DIV));
    d->append_child(target, nullptr);
    html::istream in(
        tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(markup.data()), uint32_t(markup.size())),
        tool::ustring(u"t"));
    tool::handle<html::element> ref = target;
    ASSERT_TRUE(html::insert_markup(nullptr, in, d, ref, html::append));
    EXPECT_TRUE(target->is_equal_node(original))
        << "seed " << seed << ": " << markup << "\nread back as " << dravin_test::inner_markup(target);
  }
}

}  // namespace
