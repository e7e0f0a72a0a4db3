#include "engine/html/css/html_at_rules.h"
#include "engine/html/css/html_font_scope.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/gool/gool_application.h"
#include "engine/html/css/html_style_bag.h"
#include "engine/html/css/html_style_parser.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_image_map.h"
#include "tests/support/css_fixture.h"
#include "tests/support/files.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

class AtRules : public ::testing::Test {
 protected:
  void SetUp() override {
    view = new dravin_test::test_view;
    view->answer_at_once = true;
    doc = dravin_test::parse("<p>x</p>", view);
    doc->set_view(view);
  }
  // Reads a sheet into a fresh bag; answers the diagnostics.
  std::vector<std::string> read(const std::u16string& text, tool::handle<html::style_bag>& bag,
                                const char* url = "t.css") {
    dravin_test::debug_capture diag;
    bag = new html::style_bag;
    html::style_parser p(tool::string("k"), tool::slice<char16_t>(text.data(), uint32_t(text.size())), doc,
                         tool::string(url), 1);
    p.parse(tool::slice<char16_t>(), false, bag);
    return diag.lines;
  }
  // The tag names of a bag's rules, in rule order.
  static std::string tags(const html::style_bag* b) {
    std::string out;
    for (const tool::handle<html::style_def>& r : b->rules) out += std::string(r->tag_name.c_str()) + " ";
    return out;
  }

  tool::handle<dravin_test::test_view> view;
  tool::handle<html::document> doc;
};

TEST_F(AtRules, StatementsAndTheirDiagnostics) {
  struct sheet_case {
    const char* why;
    std::u16string text;
    std::string rules;  // tag names of the bag's rules
    std::vector<std::string> diagnostics;
  };
  const std::vector<sheet_case> cases = {
      {"@media with no condition is @media false: kept, never in force",
       u"@media { p { width: 1px } } b { }",
       "p b ",
       {}},
      {"@media without a block", u"@media screen", "", {"2 1 invalid @media declaration at (t.css(1))"}},
      {"a true @if skips its @else", u"@if (1 < 2) { p { } } @else { q { } } b { }", "p b ", {}},
      {"a false @if takes its @else", u"@if (2 < 1) { p { } } @else { q { } } b { }", "q b ", {}},
      {"@else if evaluates its own condition",
       u"@if (2 < 1) { p { } } @else if (2 < 1) { q { } } @else { r { } }",
       "r ",
       {}},
      {"@else if that holds", u"@if (2 < 1) { p { } } @else if (1 < 2) { q { } } @else { r { } } b { }", "q b ", {}},
      {"an empty @if is a false branch: its block does not leak", u"@if () { p { } } q { }", "q ", {}},
      {"an @if that does not compile is a false branch",
       u"@if (1 <) { p { } } @else { r { } } q { }",
       "r q ",
       {"2 1 error parsing if expression at (t.css(1))"}},
      {"@if without a block", u"@if (1 < 2)", "", {"2 1 invalid @if declaration at (t.css(1))"}},
      {"@supports takes a declaration the setter accepts", u"@supports (display: block) { p { } }", "p ", {}},
      {"not inverts it", u"@supports not (display: block) { p { } } q { }", "q ", {}},
      {"and inside a group is refused",
       u"@supports ((display: block) and (width: 1px)) { p { } } q { }",
       "q ",
       {"2 1 @supports: expecting ')' at (t.css(1))"}},
      {"a group in a group is fine", u"@supports ((display: block)) { p { } }", "p ", {}},
      {"a @const without a value", u"@const A 1px; p { }", "p ", {"2 1 wrong @const declaration at (t.css(1))"}},
      {"@set is refused an @import; only that statement goes",
       u"@set C { @import url(x.css); p { } } q { }",
       "q ",
       {"2 2 AT-rule is not acceptable in this context, at (t.css(1))"}},
      {"a set that never closes is dropped", u"@set D { p { }", "", {"2 1 premature end of style block at (t.css(1))"}},
      {"a missing base set",
       u"@set E < nowhere { p { } }",
       "",
       {"2 2 in @set statement, parent set nowhere not found at (t.css(1)) "}},
      {"@import without its ;", u"@import url(a.css)", "", {"2 2 in @import statement at (file://a.css(1))"}},
      {"@include of a type that is no script", u"@include \"text/plain\" url(a.txt) x y; p { }", "p ", {}},
      {"@include with a bad second item",
       u"@include \"text/javascript\" 12; p { }",
       "p ",
       {"2 2 in @include statement at ((1)):"}},
      {"keyframes position without a unit drops the set",
       u"@keyframes K { 50 { opacity: 0 } } p { }",
       "p ",
       {"2 1 keyframes: unrecognized position value at (t.css(1))"}},
      {"keyframes refuse unknown names; the skip ends at the frame's }",
       u"@keyframes K { from { no-such-prop: 1 } } p { }",
       "p ",
       {"2 1 keyframes: unknown property at (t.css(1))", "2 1 unrecognized css selector at (t.css(1))"}},
      {"@mixin without a block: skipped to the next ; or }",
       u"@mixin M ; b { } p { }",
       "p ",
       {"2 1 wrong @mixin declaration: '{' expected at (t.css(1))"}},
  };
  for (const sheet_case& c : cases) {
    SCOPED_TRACE(c.why);
    tool::handle<html::style_bag> bag;
    const std::vector<std::string> diag = read(c.text, bag);
    EXPECT_EQ(tags(bag), c.rules);
    EXPECT_EQ(diag, c.diagnostics);
  }
}

// @page by case: what the document keeps of its page box (size and margins
// in points; -1 an undeclared side), what the sheet's other rules keep,
// and what is reported. A declaration not understood goes alone, rules for
// some pages and margin boxes go whole, and the rules after them stay.
TEST_F(AtRules, PageRulesGiveTheDocumentsPaper) {
  const float no = -1;
  struct row {
    const char* why;
    std::u16string text;
    float width, height;         // 0: no size declared
    std::vector<float> margins;  // top, right, bottom, left
    std::string rules;
    std::vector<std::string> diagnostics;
  } rows[] = {
      {"a paper name and one margin for every side",
       u"@page { size: A4; margin: 2cm } p { }",
       595.28f,
       841.89f,
       {56.69f, 56.69f, 56.69f, 56.69f},
       "p ",
       {}},
      {"turned, with two margins",
       u"@page { size: letter landscape; margin: 1in 0.5in }",
       792,
       612,
       {72, 36, 72, 36},
       "",
       {}},
      {"an orientation goes with a paper name only",
       u"@page { size: portrait 11in 8.5in }",
       0,
       0,
       {no, no, no, no},
       "",
       {"2 2 in @page statement, not taken: size: portrait 11in 8.5in;  at (t.css(1))"}},
      {"portrait turns a wide paper upright",
       u"@page { size: landscape ledger; size: ledger portrait }",
       792,
       1224,
       {no, no, no, no},
       "",
       {}},
      {"one length is a square; sides one by one",
       u"@page { size: 100mm; margin-left: 30mm; margin-top: 0 } /* n */",
       283.46f,
       283.46f,
       {0, no, no, 85.04f},
       "",
       {}},
      {"three margins: the left is the right", u"@page{margin:1pt 2pt 3pt}", 0, 0, {1, 2, 3, 2}, "", {}},
      {"auto is the printer's paper; a later rule adds, a bad value goes alone",
       u"@page { size: A5 } @page { size: auto; margin: 12px; margin-right: 2em; margin-bottom: -1pt } q { }",
       0,
       0,
       {9, 9, 9, 9},
       "q ",
       {"2 2 in @page statement, not taken: margin-right: 2em; margin-bottom: -1pt;  at (t.css(1))"}},
      {"sizes not understood",
       u"@page { size: A4 A5; } @page { size: landscape } @page { size: 0in 2in }",
       0,
       0,
       {no, no, no, no},
       "",
       {"2 2 in @page statement, not taken: size: a4 a5;  at (t.css(1))",
        "2 2 in @page statement, not taken: size: landscape;  at (t.css(1))",
        "2 2 in @page statement, not taken: size: 0in 2in;  at (t.css(1))"}},
      {"a rule for some pages and one with margin boxes go whole; the next rule stays",
       u"@page :first { size: A3 } @page { margin: 1in; @top-center { content: 'x' } } p { }",
       0,
       0,
       {no, no, no, no},
       "p ",
       {"2 2 @page for some pages or with margin boxes is not supported at (t.css(1))",
        "2 2 @page for some pages or with margin boxes is not supported at (t.css(1))"}},
      {"a rule that never opens",
       u"@page size: A4;",
       0,
       0,
       {no, no, no, no},
       "",
       {"2 1 invalid @page declaration at (t.css(1))"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    doc->page_box = html::page_rule();
    tool::handle<html::style_bag> bag;
    const std::vector<std::string> diag = read(r.text, bag);
    EXPECT_EQ(tags(bag), r.rules);
    EXPECT_EQ(diag, r.diagnostics);
    const html::page_rule& got = doc->page_box;
    EXPECT_EQ(got.has_size, r.width > 0);
    if (r.width > 0) {
      EXPECT_NEAR(got.width_pt, r.width, 0.01);
      EXPECT_NEAR(got.height_pt, r.height, 0.01);
    }
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(got.has_margin[i], r.margins[i] >= 0) << "side " << i;
      if (r.margins[i] >= 0) EXPECT_NEAR(got.margin_pt[i], r.margins[i], 0.01) << "side " << i;
    }
  }
}

TEST_F(AtRules, Definitions) {
  tool::handle<html::style_bag> bag;
  EXPECT_TRUE(read(u"@const A: 1px; @const A: 2px; @const B: 10px 20px;"
                   u"@set S { p { color: red } } @set T < S { p { color: blue } } @set S2 { b { } } @set S2 { i { } }"
                   u"@keyframes F { from, to { opacity: 0 } 50% { direction: rtl } 150% { opacity: 1 } }"
                   u"@mixin M(a b) { width: a } @mixin N { @M(3px); height: 1px }",
                   bag)
                  .empty());
  tool::value v;
  ASSERT_TRUE(bag->get_const(v, tool::make_slice(u"A")));
  EXPECT_EQ(dravin_test::dump(v), "1px");  // the first definition stays
  ASSERT_TRUE(bag->get_const(v, tool::make_slice(u"B")));
  EXPECT_EQ(dravin_test::dump(v), "[10px 20px]4");  // spread where used
  tool::handle<html::style_bag> s = bag->find_set(tool::string("S")), t = bag->find_set(tool::string("T"));
  ASSERT_TRUE(s && t);
  EXPECT_EQ(s->rules.size(), 1);
  ASSERT_EQ(t->rules.size(), 2);  // the base's rule, then its own one level up
  EXPECT_EQ(t->level, 1u);
  EXPECT_EQ(t->rules[1]->level, 1u);
  EXPECT_EQ(tags(bag->find_set(tool::string("S2"))), "i ");  // the later set replaces the earlier
  tool::handle<html::keyframes> k = bag->find_keyframes(tool::ustring(u"F"));
  ASSERT_TRUE(k);
  ASSERT_EQ(k->frames.size(), 4);
  EXPECT_EQ(k->frames[0].position, 0.0f);
  EXPECT_EQ(k->frames[1].position, 1.0f);
  EXPECT_EQ(k->frames[1].properties.size(), 1);
  EXPECT_EQ(k->frames[2].properties[0].id, 0);  // "direction", property 0, may be keyframed
  EXPECT_EQ(k->frames[3].position, 1.0f);       // clamped
  tool::handle<html::mixin> n = bag->find_mixin(tool::ustring(u"N"));
  ASSERT_TRUE(n);
  ASSERT_EQ(n->declarations.size(), 2);
  EXPECT_EQ(dravin_test::dump(n->declarations[0].values), "3px");  // substituted
  EXPECT_EQ(bag->find_mixin(tool::ustring(u"M"))->parameters.size(), 2);
}

TEST_F(AtRules, HostileSheetsEndQuickly) {
  tool::handle<html::style_bag> bag;
  // Blocks nested far beyond the bound.
  std::u16string deep;
  for (int i = 0; i < 5000; ++i) deep += u"@media screen { @if (1 < 2) { @supports (display: block) { ";
  deep += u"p { }";
  read(deep, bag);
  EXPECT_EQ(bag->rules.size(), 0);
  // A sheet importing itself, directly and through another.
  view->resources["file:///self.css"] = "@import url(self.css); p { width: 1px }";
  view->resources["file:///a.css"] = "@import url(b.css); a { }";
  view->resources["file:///b.css"] = "@import url(a.css); b { }";
  read(u"@import url(self.css); @import url(a.css);", bag, "file:///top.css");
  // Into the document's bag: one p from self.css, then b and a once each.
  EXPECT_EQ(tags(&doc->get_style_bag()), "p b a ");
  // Mixins that double at every level stay bounded.
  std::u16string doubling = u"@mixin M0 { width: 1px; height: 1px }";
  for (int i = 1; i < 40; ++i) {
    const std::string n = std::to_string(i), m = std::to_string(i - 1);
    doubling += u"@mixin M" + std::u16string(n.begin(), n.end()) + u" { @M" + std::u16string(m.begin(), m.end()) +
                u"; @M" + std::u16string(m.begin(), m.end()) + u"; }";
  }
  read(doubling, bag);
  tool::handle<html::mixin> last = bag->find_mixin(tool::ustring(u"M39"));
  ASSERT_TRUE(last);
  EXPECT_LE(last->declarations.size(), 4096);
}

// Sheets of a temporary folder, imported through file: URLs: a sheet that
// the document imports again - from the same sheet or through another - is
// read once and its text parsed again where the import stands, and the
// imports of one document are bounded, the first one past the bound named.
class Imports : public AtRules {
 protected:
  void SetUp() override {
    AtRules::SetUp();
    dir = dravin_test::temp_dir("imports");
    view->fixture_folder = tool::ustring(tool::string(dir.c_str()));
  }
  std::string url(const std::string& name) const { return "file://" + dir + "/" + name; }
  void write(const std::string& name, const std::string& text) {
    ASSERT_TRUE(dravin_test::write_text_file(dir + "/" + name, text));
  }
  // How many times the URL was fetched.
  size_t fetches(const std::string& name) const {
    return size_t(std::count(view->loads.begin(), view->loads.end(), url(name)));
  }
  // Reads a top sheet of the folder into the document's bag, the imports
  // with it; answers the diagnostics.
  std::vector<std::string> read_top(const std::string& text) {
    dravin_test::debug_capture diag;
    const std::u16string t(text.begin(), text.end());
    html::style_parser p(tool::string("k"), tool::slice<char16_t>(t.data(), uint32_t(t.size())), doc,
                         tool::string(url("top.css").c_str()), 1);
    p.parse(tool::slice<char16_t>(), false, nullptr);
    return diag.lines;
  }
  std::string dir;
};

TEST_F(Imports, ASheetImportedAgainIsReadOnce) {
  write("x.css", "x { }");
  write("a.css", "@import url(x.css); a { }");
  write("b.css", "@import url(x.css); b { }");
  EXPECT_TRUE(
      read_top("@import url(x.css); q { } @import url(x.css); @import url(a.css); @import url(b.css);").empty());
  // Every import keeps its place in the order of the rules.
  EXPECT_EQ(tags(&doc->get_style_bag()), "x q x x a x b ");
  EXPECT_EQ(fetches("x.css"), 1u);
  EXPECT_EQ(fetches("a.css"), 1u);
  EXPECT_EQ(fetches("b.css"), 1u);
  EXPECT_EQ(doc->get_style_bag().imports, 6);
  // A sheet that cannot be read is not asked for again either.
  read_top("@import url(missing.css); @import url(missing.css);");
  EXPECT_EQ(fetches("missing.css"), 1u);
}

TEST_F(Imports, ImportsThatMultiplyAreBounded) {
  // Sheets s1 .. sN: each imports the next one ten times, the last holds
  // one rule. Unbounded, four levels make 1111 imports and seven 1111111.
  auto write_chain = [this](int levels, const std::string& prefix) {
    for (int level = 1; level <= levels; ++level) {
      std::string text;
      for (int i = 0; i < 10; ++i) text += "@import url(" + prefix + std::to_string(level + 1) + ".css);\n";
      write(prefix + std::to_string(level) + ".css", level < levels ? text : "p { }");
    }
  };
  const int most = html::doc_style_bag::max_imports;
  static_assert(html::doc_style_bag::max_imports == 256, "the counts below");
  write_chain(4, "s");
  std::vector<std::string> lines = read_top("@import url(s1.css);");
  // Depth first: s1, then two whole s2 subtrees of 111 imports each, then
  // in the third s2 two whole s3 subtrees and nine imports of s4 in the
  // third; its tenth is the first past the bound. The seven s3 imports
  // left in that s2 and the seven s2 imports left in s1 are refused too.
  EXPECT_EQ(doc->get_style_bag().imports, 1 + 111 * 2 + 1 + 11 * 2 + 1 + 10 + 7 + 7);
  EXPECT_EQ(int(doc->get_style_bag().rules.size()), 100 * 2 + 10 * 2 + 9);
  for (const char* sheet : {"s1.css", "s2.css", "s3.css", "s4.css"}) EXPECT_EQ(fetches(sheet), 1u) << sheet;
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "2 2 @import of " + url("s4.css") + " passes the 256 imports of a document at (" + url("s3.css") + "(10))");
  // Seven levels end at the bound the same way, each sheet read once.
  doc->get_style_bag().clear();
  view->loads.clear();
  write_chain(7, "t");
  lines = read_top("@import url(t1.css);");
  EXPECT_LE(doc->get_style_bag().imports, most + 7 * 9);
  for (int level = 1; level <= 7; ++level) EXPECT_EQ(fetches("t" + std::to_string(level) + ".css"), 1u) << level;
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("passes the 256 imports of a document"), std::string::npos) << lines[0];
}

// @font-face and @image-map: what reaches the graphics application and the
// document, and the messages of statements that cannot be used.
class ResourceStatements : public Imports {
 protected:
  // Takes every font's bytes as a face, so the family's fonts can be read
  // back without a back end.
  class accepting_app : public gool::application {
   public:
    bool load_memory_font(memory_font& mf) override {
      ++loaded;
      mf.face = new tool::resource;
      return true;
    }
    int loaded = 0;
  };
  void SetUp() override {
    Imports::SetUp();
    app = new accepting_app;
    view->set_app(app);
  }
  void TearDown() override { view->set_app(nullptr); }
  tool::handle<accepting_app> app;
};

TEST_F(ResourceStatements, FontFacesInstallTheirBytes) {
  write("face.ttf", "not really a font");
  std::filesystem::create_directories(dir + "/fonts");
  write("fonts/other.ttf", "other bytes");
  struct row {
    const char* sheet;
    const char* family;  // installed family; nullptr: none
    int weight;
    bool italic;
    const char* fetched;  // the file asked for; nullptr: nothing asked for
    std::vector<std::string> diagnostics;
    const char* why;
  };
  const std::string top = url("top.css");
  const row rows[] = {
      {"@font-face { font-family: \"Face A\"; src: \"face.ttf\" }",
       "Face A",
       400,
       false,
       "face.ttf",
       {},
       "quoted text is relative to the sheet; weight 400 and upright by default"},
      {"@font-face { font-family: FaceB; src: url(fonts/other.ttf); font-weight: bold; font-style: italic }",
       "FaceB",
       700,
       true,
       "fonts/other.ttf",
       {},
       "url() as the value reader made it, a weight and a style"},
      {"@font-face { font-family: FaceC; font-weight: 300 }",
       nullptr,
       0,
       false,
       nullptr,
       {"2 2 in @font-face statement, declaration is not complete at (" + top + "(1))"},
       "no src: no request"},
      {"@font-face { font-family: \"\"; src: \"face.ttf\" }",
       nullptr,
       0,
       false,
       nullptr,
       {"2 2 in @font-face statement, declaration is not complete at (" + top + "(1))"},
       "an empty family"},
      {"@font-face { font-family: FaceD; src: \"missing.ttf\" }",
       nullptr,
       0,
       false,
       "missing.ttf",
       {"2 1 in @font-face statement font resource, " + url("missing.ttf") + " is not available at (" + top + "(1))"},
       "a file that is not there"},
      {"@font-face { font-family: FaceE; src: 12 } p { }",
       nullptr,
       0,
       false,
       nullptr,
       {"2 2 in @font-face statement at (" + top + "(1))"},
       "a src that is no text"},
      {"@font-face { font-family: FaceF; src: \"face.ttf\"; font-weight: heavy }",
       nullptr,
       0,
       false,
       nullptr,
       {"2 2 in @font-face statement at (" + top + "(1))"},
       "a weight the weight reader refuses"},
      {"@font-face font-family: FaceG;",
       nullptr,
       0,
       false,
       nullptr,
       {"2 2 in @font-face statement at (" + top + "(1))"},
       "no block"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    view->loads.clear();
    const int before = app->loaded;
    EXPECT_EQ(read_top(r.sheet), r.diagnostics);
    if (r.fetched) {
      ASSERT_EQ(view->loads.size(), 1u);
      EXPECT_EQ(view->loads[0], url(r.fetched));
    } else {
      EXPECT_TRUE(view->loads.empty());
    }
    EXPECT_EQ(app->loaded, before + (r.family ? 1 : 0));
    if (!r.family) continue;
    gool::application::memory_font mf;
    // under the document's own name for the family
    const tool::ustring family = html::document_font_families(doc, tool::ustring(tool::string(r.family)));
    EXPECT_NE(family, tool::ustring(tool::string(r.family)));
    ASSERT_TRUE(app->find_memory_font(family, 400, false, mf));
    EXPECT_EQ(mf.weight, r.weight);
    EXPECT_EQ(mf.italic, r.italic);
  }
  // A failed statement skips to its first ";" or "}": the rest is read on.
  read_top("@font-face { src: 12; } q { }");
  EXPECT_NE(tags(&doc->get_style_bag()).find("q "), std::string::npos);
}

// A document asks for at most max_font_faces face files, whatever its
// sheets declare; a local face file larger than a face may be is not read;
// the faces of the whole process are bounded in bytes.
TEST_F(ResourceStatements, FontFacesAreBounded) {
  write("face.ttf", "not really a font");
  const std::string big = dir + "/big.ttf";
  ASSERT_EQ(::truncate(big.c_str(), 0), -1) << "no such file yet";
  write("big.ttf", "");
  ASSERT_EQ(::truncate(big.c_str(), off_t(html::max_font_face_bytes) + 1), 0);
  const std::string top = url("top.css");
  EXPECT_EQ(read_top("@font-face { font-family: Big; src: \"big.ttf\" }"),
            std::vector<std::string>{"2 1 in @font-face statement, " + url("big.ttf") + " is larger than 32 MiB at (" +
                                     top + "(1))"});
  EXPECT_TRUE(view->loads.empty()) << "not read";
  std::string sheet;
  const int declared = 3 * html::max_font_faces;
  for (int i = 0; i < declared; ++i)
    sheet += "@font-face { font-family: F" + std::to_string(i) + "; src: \"face.ttf\" }\n";
  const std::vector<std::string> said = read_top(sheet);
  EXPECT_EQ(int(view->loads.size()), html::max_font_faces) << "the face that was not read does not count";
  EXPECT_EQ(app->loaded, html::max_font_faces);
  ASSERT_EQ(int(said.size()), declared - html::max_font_faces);
  EXPECT_EQ(said[0], "2 1 in @font-face statement, the document has asked for 64 faces already at (" + top + "(" +
                         std::to_string(html::max_font_faces + 1) + "))");
  // the process's bound: what would pass it is refused, what fits is taken
  const uint8_t bytes[16] = {};
  app->memory_font_bytes = gool::application::max_memory_font_bytes - 10;
  EXPECT_FALSE(app->add_memory_font(tool::ustring(u"Over"), 400, false, tool::slice<uint8_t>(bytes, 11)));
  EXPECT_TRUE(app->add_memory_font(tool::ustring(u"Fits"), 400, false, tool::slice<uint8_t>(bytes, 10)));
  EXPECT_EQ(app->memory_font_bytes, gool::application::max_memory_font_bytes);
}

TEST_F(ResourceStatements, ImageMapsReachTheDocument) {
  const std::string top = url("top.css");
  struct row {
    const char* sheet;
    int cols, rows;  // of the map filed under "m"; 0: none filed
    std::vector<int> resolutions;
    std::vector<std::string> diagnostics;
    const char* why;
  };
  const row rows[] = {
      {"@image-map m { cells: 4 2; src: url(a.png); items: one, two 3 }",
       4,
       2,
       {html::image_map::any_resolution},
       {},
       "a 4 by 2 grid of one source without a resolution"},
      {"@image-map m { src: url(a.png) 192, 96 url(b.png); }",
       1,
       1,
       {96, 192},
       {},
       "a resolution after or before the url(), sources ascending"},
      {"@image-map m { src: url(a.png); cells: 4 }",
       0,
       0,
       {},
       {"2 2 in @image-map statement at (" + top + "(1))"},
       "cells with one value"},
      {"@image-map m { src: url(a.png); cells: 4 2 1 }",
       0,
       0,
       {},
       {"2 2 in @image-map statement at (" + top + "(1))"},
       "cells with three values"},
      {"@image-map m { src: url(a.png); cells: 4 x }",
       0,
       0,
       {},
       {"2 2 in @image-map statement at (" + top + "(1))"},
       "cells that are no integers"},
      {"@image-map m { src: url(a.png); cells: 65536 65536 }",
       0,
       0,
       {},
       {"2 2 in @image-map statement, 65536 by 65536 cells are too many at (" + top + "(1))"},
       "more cells than 32 bits count are refused before anything is made"},
      {"@image-map m { src: 12 }",
       0,
       0,
       {},
       {"2 2 in @image-map statement at (" + top + "(1))"},
       "a source that is no url()"},
      {"@image-map m { src: url(a.png) url(b.png) }",
       0,
       0,
       {},
       {"2 2 in @image-map statement at (" + top + "(1))"},
       "a pair without a resolution"},
      {"@image-map m { cells: 2 2 }",
       0,
       0,
       {},
       {"2 2 in @image-map statement, declaration is not complete at (" + top + "(1))"},
       "no source"},
      {"@image-map { src: url(a.png) }", 0, 0, {}, {"2 2 in @image-map statement at (" + top + "(1))"}, "no name"},
      {"@image-map m { cells: 2 2; src: url(a.png); items: far 3 3 }",
       0,
       0,
       {},
       {"2 2 engine/html/html-document: ar.s.x >= 0 && ar.s.x < im->cols",
        "2 1 in @image-map statement, failed to parse items at (" + top + "(1))"},
       "an item outside the grid: the document refuses the map"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    doc->image_maps.clear();
    EXPECT_EQ(read_top(r.sheet), r.diagnostics);
    tool::handle<html::image_map> m;
    const bool filed = doc->image_maps.find(tool::ustring(u"m"), m);
    ASSERT_EQ(filed, r.cols != 0);
    if (!filed) continue;
    EXPECT_EQ(m->cols, r.cols);
    EXPECT_EQ(m->rows, r.rows);
    std::vector<int> got;
    for (const html::image_map::iref& i : m->irefs) got.push_back(i.resolution);
    EXPECT_EQ(got, r.resolutions);
  }
}

}  // namespace
