// Presentational attributes: the declarations each tag's attributes give,
// and what they do to the computed style through the cascade.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_extras.h"
#include "engine/html/dom/html_ui_state.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/style/html_used_style.h"
#include "tests/support/css_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

using html::element;

// Loads markup into a document with a test view, then either asks an element for its attribute
// declarations directly or computes its whole style. Names are initialised in load rather than in
// a SetUp, so a test has to call load before it touches elements.
class AttributeStyles : public ::testing::Test {
 public:
  void TearDown() override {
    // The document is null when a test ended without loading. The view is detached before the
    // stock styles are released.
    if (doc) doc->set_view(nullptr);
    html::release_stock_styles();
  }
  void load(const std::string& markup) {
    // Table tests call load once per row, so the previous document gives up its view while v still
    // holds that view.
    if (doc) doc->set_view(nullptr);
    html::names_and_styles_init(true);
    v = new dravin_test::test_view;
    doc = dravin_test::parse(markup, v);
    doc->set_view(v);
    // Document and view are linked both ways: set_view above gives the document its view, and this
    // gives the view its root.
    v->root_doc = doc;
  }
  // Gives null for an unknown id. declared() checks for that; the other tests use the result
  // directly, so their ids must exist in the markup.
  element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  // The declarations of the element's attributes, "none" for a null list.
  std::string declared(const char* id) {
    element* e = el(id);
    if (!e) return "no element";
    // Asks the element directly, without the cascade, so the dump holds just what the attributes
    // declare. A null list gives "none", while a list without declarations gives an empty string,
    // as for an svg without attributes.
    tool::handle<html::style_prop_list> l = e->attribute_styles(v, doc);
    return l ? dravin_test::dump_list(l) : "none";
  }
  tool::handle<dravin_test::test_view> v;
  tool::handle<html::document> doc;
};

TEST_F(AttributeStyles, DeclarationsPerTag) {
  // The usual markup, each with what the tag's rule, then the rules of all
  // elements, declare in order. Border widths stop at the layout record's
  // 16 bits and lengths at their own saturating store; FONT sizes outside
  // 1..7 take the nearest size keyword.
  struct row {
    // Case counts for some attributes: align=CENTER works, while dir=RTL declares nothing, and
    // type=a and type=A give list styles 7 and 8. List depth counts both kinds of list, so a ul
    // inside an ol inside a ul is at level 3.
    const char* markup;
    // Each row examines the element "x". In the row with xlink:href, "r" is the element referred
    // to, and its blue fill is declared in place of the green one written on "x".
    const char* id;
    // Compared as one exact string, so the order of declarations is tested too. Examples:
    // width=50% gives 0.5*, a bare border gives 1dip, border=99999999999 stops at 32767dip, and
    // border=wide declares nothing.
    const char* expected;
  } rows[] = {
      {"<p id=x align=CENTER>t</p>", "x", "text-align: enum(text-align:2)"},
      {"<div id=x align=middle>t</div>", "x", "none"},
      {"<h3 id=x align=inherit>t</h3>", "x", "text-align: <inherit>"},
      {"<ul id=x><li>a</li></ul>", "x", "list-style-type: enum(list-style-type:1)"},
      {"<ul><li><ul id=x><li>a</li></ul></li></ul>", "x",
       "margin-top: 0px; margin-bottom: 0px; list-style-type: enum(list-style-type:2)"},
      {"<ul><li><ol><li><ul id=x></ul></li></ol></li></ul>", "x",
       "margin-top: 0px; margin-bottom: 0px; list-style-type: enum(list-style-type:3)"},
      {"<ol id=x><li>a</li></ol>", "x", "none"},
      {"<ul><li><ol id=x type=A></ol></li></ul>", "x",
       "margin-top: 0px; margin-bottom: 0px; list-style-type: enum(list-style-type:8)"},
      {"<ol id=x type=a></ol>", "x", "list-style-type: enum(list-style-type:7)"},
      {"<ol id=x type=I></ol>", "x", "list-style-type: enum(list-style-type:6)"},
      {"<ol id=x type=Disc></ol>", "x", "none"},
      {"<body id=x bgcolor=#ff0000 text=blue>t</body>", "x", "background-color: #ff0000ff; color: #0000ffff"},
      {"<font id=x size=3>t</font>", "x", "font-size: <small>"},
      {"<font id=x size=9>t</font>", "x", "font-size: <xx-large>"},
      {"<font id=x size=99999999999999>t</font>", "x", "font-size: <xx-large>"},
      {"<font id=x size=0>t</font>", "x", "font-size: <xx-small>"},
      {"<font id=x face='Arial' color=green>t</font>", "x", "font-family: Arial; color: #008000ff"},
      {"<table id=x border><tr><td>a</td></tr></table>", "x",
       "border-bottom-style: enum(border-style:1); border-top-style: enum(border-style:1); border-left-style: "
       "enum(border-style:1); border-right-style: enum(border-style:1); border-bottom-width: 1dip; border-top-width: "
       "1dip; border-left-width: 1dip; border-right-width: 1dip"},
      {"<table id=x border=0><tr><td>a</td></tr></table>", "x",
       "border-bottom-style: enum(border-style:1); border-top-style: enum(border-style:1); border-left-style: "
       "enum(border-style:1); border-right-style: enum(border-style:1); border-bottom-width: 0dip; border-top-width: "
       "0dip; border-left-width: 0dip; border-right-width: 0dip"},
      {"<table id=x border=99999999999><tr><td>a</td></tr></table>", "x",
       "border-bottom-style: enum(border-style:1); border-top-style: enum(border-style:1); border-left-style: "
       "enum(border-style:1); border-right-style: enum(border-style:1); border-bottom-width: 32767dip; "
       "border-top-width: 32767dip; border-left-width: 32767dip; border-right-width: 32767dip"},
      {"<table id=x border=wide><tr><td>a</td></tr></table>", "x", "none"},
      {"<table id=x width=50% height=200 align=right><tr><td>a</td></tr></table>", "x",
       "width: 0.5*; height: 200dip; float: right"},
      {"<table id=x width=99999999999999><tr><td>a</td></tr></table>", "x", "width: 2147483.647dip"},
      {"<table><tbody id=x><tr><td>a</td></tr></tbody></table>", "x",
       "border-spacing-x: <inherit>; border-spacing-y: <inherit>"},
      {"<table border=2 cellspacing=3 cellpadding=9><tr><td id=x bgcolor=red nowrap align=right "
       "valign=Top>a</td></tr></table>",
       "x",
       "border-bottom-style: enum(border-style:1); border-top-style: enum(border-style:1); border-left-style: "
       "enum(border-style:1); border-right-style: enum(border-style:1); border-bottom-width: 2dip; border-top-width: "
       "2dip; border-left-width: 2dip; border-right-width: 2dip; padding-bottom: 3dip; padding-top: 3dip; "
       "padding-left: 3dip; padding-right: 3dip; "
       "background-color: #ff0000ff; white-space: enum(white-space:1); text-align: enum(text-align:3); "
       "vertical-align: enum(vertical-align:1)"},
      {"<table><tr><td id=x nowrap=no>a</td></tr></table>", "x", "none"},
      {"<img id=x width=20 height=10em align=left bgcolor=#00ff00>", "x",
       "width: 20px; height: 10em; float: left; background-color: #00ff00ff"},
      {"<img id=x width=wide>", "x", "none"},
      {"<svg id=x></svg>", "x", ""},
      {"<svg id=x width=100 fill=red stroke-width=2></svg>", "x", "stroke-width: 2; fill: #ff0000ff; width: 100px"},
      {"<svg><rect id=x fill=blue transform='rotate(45)' dominant-baseline=central marker=a /></svg>", "x",
       "vertical-align: enum(vertical-align:2); transform: rotate(45); fill: #0000ffff"},
      {"<svg><text id=x alignment-baseline=hanging>t</text></svg>", "x",
       "width: <max-content>; vertical-align: enum(vertical-align:7)"},
      {"<svg><rect id=r fill=blue stroke=red /><use id=x xlink:href='#r' fill=green /></svg>", "x",
       "stroke: #ff0000ff; fill: #0000ffff"},
      {"<svg><use id=x xlink:href='#nothing' fill=green /></svg>", "x", "none"},
      {"<div id=x dir=rtl>t</div>", "x", "direction: enum(direction:1); horizontal-align: enum(text-align:5)"},
      {"<div id=x dir=RTL>t</div>", "x", "none"},
  };
  for (const row& r : rows) {
    // A fresh document per row keeps the state flags that attribute_styles sets on an element from
    // reaching the next row.
    load(r.markup);
    EXPECT_EQ(declared(r.id), r.expected) << r.markup;
  }
}

// The relative FONT sizes are size steps, kept as they are written.
TEST_F(AttributeStyles, RelativeFontSizeIsAStep) {
  struct {
    const char* markup;
    // The last row overflows an int and stops at its maximum. Without the sign, a huge size gives
    // the keyword xx-large instead, as in the table of the test above.
    int step;
  } rows[] = {{"<font id=x size=+1>t</font>", 1},
              {"<font id=x size=-2>t</font>", -2},
              {"<font id=x size=+99999999999>t</font>", 2147483647}};
  for (const auto& r : rows) {
    load(r.markup);
    tool::handle<html::style_prop_list> l = el("x")->attribute_styles(v, doc);
    // Exactly one declaration is required before entry 0 is read; a failure here ends the test
    // rather than indexing an empty list.
    ASSERT_TRUE(l && l->normal.size() == 1) << r.markup;
    EXPECT_EQ(l->normal[0].id, html::CSS_FONT_SIZE);
    // The value is taken apart rather than dumped, so that the unit is checked as well as the
    // number: +1 must be a step of 1, not a length of 1.
    const html::length_v len(l->normal[0].value);
    EXPECT_EQ(len.unit, html::unit_type::size_step) << r.markup;
    EXPECT_EQ(len.value, r.step) << r.markup;
  }
}

// A cell outside every table takes nothing, not even its own colour.
TEST_F(AttributeStyles, CellOutsideATable) {
  load("<div id=p></div>");
  // The cell is built and appended by hand, so the test does not depend on what the parser does
  // with a td that has no table.
  tool::handle<element> td = html::create_element(html::tag_id(html::tag::T_TD));
  // Inside a table this attribute would declare a background colour, as the td row of
  // DeclarationsPerTag shows, so the null list below comes from the missing table and not from the
  // value.
  td->attributes.set(html::symbol_v(html::ATTR_BGCOLOR), tool::ustring(u"red"));
  el("p")->append_child(td, nullptr);
  EXPECT_FALSE(td->attribute_styles(v, doc));
}

// Besides returning declarations, attribute_styles changes the element's state flags. The calls
// here mostly drop the returned list and look at the flags.
TEST_F(AttributeStyles, StateSideEffects) {
  load(
      "<div id=r dir=rtl></div><div id=l dir=ltr></div>"
      "<select><option id=tree><option>x</option></option><option id=open expanded>o</option>"
      "<option id=leaf>l</option><option id=kept expanded>k</option></select>");
  el("r")->attribute_styles(v, doc);
  EXPECT_TRUE(el("r")->state & html::STATE_RTL);
  // Replaces the whole state with the opposite direction, so that the call has a flag to clear as
  // well as one to set.
  el("l")->state = html::ui_state(html::STATE_RTL);
  el("l")->attribute_styles(v, doc);
  EXPECT_TRUE(el("l")->state & html::STATE_LTR);
  EXPECT_FALSE(el("l")->state & html::STATE_RTL) << "ltr clears rtl";

  // "tree" holds another option and has no expanded attribute, so it becomes a collapsed node.
  el("tree")->attribute_styles(v, doc);
  EXPECT_TRUE(el("tree")->state & html::STATE_NODE);
  EXPECT_TRUE(el("tree")->state & html::STATE_COLLAPSED);
  // "open" has no options inside it; the expanded attribute alone makes it an expanded node.
  el("open")->attribute_styles(v, doc);
  EXPECT_TRUE(el("open")->state & html::STATE_NODE);
  EXPECT_TRUE(el("open")->state & html::STATE_EXPANDED);
  el("leaf")->attribute_styles(v, doc);
  EXPECT_FALSE(el("leaf")->state & (html::STATE_NODE | html::STATE_COLLAPSED | html::STATE_EXPANDED));
  // A state already taken is left alone.
  el("kept")->state = html::ui_state(html::STATE_COLLAPSED);
  // "kept" carries the expanded attribute too, but it is already collapsed, so the call neither
  // expands it nor marks it as a node.
  el("kept")->attribute_styles(v, doc);
  EXPECT_TRUE(el("kept")->state & html::STATE_COLLAPSED);
  EXPECT_FALSE(el("kept")->state & html::STATE_NODE);

  // A popup gets the default cursor.
  element* r = el("r");
  // The popup flag is added to the existing flags, not put in their place. The cursor is then
  // declared ahead of what dir=rtl gives.
  r->state = html::ui_state(uint64_t(r->state) | html::STATE_POPUP);
  EXPECT_EQ(dravin_test::dump_list(r->attribute_styles(v, doc)),
            "cursor: default; direction: enum(direction:1); horizontal-align: enum(text-align:5)");
}

// The styleset attribute is read as a url, a "#", a name and an optional "!" mark. It results in a
// set attached to the element, not in a declaration.
TEST_F(AttributeStyles, StyleSetAttribute) {
  struct {
    const char* markup;
    const char* url;  // empty: no set attached
    // Null marks the rows that expect no set, which are those without a "#". The name runs up to
    // the "!" untrimmed, so '#menu !important' gives "menu " with its space.
    const char* name;
    // A bare "!" is enough: 'sets.css#bar!' counts as important just as "!important" does.
    int important;
  } rows[] = {
      {"<div id=x styleset='sets.css#menu'></div>", "sets.css", "menu", 0},
      {"<div id=x styleset='#menu !important'></div>", "", "menu ", 1},
      {"<div id=x styleset='sets.css#bar!'></div>", "sets.css", "bar", 1},
      {"<div id=x styleset='sets.css'></div>", nullptr, nullptr, 0},
      {"<div id=x styleset=''></div>", nullptr, nullptr, 0},
  };
  for (const auto& r : rows) {
    load(r.markup);
    element* e = el("x");
    // Cleared first, so that a set found afterwards can only come from the call below.
    e->style_set = nullptr;
    e->attribute_styles(v, doc);
    if (!r.name) {
      EXPECT_FALSE(e->style_set) << r.markup;
      continue;
    }
    ASSERT_TRUE(e->style_set) << r.markup;
    EXPECT_EQ(std::string(e->style_set->name.c_str()), r.name) << r.markup;
    // The url is searched for rather than compared, so the stored one may be longer than the text
    // in the attribute. An empty expected url is found in every string.
    EXPECT_TRUE(std::string(e->style_set->url.c_str()).find(r.url) != std::string::npos) << r.markup;
    EXPECT_EQ(e->style_set->important, r.important) << r.markup;
    // The set points back to the element that carries the attribute.
    EXPECT_EQ(e->style_set->element, e);
  }
}

// Through the cascade: the attributes reach the computed style, and any
// style sheet overrides them.
TEST_F(AttributeStyles, ComputedThroughTheCascade) {
  load(
      "<style>td.sheet { background-color: #0000ff }</style>"
      "<body id=body bgcolor=#102030><font id=font size=3 color=#ff0000>t</font>"
      "<table id=table width=50% border=2 cellspacing=4><tr><td id=td bgcolor=#00ff00 align=center valign=bottom "
      "nowrap>a</td>"
      "<td id=sheet class=sheet bgcolor=#00ff00>b</td></tr></table>"
      "<img id=img width=30 height=20 align=right><ul><li><ul id=ul><li>x</li></ul></li></ul>"
      "<div id=rtl dir=rtl>r</div><span id=small style='font-size: small'>s</span></body>");
  // ensure_style computes the style through the cascade, unlike attribute_styles in the tests
  // above, so the master sheet and the document's own sheet take part.
  const html::style* body = el("body")->ensure_style();
  // The hex digits pair up as red, green and blue, so #102030 is 0x10, 0x20, 0x30, and the colour
  // is fully opaque.
  EXPECT_EQ(body->background_color.word(), gool::color_v(gool::argb(0x10, 0x20, 0x30, 255)).word());
  const html::style* font = el("font")->ensure_style();
  EXPECT_EQ(font->color.word(), gool::color_v(gool::argb(255, 0, 0, 255)).word());
  // Size 3 stands for the keyword small. Comparing with a span that has that keyword avoids
  // writing down a pixel size that would depend on the default font.
  EXPECT_EQ(font->font_size, el("small")->ensure_style()->font_size);
  const html::style* table = el("table")->ensure_style();
  // The percentage is kept as a fraction: 50% becomes 0.5 in the unit that the dumps print as "*".
  EXPECT_EQ(table->width, html::length_v(0.5, html::unit_type::sp));
  EXPECT_EQ(table->border_width[0], html::length_v(2, html::unit_type::dip));
  const html::style* td = el("td")->ensure_style();
  EXPECT_EQ(td->background_color.word(), gool::color_v(gool::argb(0, 255, 0, 255)).word());
  // (The cell's "cellspacing" padding is declared, but the master sheet's
  // cell padding comes later in the cascade and wins.)
  EXPECT_EQ(td->text_align.val(), int(html::kw::text_align::center));
  EXPECT_EQ(td->vertical_align.val(), int(html::kw::vertical_align::bottom));
  EXPECT_EQ(td->white_space.val(), int(html::kw::white_space::nowrap));
  // This cell has the same green bgcolor as its neighbour, but the td.sheet rule makes it blue:
  // the attribute ranks below the document's sheet.
  EXPECT_EQ(el("sheet")->ensure_style()->background_color.word(), gool::color_v(gool::argb(0, 0, 255, 255)).word());
  const html::style* img = el("img")->ensure_style();
  // Plain image sizes are in px, whereas the table's border above is in dip; the two units are not
  // interchangeable in these comparisons.
  EXPECT_EQ(img->width, html::length_v(30, html::unit_type::px));
  EXPECT_EQ(img->height, html::length_v(20, html::unit_type::px));
  // On an image, align=right becomes a float and not a text alignment, as it does on a cell.
  EXPECT_EQ(html::float_code(*img), 2);
  // The list is at depth two, so it gets circle without a type attribute.
  EXPECT_EQ(el("ul")->ensure_style()->list_style_type.val(), int(html::kw::list_style_type::circle));
  const html::style* rtl = el("rtl")->ensure_style();
  EXPECT_EQ(rtl->direction.val(), int(html::kw::direction::rtl));
  // Besides the direction, dir=rtl sets the horizontal alignment to start, so both have to survive
  // the cascade.
  EXPECT_EQ(rtl->horizontal_align.val(), int(html::kw::text_align::start));
}

}  // namespace
