// Stacking contexts over parsed pages laid out and painted by the view into
// a recording graphics: which element owns the context, the painting order
// (each element filled in a colour of its own), hit testing from the top
// down, and how the record follows style changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_z_ctx.h"
#include "engine/html/style/html_style_record.h"
#include "tests/support/markup_support.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_view.h"

namespace {

// The red channel of each box names it: 1 neg, 2 two, 3 one, 4 none,
// 5 zero; the flow block is green and the host blue. The absolute boxes
// start where they would have stood, under the flow block (y 20), and
// overlap there.
const char* const stack_page =
    "<html><body style='margin:0'>"
    "<div id=host style='position:relative; z-index:0; height:60px; background-color:rgb(0,0,255)'>"
    "<div id=neg style='position:absolute; z-index:-1; width:10px; height:10px; background-color:rgb(1,0,0)'></div>"
    "<div id=flow style='height:20px; background-color:rgb(0,255,0)'></div>"
    "<div id=two style='position:absolute; z-index:2; width:10px; height:10px; background-color:rgb(2,0,0)'></div>"
    "<div id=one style='position:absolute; z-index:1; width:10px; height:10px; background-color:rgb(3,0,0)'></div>"
    "<div id=none style='position:absolute; width:10px; height:10px; background-color:rgb(4,0,0)'></div>"
    "<div id=zero style='position:absolute; z-index:0; width:10px; height:10px; background-color:rgb(5,0,0)'></div>"
    "</div></body></html>";

struct ZCtx : ::testing::Test {
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<dravin_test::recording_graphics> gx = new dravin_test::recording_graphics;
  tool::handle<html::document> doc;

  void load(const char* page) {
    v->set_client_size(html::sizei(100, 80));
    doc = dravin_test::parse(page, v);
    v->set_doc(doc);
    v->graphics = gx.ptr();
  }
  void TearDown() override { v->set_doc(nullptr); }
  html::element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  // The names of the boxes filled, in painting order.
  std::vector<std::string> painted() {
    gx->log_lines.clear();
    v->paint(nullptr, true);
    static const char* const names[] = {"?", "neg", "two", "one", "none", "zero"};
    std::vector<std::string> out;
    for (const std::string& c : gx->calls("fill_rect")) {
      if (c.rfind("fill_rect 0,255,0,", 0) == 0)
        out.push_back("flow");
      else if (c.rfind("fill_rect 0,0,255,", 0) == 0)
        out.push_back("host");
      else if (c.size() > 10 && c[10] >= '1' && c[10] <= '5' && c[11] == ',')
        out.push_back(names[c[10] - '0']);
    }
    return out;
  }
  // A new style attribute, resolved at once; the layout stays as it was.
  void restyle(const char* id, const char16_t* css) {
    el(id)->attributes.set(html::ATTR_STYLE, tool::ustring(css));
    el(id)->reset_style();
    el(id)->get_style(v);
  }
  html::element* hit(int x, int y) {
    return doc->find_element_at(v, html::pointi(x, y), html::HIT_ANY, html::HIT_NEAREST);
  }
};

// Negative items under the content and once only; the rest over it in the
// order (none, 1, 2), z-index 0 tying with none in document order.
TEST_F(ZCtx, PaintOrder) {
  load(stack_page);
  EXPECT_EQ(painted(), (std::vector<std::string>{"host", "neg", "flow", "none", "zero", "one", "two"}));
  // The boxes stand where the flow would have put them, relative to the
  // owner of the context.
  EXPECT_EQ(el("host")->positioned_child_offset(v, el("two")), html::pointi(0, 20));
  EXPECT_EQ(el("host")->positioned_child_offset(v, el("neg")), html::pointi(0, 0));
  // A second paint keeps the order (the sorted record is reused).
  EXPECT_EQ(painted(), (std::vector<std::string>{"host", "neg", "flow", "none", "zero", "one", "two"}));
}

// A z-index beyond the 32-bit range is held at its end: the lowest one is
// still a z-index (below -100), not an unset one, and the highest one
// stays above 5.
TEST_F(ZCtx, ZIndexBeyondTheIntegerRangeIsHeldAtItsEnd) {
  load(
      "<html><body style='margin:0'>"
      "<div id=host style='position:relative; z-index:0; height:60px; background-color:rgb(0,0,255)'>"
      "<div style='position:absolute; z-index:-100; width:10px; height:10px; background-color:rgb(1,0,0)'></div>"
      "<div style='position:absolute; z-index:-2147483649; width:10px; height:10px; background-color:rgb(2,0,0)'></div>"
      "<div style='position:absolute; z-index:2147483648; width:10px; height:10px; background-color:rgb(3,0,0)'></div>"
      "<div style='position:absolute; z-index:5; width:10px; height:10px; background-color:rgb(4,0,0)'></div>"
      "</div></body></html>");
  EXPECT_EQ(painted(), (std::vector<std::string>{"host", "two", "neg", "none", "one"}));
}

// Hit testing walks the same order from the top: the highest z-index wins
// where boxes overlap; the flow block covers the negative item.
TEST_F(ZCtx, HitOrder) {
  load(stack_page);
  painted();
  EXPECT_EQ(hit(5, 25), el("two"));
  EXPECT_EQ(hit(5, 5), el("flow"));
  EXPECT_EQ(hit(50, 40), el("host"));
  // With "two" and "one" gone the boxes without a positive z-index are
  // left: the later in document order wins.
  restyle("two", u"position:absolute; display:none");
  restyle("one", u"position:absolute; display:none");
  painted();
  EXPECT_EQ(hit(5, 25), el("zero"));
}

// A positioned paragraph of text owns the context of its positioned inline
// children: the text block draws them, the negative one under its text and
// the other over it.
TEST_F(ZCtx, APositionedParagraphDrawsItsPositionedChildren) {
  load(
      "<html><body style='margin:0'>"
      "<p id=host style='position:relative; z-index:0; margin:0'>text "
      "<span id=neg style='position:absolute; z-index:-1; display:inline-block; width:10px; height:10px; "
      "background-color:rgb(1,0,0)'></span>"
      "<span id=two style='position:absolute; display:inline-block; width:10px; height:10px; "
      "background-color:rgb(2,0,0)'></span> more</p></body></html>");
  gx->log_lines.clear();
  v->paint(nullptr, true);
  ASSERT_TRUE(el("host")->is_text_block());
  int neg = -1, two = -1, glyphs = -1;
  for (int i = 0; i < int(gx->log_lines.size()); ++i) {
    const std::string& l = gx->log_lines[i];
    if (l.rfind("fill_rect 1,0,0,", 0) == 0) neg = i;
    if (l.rfind("fill_rect 2,0,0,", 0) == 0) two = i;
    if (l.rfind("glyphs", 0) == 0 && glyphs < 0) glyphs = i;
  }
  EXPECT_GE(neg, 0) << "the negative child is drawn";
  EXPECT_GE(two, 0) << "the other child is drawn";
  if (glyphs >= 0) {
    EXPECT_LT(neg, glyphs);
    EXPECT_GT(two, glyphs);
  }
}

// Two absolute siblings without z-index: document order, the later on top
// for painting and hits.
TEST_F(ZCtx, SiblingsWithoutZIndexFollowDocumentOrder) {
  load(
      "<html><body style='margin:0'>"
      "<div id=a style='position:absolute; width:10px; height:10px; background-color:rgb(1,0,0)'></div>"
      "<div id=b style='position:absolute; width:10px; height:10px; background-color:rgb(2,0,0)'></div>"
      "</body></html>");
  EXPECT_EQ(painted(), (std::vector<std::string>{"neg", "two"}));
  EXPECT_EQ(hit(5, 5), el("b"));
  // Both belong to the document: nothing between forms a context.
  EXPECT_EQ(el("a")->stacking_owner(), doc.ptr());
}

// Generated content is the first and last of its element's content: a
// positioned ::before or ::after is painted after its positioned owner
// (over the owner's background), the ::before under the owner's positioned
// children and the ::after over them; a positioned owner without a z-index
// shares its context with them. Names by colour: neg the owner, two the
// ::before, one the child, none the ::after.
TEST_F(ZCtx, PositionedGeneratedContentFollowsItsOwner) {
  struct row {
    const char* owner_position;
    const char* pseudo_position;
    std::vector<std::string> order;
    const char* why;
  } rows[] = {
      {"absolute", "absolute", {"neg", "two", "one", "none"}, "absolute owner, absolute generated boxes"},
      {"relative", "absolute", {"neg", "two", "one", "none"}, "relative owner, absolute generated boxes"},
      {"absolute", "relative", {"neg", "two", "one", "none"}, "relative generated boxes"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const std::string box = "width:10px; height:10px; top:0; left:0; ";
    const std::string page =
        std::string("<html><head><style>") + "#host { position:" + r.owner_position + "; " + box +
        "background-color:rgb(1,0,0) }" + "#host::before { content:''; display:block; position:" + r.pseudo_position +
        "; " + box + "background-color:rgb(2,0,0) }" +
        "#host::after { content:''; display:block; position:" + r.pseudo_position + "; " + box +
        "background-color:rgb(4,0,0) }" + "#child { position:absolute; " + box + "background-color:rgb(3,0,0) }" +
        "</style></head><body style='margin:0'><div id=host><div id=child></div></div></body></html>";
    load(page.c_str());
    EXPECT_EQ(painted(), r.order);
    v->set_doc(nullptr);
  }
}

// What forms a stacking context: the owner each case's inner absolute box
// is registered with.
TEST_F(ZCtx, WhoOwnsTheContext) {
  struct row {
    const char* outer_style;
    const char* inner_style;
    bool outer_owns;
    const char* why;
  } rows[] = {
      {"position:relative", "position:absolute", false, "positioned without z-index forms none"},
      {"position:relative; z-index:1", "position:absolute", true, "positioned with a z-index"},
      {"opacity:0.5", "position:absolute", true, "opacity below 1, without a position"},
      {"overflow:hidden", "position:absolute", true, "clipped overflow"},
      {"position:relative; z-index:1", "position:fixed", false, "a fixed box belongs to its document"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const std::string page = std::string("<html><body><div id=outer style='") + r.outer_style +
                             "'><div id=inner style='" + r.inner_style +
                             "; width:5px; height:5px'></div></div></body></html>";
    load(page.c_str());
    painted();
    html::element* owner = el("inner")->stacking_owner();
    EXPECT_EQ(owner, r.outer_owns ? el("outer") : static_cast<html::element*>(doc.ptr()));
    EXPECT_EQ(el("inner")->get_positioned_parent(v), owner);
    ASSERT_TRUE(owner && owner->ldata);
    EXPECT_TRUE(owner->ldata->zctx_contains(el("inner")));
    v->set_doc(nullptr);
  }
}

// A box that turns static leaves its owner's context at the next draw.
TEST_F(ZCtx, StaticBoxesLeave) {
  load(stack_page);
  painted();
  html::element* host = el("host");
  ASSERT_TRUE(host->ldata->zctx_contains(el("none")));
  restyle("none", u"width:10px; height:10px; background-color:rgb(4,0,0)");
  const std::vector<std::string> order = painted();
  EXPECT_FALSE(host->ldata->zctx_contains(el("none")));
  EXPECT_EQ(el("none")->stacking_owner(), nullptr);
  // Now in the flow, painted with the content under the positioned boxes.
  EXPECT_EQ(order, (std::vector<std::string>{"host", "neg", "flow", "none", "zero", "one", "two"}));
}

// The same test over hand-made styles, for the properties the style
// sheets do not reach yet (transforms and filters).
TEST_F(ZCtx, PositionedParentTests) {
  load(stack_page);
  html::element* e = el("flow");
  struct row {
    void (*set)(html::style&);
    bool want;
    const char* why;
  } rows[] = {
      {[](html::style&) {}, false, "a plain block"},
      {[](html::style& s) { s.position = 1; }, false, "relative without a z-index"},
      {[](html::style& s) {
         s.position = 2;
         s.z_index = 0;
       },
       true, "absolute with z-index 0"},
      {[](html::style& s) { s.z_index = 3; }, false, "a z-index on a static box"},
      {[](html::style& s) { s.opacity = 254; }, true, "opacity below 255"},
      {[](html::style& s) { s.opacity = 255; }, false, "full opacity"},
      {[](html::style& s) {
         s.transforms = new html::transforms;
         s.transforms->items.push(nullptr);
       },
       true, "transforms"},
      {[](html::style& s) { s.transforms = new html::transforms; }, false, "an empty transform list"},
      {[](html::style& s) {
         s.filter = new html::filter_list;
         s.filter->items.push(tool::value(1));
       },
       true, "a filter"},
      {[](html::style& s) {
         s.backdrop_filter = new html::filter_list;
         s.backdrop_filter->items.push(tool::value(1));
       },
       true, "a backdrop filter"},
      {[](html::style& s) { s.overflow_x = 1; }, true, "clipped overflow"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    tool::handle<html::style> s = new html::style;
    r.set(*s);
    e->c_style = s;
    EXPECT_EQ(e->is_positioned_parent(v), r.want);
  }
  EXPECT_TRUE(doc->is_positioned_parent(v));
}

TEST_F(ZCtx, EffectiveZIndex) {
  struct row {
    tool::int_v z;
    int overflow;  // -1: unset
    tool::int_v want;
    const char* why;
  } rows[] = {
      {tool::int_v(3), -1, tool::int_v(3), "a set z-index"},
      {tool::int_v(-2), 1, tool::int_v(-2), "a set z-index beats the clip"},
      {tool::int_v(), 1, tool::int_v(0), "clipping gives 0"},
      {tool::int_v(), 0, tool::int_v(), "visible overflow leaves it unset"},
      {tool::int_v(), -1, tool::int_v(), "nothing set"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::style s;
    s.z_index = r.z;
    if (r.overflow >= 0) s.overflow_y = r.overflow;
    EXPECT_EQ(html::z_index_of(s)._v, r.want._v);
  }
}

// Asking for an offset the record does not have is a caller's error.
TEST_F(ZCtx, MissingOffsetsAreReported) {
  load(stack_page);
  painted();
  dravin_test::report_recorder reports;
  EXPECT_EQ(el("host")->positioned_child_offset(v, el("flow")), html::pointi(0, 0));
  EXPECT_TRUE(reports.only("0"));
  dravin_test::report_recorder more;
  EXPECT_EQ(el("flow")->positioned_child_offset(v, el("host")), html::pointi(0, 0));
  EXPECT_TRUE(more.only("!ldata->zctx.is_empty()"));
}

// Dropping the owner's layout clears the links of its items.
TEST_F(ZCtx, DroppedLayoutClearsLinks) {
  load(stack_page);
  painted();
  ASSERT_EQ(el("two")->stacking_owner(), el("host"));
  el("host")->drop_layout_tree(v, false);
  EXPECT_EQ(el("two")->stacking_owner(), nullptr);
  // The next paint registers everything again.
  EXPECT_EQ(painted(), (std::vector<std::string>{"host", "neg", "flow", "none", "zero", "one", "two"}));
}

}  // namespace
