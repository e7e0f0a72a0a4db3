// Element geometry on a laid-out view at 96 and 192 dpi: the bounding
// rectangle and the offset and client accessors with the DIP mode on and
// off, and the box parts against the relative-to names.
#include "engine/xdomjs/element/xelement_geometry.h"

#include <gtest/gtest.h>

#include "engine/html/dom/html_element.h"
#include "tests/support/queued_page.h"
#include "tests/support/script_page.h"
#include "tests/support/view_painting.h"

namespace {

using dravin_test::page_case;
using dravin_test::script_page;

// #a: a positioned box of 100 x 50 CSS px with padding 5, border 2 and
// margin 3 at (10, 20); its border box starts at (13, 23) and is 114 x 64.
const char* geometry_fixture =
    "<html><body style='margin: 0'><div id=a style='position: absolute; left: 10px; top: 20px; width: 100px;"
    " height: 50px; padding: 5px; border: 2px solid black; margin: 3px'><div id=in style='height: 10px'></div></div>"
    "<div id=cl style='overflow: hidden; width: 30px; height: 20px'><div style='height: 90px'></div></div>"
    "</body></html>";

// Laid out at the resolution, with the DIP mode as given.
struct laid_out_page {
  laid_out_page(int dpi, bool dip_mode) : p(geometry_fixture) {
    p.v->set_app(xgl::app_instance());
    p.v->dpi_scaled = dip_mode ? 1 : 0;
    p.v->set_ppi(gool::geom::size_t<int>(dpi, dpi));
    test::paint_view(p.v, surface, 800, 600);
    p.bind("a=#a inner=#in");
  }
  std::string rect(const std::string& expr) {
    return p.eval("(() => { const r = " + expr + "; return [r.left, r.top, r.right, r.bottom].join() })()");
  }
  script_page p;
  std::unique_ptr<test::xgl_surface> surface;
};

TEST(ElementGeometry, BoundingRectAndAccessorsByDipMode) {
  const struct {
    int dpi;
    bool dip_mode;
    const char* bounding;  // getBoundingClientRect: always DIPs
    const char* offsets;   // offsetLeft, offsetTop, offsetWidth, offsetHeight
    const char* client;    // clientLeft, clientTop, clientWidth, clientHeight: the inner box here
  } cases[] = {
      {96, true, "13,23,127,87", "13,23,114,64", "2,2,100,50"},
      {192, true, "13,23,127,87", "13,23,114,64", "2,2,100,50"},
      // CSS px are device pixels: the rectangle still converts, the accessors do not
      {96, false, "13,23,127,87", "13,23,114,64", "2,2,100,50"},
      {192, false, "6.5,11.5,63.5,43.5", "13,23,114,64", "2,2,100,50"},
  };
  for (const auto& c : cases) {
    laid_out_page lp(c.dpi, c.dip_mode);
    EXPECT_EQ(lp.rect("a.getBoundingClientRect()"), c.bounding) << c.dpi << " " << c.dip_mode;
    EXPECT_EQ(lp.p.eval("[a.offsetLeft, a.offsetTop, a.offsetWidth, a.offsetHeight].join()"), c.offsets)
        << c.dpi << " " << c.dip_mode;
    EXPECT_EQ(lp.p.eval("[a.clientLeft, a.clientTop, a.clientWidth, a.clientHeight].join()"), c.client)
        << c.dpi << " " << c.dip_mode;
    EXPECT_EQ(lp.p.eval("inner.offsetParent === a && a.offsetParent === document"), "true");
    EXPECT_EQ(lp.p.eval("a.getBoundingClientRect() !== a.getBoundingClientRect()"), "true");
  }
}

TEST(ElementGeometry, BoxPartsRelativeTo) {
  const struct {
    const char* call;
    const char* at96;
    const char* at192;
  } cases[] = {
      {"a.box()", "0,0,100,50", "0,0,100,50"},
      {"a.box(undefined)", "0,0,100,50", "0,0,100,50"},
      {"a.box('inner', 'nope')", "0,0,100,50", "0,0,100,50"},
      {"a.box('inner', a)", "0,0,100,50", "0,0,100,50"},
      {"a.box('nope')", "0,0,0,0", "0,0,0,0"},
      {"a.box('padding')", "-5,-5,105,55", "-5,-5,105,55"},
      {"a.box('border')", "-7,-7,107,57", "-7,-7,107,57"},
      {"a.box('margin')", "-10,-10,110,60", "-10,-10,110,60"},
      // a box whose overflow clips draws its content in its client box
      {"document.$('#cl').box('clip')", "0,0,30,20", "0,0,30,20"},
      {"a.box('inner', 'window')", "20,30,120,80", "20,30,120,80"},
      {"a.box('border', 'document')", "13,23,127,87", "13,23,127,87"},
      {"a.box('border', 'this')", "-7,-7,107,57", "-7,-7,107,57"},
      // the screen answers device pixels unless asked otherwise
      {"a.box('border', 'screen')", "13,23,127,87", "26,46,254,174"},
      {"a.box('border', 'screen', false)", "13,23,127,87", "13,23,127,87"},
      {"a.box('border', 'window', true)", "13,23,127,87", "26,46,254,174"},
      // into the local space of another element
      {"inner.box('inner', a)", "0,0,100,10", "0,0,100,10"},
      {"a.box('inner', inner)", "0,0,100,50", "0,0,100,50"},
  };
  for (int dpi : {96, 192}) {
    laid_out_page lp(dpi, true);
    for (const auto& c : cases) EXPECT_EQ(lp.rect(c.call), dpi == 96 ? c.at96 : c.at192) << dpi << " " << c.call;
  }
}

}  // namespace

namespace {

TEST(StateGeometry, BoxFormsAndEdges) {
  const struct {
    const char* call;
    const char* at96;
    const char* at192;
  } cases[] = {
      {"a.state.box('xywh', 'border', 'window')", "13,23,114,64", "26,46,228,128"},
      {"a.state.box('xywh', 'border', 'window', false)", "13,23,114,64", "13,23,114,64"},
      {"a.state.box('', 'border')", "-7,-7,107,57", "-7,-7,107,57"},
      {"a.state.box('dimension', 'inner')", "100,50", "100,50"},
      {"a.state.box('width', 'margin')", "120", "120"},
      {"a.state.box('left', 'margin', 'border')", "3", "3"},
      {"a.state.box('top', 'border', 'padding')", "2", "2"},
      {"a.state.box('', 'margin', 'border')", "3,3,3,3", "3,3,3,3"},
      {"a.state.box('', 'margin', 'border', true)", "3,3,3,3", "6,6,6,6"},
      {"a.state.box('xywh', 'selection')", "0,0,0,0", "0,0,0,0"},
      {"a.state.box('position', 'inner', 'scroll')", "0,0", "0,0"},
      {"a.state.box('Rect', 'inner') instanceof Graphics.Rect", "true", "true"},
      {"a.state.box('intrinsics').every(Number.isInteger)", "true", "true"},
      {"a.state.dipsIn(192, 'vertical')", "192", "96"},
      {"a.state.pixelsIn('') + ' ' + a.state.pixelsIn('10px') + ' ' + a.state.pixelsIn('50%', 'horizontal')",
       "undefined 10 50", "undefined 10 50"},
      {"a.state.mapLocalToWindow(0, 0).join()", "20,30", "20,30"},
      {"a.state.mapWindowToLocal(20, 30).join()", "0,0", "0,0"},
      // through a transform: the inner box of the scaled box's child
      {"document.$('#sk').state.mapLocalToWindow(10, 0).join()", "220,200", "220,200"},
      {"document.$('#sk').state.mapWindowToLocal(220, 200).join()", "10,0", "10,0"},
  };
  for (int dpi : {96, 192}) {
    script_page p(
        "<html><body style='margin: 0'><div id=a style='position: absolute; left: 10px; top: 20px;"
        " width: 100px; height: 50px; padding: 5px; border: 2px solid black; margin: 3px'></div>"
        "<div id=t style='position: absolute; left: 200px; top: 200px; width: 100px; height: 100px;"
        " transform: scale(2); transform-origin: 0 0'><div id=sk style='height: 10px'></div></div>"
        "</body></html>");
    p.v->set_app(xgl::app_instance());
    p.v->dpi_scaled = 1;
    p.v->set_ppi(gool::geom::size_t<int>(dpi, dpi));
    std::unique_ptr<test::xgl_surface> surface;
    test::paint_view(p.v, surface, 800, 600);
    p.bind("a=#a");
    for (const auto& c : cases) {
      const std::string code = "(() => { const b = " + std::string(c.call) +
                               ";"
                               " const r = (v) => typeof v === 'number' ? Math.round(v * 1000) / 1000 : v;"
                               " return Array.isArray(b) ? b.map(r).join() : String(r(b)) })()";
      EXPECT_EQ(p.eval(code), dpi == 96 ? c.at96 : c.at192) << dpi << " " << c.call;
    }
  }
}

// Measuring at another width leaves the element laid out at its own.
TEST(StateGeometry, ContentHeightKeepsTheWidth) {
  script_page p(
      "<html><body style='margin: 0'><div id=w style='width: 200px'>"
      "word word word word word word word word word word word word</div></body></html>");
  p.v->set_app(xgl::app_instance());
  std::unique_ptr<test::xgl_surface> surface;
  test::paint_view(p.v, surface, 800, 600);
  p.bind("w=#w");
  const std::string wide = p.eval("w.state.contentHeight()");
  const std::string height = p.eval("w.state.box('height')");
  EXPECT_EQ(p.eval("w.state.contentHeight(NaN)"), wide);  // no width: the current one
  const std::string narrow = p.eval("w.state.contentHeight(50)");
  EXPECT_GT(std::stod(narrow), std::stod(wide));
  EXPECT_EQ(p.eval("w.state.box('width')"), "200");
  EXPECT_EQ(p.eval("w.state.box('height')"), height);
  // a width beyond every integer saturates rather than overflowing
  EXPECT_EQ(p.eval("typeof w.state.contentHeight(1e300)"), "number");
  EXPECT_EQ(p.eval("w.state.box('width')"), "200");
  EXPECT_EQ(p.eval("var cw = w.state.contentWidths(); cw[0] < cw[1]"), "true");
}

}  // namespace

namespace {

// A 100 x 100 scroller over 1000 px of content, a line of text with a span,
// laid out at the resolution.
struct scroll_page {
  explicit scroll_page(int dpi)
      : p("<html><body style='margin: 0'><div id=sc style='overflow: auto; width: 100px; height: 100px'>"
          "<div id=tall style='height: 1000px; width: 400px'></div></div>"
          "<p id=line style='margin: 0; font-size: 20px'>aaaa <span id=w>word</span></p></body></html>") {
    p.v->set_app(xgl::app_instance());
    p.v->dpi_scaled = 1;
    p.v->set_ppi(gool::geom::size_t<int>(dpi, dpi));
    test::paint_view(p.v, surface, 800, 600);
    p.bind("sc=#sc line=#line");
  }
  script_page p;
  std::unique_ptr<test::xgl_surface> surface;
};

TEST(ElementScrolling, PositionsRequestsAndExtents) {
  scroll_page s(192);
  html::element* sc = s.p.find("#sc");
  EXPECT_EQ(s.p.eval("sc.scrollTop = 10; sc.scrollTop"), "10");
  EXPECT_EQ(sc->scroll_pos().y, 20);  // device pixels at 192 dpi
  EXPECT_EQ(s.p.eval("sc.scrollLeft = 5; [sc.scrollLeft, sc.scrollTop].join()"), "5,10");
  EXPECT_EQ(s.p.eval("sc.scrollPosition = [0, 0]; sc.scrollPosition.y"), "0");
  EXPECT_EQ(s.p.eval("sc.scrollHeight >= 1000 && sc.scrollWidth >= 400"), "true");
  // an instant reachable request is carried out at once
  EXPECT_EQ(s.p.eval("sc.scrollTo(0, 50)"), "false");
  EXPECT_EQ(s.p.eval("sc.scrollTop"), "50");
  EXPECT_EQ(s.p.eval("sc.scrollTo({top: 70})"), "false");
  EXPECT_EQ(s.p.eval("[sc.scrollLeft, sc.scrollTop].join()"), "0,70");
  EXPECT_EQ(s.p.eval("sc.scrollBy(0, 10) + ' ' + sc.scrollTop"), "false 80");
  // past the range: held at its end
  EXPECT_EQ(s.p.eval("sc.scrollTo(0, 100000)"), "true");
  EXPECT_EQ(s.p.eval("try { sc.scrollTo({top: {}}) } catch (e) { e.message }"), "number expected");
  EXPECT_EQ(s.p.eval("try { sc.scrollTo('x') } catch (e) { e.message }"), "number expected");
  // huge or NaN DIPs saturate rather than overflow
  EXPECT_EQ(s.p.eval("sc.scrollTop = NaN; sc.scrollTop = 1e300; typeof sc.scrollTop"), "number");
  EXPECT_EQ(s.p.eval("sc.scrollIntoView(true) && sc.scrollIntoView({block: 'start'})"), "true");
}

TEST(ElementScrolling, SmoothRequestsHaveNotArrivedYet) {
  scroll_page s(96);
  s.p.v->attach_window();
  EXPECT_EQ(s.p.eval("sc.scrollTo({top: 300, behavior: 'smooth'})"), "true");
}

TEST(ElementHits, ElementAndRangeFromPoint) {
  for (int dpi : {96, 192}) {
    scroll_page s(dpi);
    // the span sits after "aaaa " on the line
    EXPECT_EQ(s.p.eval("(() => { const r = document.$('#w').box('inner', line);"
                       " const e = line.elementFromPoint(r.left + 2, r.top + 2); return e && e.id })()"),
              "w")
        << dpi;
    EXPECT_EQ(s.p.eval("(() => { const r = document.$('#w').box('inner', line);"
                       " const g = line.rangeFromPoint(r.left + 2, r.top + 5); return g && g.collapsed + ' '"
                       " + g.startContainer.data })()"),
              "true word")
        << dpi;
    EXPECT_EQ(s.p.eval("line.elementFromPoint(-50, -50)"), "null") << dpi;
  }
}

// A script that changes a scroller's content reads the new extent at
// once, before any update runs: the least size the change left unknown is
// measured again at the scroller's size.
TEST(ElementScrolling, ExtentsFollowContentChangedByTheScript) {
  const page_case cases[] = {
      {"sc.innerHTML = \"<div style='height: 1500px; width: 50px'></div>\"; sc.scrollHeight", "1500"},
      {"sc.innerHTML = \"<div style='height: 40px; width: 50px'></div>\"; sc.scrollHeight", "100"},
      {"sc.innerHTML = \"<div style='height: 300px; width: 640px'></div>\"; [sc.scrollWidth, sc.scrollHeight].join()",
       "640,300"},
  };
  for (const page_case& c : cases) {
    scroll_page s(96);
    EXPECT_EQ(s.p.eval(c.src), c.expected) << c.src;
  }
}

// An element the script has just added, that no layout has reached yet,
// answers its extents in the box its parent's pass will give it (and
// keeps that box until the pass comes).
TEST(ElementScrolling, ExtentsOfAnElementNoLayoutReachedYet) {
  const page_case cases[] = {
      {"(() => { const d = document.createElement('div'); d.style.overflow = 'hidden'; d.style.height = '20px';"
       " d.style.width = '30px'; d.innerHTML = \"<div style='height: 333px'></div>\"; document.body.append(d);"
       " return [d.scrollHeight, d.clientWidth].join() })()",
       "333,30"},
      {"(() => { const d = document.createElement('div'); d.style.overflow = 'auto'; d.style.width = '50px';"
       " d.style.height = '20px'; d.innerHTML = \"<div style='height: 40px; width: 120px'></div>\";"
       " document.body.append(d); return [d.scrollWidth, d.scrollHeight, d.clientHeight].join() })()",
       "120,40,20"},
  };
  for (const page_case& c : cases) {
    scroll_page s(96);
    EXPECT_EQ(s.p.eval(c.src), c.expected) << c.src;
  }
}

}  // namespace

namespace {

// Geometry read right after an edit made after the first layout is the
// geometry of the edited page, whichever reader reads it and whichever
// edit made it; so is the place of a box after the list, whose own layout
// stood.
// A list of rows 16 px high holds one row and gets ten more: Chromium
// answers 176 for the list.
TEST(ElementGeometry, AReadAfterAnEditSeesTheEdit) {
  const char* const edits[] = {
      "for (let i = 0; i < 10; ++i) list.append(<div class=\"row\">{'row ' + i}</div>)",
      "for (let i = 0; i < 10; ++i) { const r = document.createElement('div'); r.className = 'row'; "
      "list.appendChild(r) }",
      "list.innerHTML += '<div class=row>r</div>'.repeat(10)",
      "list.insertAdjacentHTML('beforeend', '<div class=row>r</div>'.repeat(10))",
  };
  const char* const readers[] = {
      "list.offsetHeight",
      "list.clientHeight",
      "Math.round(list.getBoundingClientRect().height)",
      "list.state.box('height', 'border')",
      "after.offsetTop",
  };
  for (const char* edit : edits) {
    for (const char* reader : readers) {
      dravin_test::queued_page<400, 300> pg(
          "<html><head><style>body { margin: 0; font: 13px 'DejaVu Sans' } .row { height: 16px }</style></head>"
          "<body><div id=list><div class=row>first</div></div><div id=after>after</div></body></html>");
      pg.eval("globalThis.list = document.$('#list'); globalThis.after = document.$('#after')");
      EXPECT_EQ(pg.eval(reader), "16") << reader;
      pg.eval(edit);
      EXPECT_EQ(pg.eval(reader), "176") << edit << " / " << reader;
      pg.paint();
      EXPECT_EQ(pg.eval(reader), "176") << edit << " / " << reader << " after the paint";
    }
  }
}

// Rows just built by markup scroll into sight at once: the scroller's
// position moves before the call returns, and the row lies inside the
// scroller's box, as it does when the call comes later.
TEST(ElementGeometry, ScrollIntoViewOfRowsJustBuilt) {
  for (const bool later : {false, true}) {
    dravin_test::queued_page<400, 300> pg(
        "<html><head><style>body { margin: 0; font: 13px 'DejaVu Sans' } #sc { height: 200px; overflow: auto }"
        " #sc > div { height: 16px }</style></head><body><div id=sc></div></body></html>");
    pg.eval("globalThis.sc = document.$('#sc'); sc.innerHTML = '<div>row</div>'.repeat(300)");
    if (later) pg.paint();
    pg.eval("sc.children[250].scrollIntoView()");
    const std::string where = later ? "after a paint" : "at once";
    const int top = std::stoi(pg.eval("sc.scrollTop"));
    // the row's bottom at the scroller's bottom: 251 rows less 200 px
    EXPECT_EQ(top, 251 * 16 - 200) << where;
    pg.paint();
    EXPECT_EQ(pg.eval("sc.scrollTop"), std::to_string(top)) << where;
    const std::string inside =
        "(() => { const r = sc.children[250].getBoundingClientRect(), s = sc.getBoundingClientRect();"
        " return r.top >= s.top && r.bottom <= s.bottom })()";
    EXPECT_EQ(pg.eval(inside), "true") << where;
  }
}

}  // namespace
