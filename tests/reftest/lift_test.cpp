// The lifts: each rewrite of a page or a sheet that undoes one rule of the
// engine's dialect, what it writes and what it leaves alone, and the table
// of lifts against the dialect table of the style docs.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tools/reftest/rt_lift.h"
#include "tools/reftest/rt_suite.h"

using namespace reftest;

namespace {

std::string lifted_by(const char* rule, const std::string& path, const std::string& text) {
  const lift* l = lift_for(rule);
  EXPECT_NE(l, nullptr) << rule;
  return l ? lifted({l}, path, text) : text;
}

}  // namespace

TEST(ReftestLift, RewritesEachRuleOutOfAPage) {
  struct row {
    const char* rule;
    const char* path;
    const char* in;
    const char* out;
  } rows[] = {
      // the first rule goes first in the head, before the page's own
      {"root-font-size", "t.htm", "<html><head><style>p{}</style></head></html>",
       "<html><head><style>html{font-size:16px}</style><style>p{}</style></head></html>"},
      {"root-font-size", "t.htm", "<p>no head", "<style>html{font-size:16px}</style><p>no head"},
      {"root-font-size", "s.css", "p{}", "p{}"},  // a sheet has no first rule
      {"background-drawn-once", "s.css",
       "a{background: url(x.png) red !important} b{background:none repeat-x} c{background: green ! important}",
       "a{background: url(x.png) red repeat !important} b{background:none repeat-x} c{background: green repeat ! "
       "important}"},
      {"background-drawn-once", "t.htm", "<div style=\"background: green\">background: text</div>",
       "<style>*{background-repeat:repeat}</style><div style=\"background: green repeat\">background: text</div>"},
      // a handler attribute becomes a listener; the body's load is the document's
      {"handler-attributes", "t.htm", "<body onload=\"go(&quot;x&quot;)\"><p onclick=f()>a</p></body>",
       "<body><p data-lifted-handler=\"1\">a</p><script>\n"
       "document.addEventListener(\"load\", function(event) {\ngo(\"x\")\n});\n"
       "document.querySelector('[data-lifted-handler=\"1\"]').addEventListener(\"click\", function(event) {\nf()\n});\n"
       "</script></body>"},
      {"no-implied-body", "t.htm", "\xEF\xBB\xBF<!DOCTYPE html><title>t</title><style>p{}</style>\n<p>x</p></html>",
       "\xEF\xBB\xBF<!DOCTYPE html><title>t</title><style>p{}</style>\n<body><p>x</p></body></html>"},
      {"no-implied-body", "t.htm", "<html><head></head>text</html>", "<html><head></head><body>text</body></html>"},
      {"no-implied-body", "t.htm", "<html><body>x</body></html>", "<html><body>x</body></html>"},
      {"prefixed-names", "t.htm",
       "<svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\"><svg:rect/></svg:svg><p xml:lang=\"fr\"><x:y/></p>",
       "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect/></svg><p lang=\"fr\"><x:y/></p>"},
      {"border-shorthand-partial", "s.css", "td { border: solid; } p { border-top: 1px red } q { border: inherit }",
       "td { border: solid medium; border-color: currentcolor; } p { border-top: 1px red none } q { border: inherit }"},
      {"border-style-first", "s.css", "p { border-style: solid none dotted }",
       "p { border-top-style: solid; border-right-style: none; border-bottom-style: dotted; border-left-style: none }"},
      {"medium-border-2", "s.css", "p { border: medium solid; outline-width: thick; border-left-width: thin }",
       "p { border: 3px solid; outline-width: 5px; border-left-width: 1px }"},
      // the comments between declarations stay, and take nothing from the names after them
      {"medium-border-2", "s.css",
       "p { color: red; /* 'thin' */ border: medium solid; /**/ /* b */ outline-width: thick }",
       "p { color: red; /* 'thin' */ border: 3px solid; /**/ /* b */ outline-width: 5px }"},
      {"auto-margin-12pt", "s.css",
       "p { margin: auto 5px } q { margin-top: auto } a { position: absolute; margin: auto }",
       "p { margin: 0 5px 0 } q { margin-top: 0 } a { position: absolute; margin: auto }"},
      {"important-one-token", "s.css", "p { color: red ! /**/ important } q { content: \"! important\" }",
       "p { color: red !important } q { content: \"! important\" }"},
      // a value that goes on after it is an error either way
      {"important-one-token", "s.css", "p { color: red ! important fail; background: red ! important; }",
       "p { color: red ! important fail; background: red !important; }"},
      {"pseudo-class-case", "s.css", "p:FiRSt-cHIlD, a:LINK { color: Red }", "p:first-child, a:link { color: Red }"},
      {"empty-id-selector", "s.css", "# { color: red } #a { color: green }", " #a { color: green }"},
      // a hex escape's white space is its own; an id that begins with a digit stays escaped
      {"css-escapes", "s.css", ".\\63 lass, #\\31 23 { c\\olor: gr\\65 en } p:after { content: \"\\41 B\\n\" }",
       ".class, #\\00003123 { color: green } p:after { content: \"ABn\" }"},
      {"css-tokens", "s.css",
       "@MEDIA ScReEn { p { COLOR: green; height: 9a6px; width: 50.1.1% } } .6x { color: red } "
       "a { background: UrL( b.png ) }",
       "@media screen { p { color: green;} }  a { background: url(\"b.png\") }"},
      {"sheet-recovery", "s.css", "p { color; color: green; {x} } @foo bar; q { color: rgb(0, 128, 0",
       "p { color: green;}  q { color: rgb(0, 128, 0)}"},
      // a block ends at its own closer: "]" inside "( )" closes nothing
      {"sheet-recovery", "s.css", "p { a: [ ( ] ) } q { } ]; color: green }", "p { color: green }"},
      {"sheet-recovery", "s.css", "# { a: b } @import \"x.css\"; p { } @import \"y.css\";",
       " @import \"x.css\"; p { } "},
      {"refused-value-resets", "s.css",
       "p { border-left-width: -1px; color: rainbow; color: #0f0; background: \"red\"; padding: 1px -2px }",
       "p { color: #0f0;}"},
      {"refused-value-resets", "s.css", "p { border-top-width: -0px; margin: -1em; line-height: 0 }",
       "p { border-top-width: -0px; margin: -1em; line-height: 0 }"},
      {"style-raw-text", "t.htm", "<style>span &gt; span { content: \"&amp;\" }</style><p>&gt;</p>",
       "<style>span > span { content: \"&\" }</style><p>&gt;</p>"},
      {"charset-names", "s.css", "@charset \"shift-JIS\"; p{}", "@charset \"shift_jis\"; p{}"},
      // the sheet lifts read no further than the byte order mark as the encoding's
      {"sheet-recovery", "s.css", "\xEF\xBB\xBF@charset \"UTF-8\";\n.x { color: green }",
       "\xEF\xBB\xBF@charset \"UTF-8\";\n.x { color: green }"},
      // CSS knows @charset only in lower case: written otherwise it is an unknown rule
      {"css-tokens", "s.css", "@CHARSET \"x\"; @MEDIA all {}", "@CHARSET \"x\"; @media all {}"},
      {"sheet-recovery", "s.css", "@CHARSET \"x\"; p {}", " p {}"},
      {"auto-margin-12pt", "s.css", "p { top: 0; margin: auto } q { top: auto; margin: auto }",
       "p { top: 0; margin: auto } q { top: auto; margin: 0 auto 0 }"},
      // backgrounds are clipped to the padding box only in a page that can
      // show an image, so that a colour stays under a transparent border
      {"background-border-box", "t.htm", "<head></head><p style=\"background: url(a.png)\">",
       "<head><style>*{background-clip:padding-box}</style></head><p style=\"background: url(a.png)\">"},
      {"background-border-box", "t.htm", "<head><link rel=\"stylesheet\" href=\"s.css\"></head>",
       "<head><style>*{background-clip:padding-box}</style><link rel=\"stylesheet\" href=\"s.css\"></head>"},
      {"background-border-box", "t.htm", "<head></head><p style=\"background: navy; border: 5px solid transparent\">",
       "<head></head><p style=\"background: navy; border: 5px solid transparent\">"},
      {"charset-names", "t.htm", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=SJIS\">",
       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=shift_jis\">"},
      // a family list CSS cannot read is left out whole; names, strings and "_5" stand
      {"family-items-as-text", "s.css",
       "a { font-family: test)foo, Ahem } b { font-family: test(foo), Ahem } c { font-family: testfoo 5-0, serif } "
       "d { font-family: 5testfoo, serif } e { font-family: testfoo _5, \"A b\", Ahem !important } "
       "f { font-family: \"x\" y, serif } g { font-family: a,, b }",
       "a {} b {} c {} d {} e { font-family: testfoo _5, \"A b\", Ahem !important } f {} g {}"},
      {"z-index-fraction", "s.css",
       "a { z-index: 2.5 } b { z-index: 2.0; color: red } c { z-index: -3 } d { z-index: auto }",
       "a {} b { color: red } c { z-index: -3 } d { z-index: auto }"},
      // an ex as the suite's face measures it; a unit named otherwise or a word stays
      {"ex-half-em", "t.htm", "<style>p { margin: 2.5ex 1EX; width: 5ex2 }</style><p style=\"font-size:-.5ex\">ex</p>",
       "<style>p { margin: 2em 0.8em; width: 5ex2 }</style><p style=\"font-size:-0.4em\">ex</p>"},
      // an svg root's attributes rank below the page's rules, and a side
      // neither gives is 300 x 150 (a viewBox keeps its ratio); inner svgs stay
      {"svg-root-size", "t.htm",
       "<style>svg { height: 10px; width: auto }</style><svg height=\"50\"><svg></svg></svg><svg viewBox=\"0 0 1 1\"/>"
       "<svg width=\"5\" />",
       "<style>svg { height: 10px; width: auto }</style><svg width=\"300\"><svg></svg></svg><svg viewBox=\"0 0 1 1\"/>"
       "<svg width=\"5\" />"},
      {"svg-root-size", "t.htm", "<p style=\"width: 1px\"><svg width=\"5\" height=\"6\"></svg>",
       "<p style=\"width: 1px\"><svg width=\"5\" height=\"6\"></svg>"},
      // a frame's auto sides are its natural size and its attributes in
      // pixels its style, where no rule names the side; a percentage stays out
      {"frame-box", "t.htm",
       "<head></head><style>div iframe, p { width: auto; height: auto; display: inline } iframe.x { color: red }"
       "</style><iframe height=\"50%\" width=\"20\"></iframe>",
       "<head></head><style>div iframe, p { width: 300px; height: 150px; "
       "display: inline-block } iframe.x { color: red }</style><iframe height=\"50%\" width=\"20\"></iframe>"},
      {"frame-box", "t.htm",
       "<head></head><iframe width=\"20\" height=\"30\" style=\"color: red\"></iframe><p style=\"width: auto\">"
       "<style>iframe > p { width: auto }</style>",
       "<head></head><iframe width=\"20\" height=\"30\" "
       "style=\"width:20px;height:30px;color: red\"></iframe><p style=\"width: auto\"><style>iframe > p { width: "
       "auto }</style>"},
  };
  for (const row& r : rows) EXPECT_EQ(lifted_by(r.rule, r.path, r.in), r.out) << r.rule << ": " << r.in;
  // the boxes placed against the root move by its border only where the
  // page's style gives it one
  for (const char* bordered : {"<style>p{} html { border: 100px solid red }</style><body><p>x</p></body>",
                               "<style>:root, p { border-top: 1px solid }</style><body></body>"}) {
    const std::string out = lifted_by("root-containing-block", "t.htm", bordered);
    const size_t script = out.find("<script>");
    EXPECT_NE(script, std::string::npos) << bordered;
    EXPECT_EQ(out.find("</body>"), out.size() - 7) << out;
    EXPECT_NE(out.find("edge(\"Top\")"), std::string::npos) << out;
  }
  // the lifts that need the layout run a script at the end of the body, and
  // only in a page whose style elements or style attributes hold their rule
  struct script_row {
    const char* rule;
    const char* page;   // takes the script
    const char* plain;  // is left as it is
    const char* mark;   // a piece of the script
  } scripts[] = {
      {"overflow-stacks", "<style>.c { overflow: hidden }</style><body><p style=\"position: absolute\"></p></body>",
       "<style>.c { overflow: visible; position: absolute }</style><body></body>", "insertBefore"},
      {"vertical-edge-percent", "<style>p { margin: 0 10% }</style><body><p></p></body>",
       "<style>p { margin-left: 10%; padding: 1px }</style><body></body>", "block_width"},
      {"vertical-edge-percent", "<body><p style=\"padding-bottom: 5%\"></p></body>",
       "<body><p style=\"width: 5%\"></p></body>", "block_width"},
      // a comment before a declaration is no part of its name
      {"vertical-edge-percent", "<style>p { color: red; /* the child's 5% */ margin: 5% }</style><body></body>",
       "<style>p { /* margin: 5% */ padding: 1px }</style><body></body>", "block_width"},
      {"relative-percent", "<style>p { left: 50% }</style><body></body>",
       "<style>p { left: 50px; width: 50% }</style><body></body>", "\"relative\""},
      {"frame-box", "<body><iframe height=\"50%\"></iframe></body>",
       "<style>iframe { height: 1px }</style><iframe "
       "height=\"50%\"></iframe><body></body>",
       "data-lifted-height"},
      {"line-height-share-inherited", "<style>p { font: 10px/150% serif }</style><body></body>",
       "<style>p { font: 10px/1.5 serif; width: 10% }</style><body></body>", "fontSize"},
      {"relative-formatting-root", "<style>div { position: relative } p { float: left }</style><body></body>",
       "<style>div { position: relative; left: 1px } p { float: none }</style><body></body>", "\"static\""},
      {"float-bottom-row", "<body><p style=\"float: right\"></p></body>",
       "<style>p { float: none; clear: left }</style><body></body>", "margin-bottom"},
      {"background-inherit-colour", "<style>#t { background: inherit }</style><body></body>",
       "<style>#t { background: red } p { color: inherit }</style><body></body>", "inherited_layers"},
  };
  for (const script_row& r : scripts) {
    const std::string out = lifted_by(r.rule, "t.htm", r.page);
    EXPECT_NE(out.find(r.mark), std::string::npos) << r.rule << ": " << out;
    EXPECT_EQ(out.find("</body>"), out.size() - 7) << out;
    EXPECT_EQ(lifted_by(r.rule, "t.htm", r.plain), r.plain) << r.rule;
  }
  // the background lift names each rule's selector and the layer parts it inherits
  const std::string layers = lifted_by(
      "background-inherit-colour", "t.htm",
      "<style>#a { background: inherit } div \"q\" { background-repeat: inherit; background-color: inherit }</style>"
      "<body></body>");
  EXPECT_NE(layers.find("[\"#a\", \"background-image\", \"background-repeat\", \"background-position\", "
                        "\"background-attachment\"]"),
            std::string::npos)
      << layers;
  EXPECT_NE(layers.find("[\"div \\\"q\\\"\", \"background-repeat\"]"), std::string::npos) << layers;
  for (const char* plain : {"<style>body { border: 1px solid }</style><body></body>",
                            "<body style=\"border: 1px solid\"><p>html { border: 1px }</p></body>"})
    EXPECT_EQ(lifted_by("root-containing-block", "t.htm", plain), plain);
}

// A rule's lift leaves a file without anything of its rule as it was (but
// for its first rule), and a file that is neither a page nor a sheet alone.
TEST(ReftestLift, LeavesWhatItsRuleDoesNotTouch) {
  const std::string sheet =
      "p { color: green; border: 1px solid red; margin: 0 auto; background: url(a.png) no-repeat }\n"
      "@media screen { q:hover { padding: 2px } }\n";
  for (const lift& l : lifts()) {
    EXPECT_EQ(lifted({&l}, "s.css", sheet), sheet) << l.rule;
    EXPECT_EQ(lifted({&l}, "p.png", "background: red"), "background: red") << l.rule;
  }
  // a sheet in UTF-16 is left alone, whatever it holds
  const std::string wide("p\0{\0 \0}\0", 8);
  for (const lift& l : lifts()) EXPECT_EQ(lifted({&l}, "s.css", wide), wide) << l.rule;
  // a sheet in an encoding whose second bytes may be ASCII takes only the
  // lift of its encoding's name
  const std::string kanji = "@charset \"Shift-JIS\";\n.\x98[\x89 { color: red ! important; margin: auto }";
  for (const lift& l : lifts())
    if (std::string(l.rule) != "charset-names") EXPECT_EQ(lifted({&l}, "s.css", kanji), kanji) << l.rule;
  std::vector<const lift*> every;
  for (const lift& l : lifts()) every.push_back(&l);
  EXPECT_EQ(lifted(every, "s.css", kanji),
            "@charset \"shift_jis\";\n.\x98[\x89 { color: red ! important; margin: auto }");
  EXPECT_EQ(kind_of("a/B.XHT?x=1"), file_kind::page);
  EXPECT_EQ(kind_of("a/b.css#x"), file_kind::sheet);
  EXPECT_EQ(kind_of("a/b.svg"), file_kind::other);
  // the lifts of a set run in the table's order, their first rules joined
  EXPECT_EQ(lifted({lift_for("medium-border-2"), lift_for("root-font-size")}, "t.htm", "<head></head>"),
            "<head><style>html{font-size:16px}*{border-width:3px;outline-width:3px}table,td,th{border-width:0}hr{"
            "border-width:1px}</style></head>");
}

TEST(ReftestLift, UndoesOnlyRulesTheDialectTableNames) {
  std::ifstream in(REFTEST_DIALECT_DOC);
  std::stringstream doc;
  doc << in.rdbuf();
  const std::set<std::string> rules = dialect_rules(doc.str());
  ASSERT_FALSE(rules.empty());
  for (const lift& l : lifts()) EXPECT_TRUE(rules.count(l.rule)) << l.rule << " is not in the dialect table";
}
