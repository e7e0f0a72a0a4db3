/*
 * Runs small markup texts through html::markup_reader and compares what comes out of its next()
 * loop with one-line strings. The helper events() opens an istream over the text, pulls events
 * until next() returns false and appends each as a short code, so a table row can state a whole
 * event sequence. The other two tests cover names the tag registry lacks, and the line count
 * together with skip_to_end(), which moves the same reader forward between calls of next().
 */
#include "engine/html/markup/html_markup_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/gool/gool_names.h"
#include "engine/html/markup/html_istream.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/tool/tl_ustring.h"
#include "tests/support/markup_support.h"

namespace {

std::string utf8(tool::slice<char16_t> s) { return tool::to_utf8(s).c_str(); }

// The events of a text: "+tag(attr=value ...)" for a start (with "/" when
// the tag ended with "/>"), "-tag" for an end, "'text'" and "#comment".
std::string events(const std::string& markup) {
  html::names_and_styles_init(true);
  html::istream in(
      tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(markup.data()), uint32_t(markup.size())),
      tool::ustring(u"file:///r.htm"));
  html::markup_reader r(&in);
  std::string out;
  int e;
  while (r.next(e)) {
    // The separator goes before an event rather than after it, so an empty out stays empty and the
    // result has no trailing space.
    if (!out.empty()) out += ' ';
    switch (e) {
      case html::event_element_start: {
        out += "+" + std::string(html::tag::symbol_name(r.get_tag()).c_str());
        std::string attrs;
        for (const html::attribute_bag::item& a : r.get_attributes().items)
          attrs += (attrs.empty() ? "" : " ") + std::string(gool::symbol_name(a.name.val()).c_str()) + "=" +
                   utf8(a.value.chars());
        if (!attrs.empty()) out += "(" + attrs + ")";
        // The slash is asked for at the start event and tells the two spellings apart: "<br>"
        // gives "+br -br" and "<br/>" gives "+br/ -br", with an end event in both cases.
        if (r.is_empty()) out += "/";
        break;
      }
      case html::event_element_end: out += "-" + std::string(html::tag::symbol_name(r.get_tag()).c_str()); break;
      case html::event_text: out += "'" + utf8(r.get_text()) + "'"; break;
      case html::event_comment: out += "#" + utf8(r.get_text()); break;
    }
  }
  return out;
}

TEST(MarkupReader, EventTable) {
  const struct {
    const char* why;
    const char* markup;
    const char* events;
  } rows[] = {
      {"BR ends at once, with > or />", "<br><br/>", "+br -br +br/ -br"},
      {"an empty element ends at once", "<img src=x>t", "+img(src=x) -img 't'"},
      {"raw text is read undecoded, even when empty", "<textarea><b>&amp;</b></textarea><style></style>",
       "+textarea '<b>&amp;</b>' -textarea +style '' -style"},
      {"CDATA inside SCRIPT hides its end tag", "<script><![CDATA[a</script>b]]></script>",
       "+script 'a</script>b' -script"},
      {"a SCRIPT left open produces no content and no end", "<p><script>x", "+p +script"},
      {"classes add up; a repeated attribute replaces", "<div class=a class=b id=1 id=2>", "+div(class=a b id=2)"},
      {"a start tag cut off by the end produces nothing", "x<div a=1", "'x'"},
      {"what the document does not use is dropped", "<!DOCTYPE html><?pi?><![CDATA[x]]></p >y<!--c-->", "-p 'y' #c"},
      {"an end tag with a line break before its > ends its element", "<p>a</p\n><p>b</p\n>", "+p 'a' -p +p 'b' -p"},
      {"tag names are looked up without regard to case", "<DIV></Div>", "+div -div"},
  };
  for (const auto& r : rows) EXPECT_EQ(events(r.markup), r.events) << r.why;
}

TEST(MarkupReader, UnknownTagsAreAdded) {
  dravin_test::diagnostics diag;
  // A name the registry lacks is added under its lower-case form; only a
  // tag the registry cannot take (symbol 0) is reported. A name cannot
  // start with "_".
  EXPECT_EQ(events("<My-Widget>\n<_x>"), "+my-widget '\n' '<' '_x>'");
  // Symbols above T_TOTAL lie past the built-in tags, so my-widget was added while the text was
  // read.
  EXPECT_GT(html::tag::symbol_of(tool::make_slice("my-widget")).val(), html::tag::T_TOTAL);
  EXPECT_EQ(diag.text(), "");
}

TEST(MarkupReader, LinesAndSkipping) {
  html::names_and_styles_init(true);
  const std::string markup = "<include>\n<include>a</include><b>b</b></include>\n<i>";
  html::istream in(
      tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(markup.data()), uint32_t(markup.size())),
      tool::ustring(u"t"));
  html::markup_reader r(&in);
  int e;
  ASSERT_TRUE(r.next(e));
  EXPECT_EQ(r.get_line(), 1);
  // Nested start tags of the same name count.
  EXPECT_EQ(r.skip_to_end(html::tag_id(html::tag::T_INCLUDE)).val(), html::tag::T_INCLUDE);
  // The skip stops right after the matching end tag, so the next event is the line feed between
  // the INCLUDE and the I.
  ASSERT_TRUE(r.next(e));
  EXPECT_EQ(e, html::event_text);
  ASSERT_TRUE(r.next(e));
  EXPECT_EQ(r.get_tag().val(), html::tag::T_I);
  EXPECT_EQ(r.get_line(), 3);
  // No INCLUDE end tag is left after the I, so the skip runs to the end of the input and answers
  // symbol 0.
  EXPECT_EQ(r.skip_to_end(html::tag_id(html::tag::T_INCLUDE)).val(), 0);
}

}  // namespace
