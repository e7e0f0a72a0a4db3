// The style object of element objects and getComputedStyle, on fixture
// elements of the headless view.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_style_record.h"
#include "engine/xdomjs/xasset.h"
#include "tests/support/script_page.h"

namespace {

using dravin_test::page_case;
using dravin_test::run_page_cases;
using dravin_test::script_page;

const char* const page_markup = R"(<html><head><style>
#s { width: 50px } #imp { width: 40px !important }
</style></head><body>
<div id="a"></div><div id="s" style="height: 7px"></div><div id="imp"></div>
</body></html>)";

const char* const bindings = "a=#a s=#s imp=#imp";

TEST(Style, AccessByName) {
  const page_case cases[] = {
      {"a.style.backgroundColor = 'red'; (a.style.backgroundColor !== undefined) + ' ' + "
       "(String(a.style.backgroundColor) === String(a.style['background-color']))",
       "true true"},
      // a capital first letter folds to a leading dash: no property
      {"a.style.BackgroundColor", "undefined"},
      {"a.style.getPropertyValue('backgroundColor') + '|'", "|"},
      {"('color' in a.style) + ' ' + ('nothing' in a.style) + ' ' + Object.keys(a.style).length", "true false 0"},
      {"a.style.width = '12px'; a.style.getPropertyValue('width') + ' ' + a.style.cssText", "12px width: 12px;"},
      {"a.style.color = 'red'; a.style.cssText.startsWith('color: ')", "true"},
      {"a.style.color = 'red'; a.style.color = ''; a.style.cssText + '|'", "|"},
      {"typeof a.style.getPropertyValue", "function"},
      // two objects over one run-time style
      {"const x = a.style, y = a.style; x.width = '3px'; (x !== y) + ' ' + y.getPropertyValue('width')", "true 3px"},
  };
  run_page_cases(page_markup, bindings, cases);
}

TEST(Style, WritingMembers) {
  const page_case cases[] = {
      {"a.style.setProperty('nothing', '1px') + ' ' + a.style.cssText + '|'", "false |"},
      // a value that does not parse changes nothing and still answers true
      {"a.style.setProperty('width', '(') + ' ' + a.style.cssText + '|'", "true |"},
      {"a.style.setProperty('width', '4px'); a.style.setProperty('width', ''); a.style.cssText + '|'", "|"},
      {"a.style.set({fontSize: '20px', bogus: 1}) + ' ' + a.style.cssText", "true font-size: 20px;"},
      {"a.style.set(5) + ' ' + a.style.cssText + '|'", "true |"},
      // `set` takes any element part as its receiver
      {"Element.Style.prototype.set.call(a.classList, {width: '6px'}); a.style.cssText", "width: 6px;"},
      {"try { Element.Style.prototype.set.call({}, {}) } catch (e) { e.message }", "Element expected"},
      // the removed value is the resolved one; the sheet's stays in force
      {"s.style.removeProperty('width') + ' ' + s.style.getPropertyValue('width')", "50px 50px"},
      {"a.style.removeProperty('nothing') + '|' + a.style.removeProperty('width') + '|'", "||"},
      {"a.style.width = '2px'; a.style.removeProperties() + ' ' + a.style.cssText + '|' + "
       "a.style.getPropertyValue('width') + '|'",
       "true ||"},
      {"a.style.removeProperties()", "true"},
      // the first write moves the "style" attribute into the run-time style
      {"s.style.setProperty('width', '9px'); s.hasAttribute('style') + ' ' + s.style.cssText",
       "false height: 7px;width: 9px;"},
  };
  run_page_cases(page_markup, bindings, cases);
}

TEST(Style, CssTextRestylesTheElement) {
  const page_case cases[] = {
      // the element was styled before: the new text must show at once
      {"a.style.getPropertyValue('font-size'); a.style.cssText = 'font-size: 33px'; "
       "a.style.getPropertyValue('font-size') + ' ' + a.style.cssText",
       "33px font-size: 33px;"},
      {"a.style.cssText = 'width: 8px'; a.style.cssText = ''; a.style.getPropertyValue('width') + '|' + "
       "a.style.cssText + '|'",
       "||"},
      // a pending "style" attribute never comes back over the new text
      {"s.style.cssText = 'width: 5px'; s.style.setProperty('color', 'red'); "
       "s.style.getPropertyValue('height') + '|' + s.hasAttribute('style') + '|' + s.style.getPropertyValue('width')",
       "|false|5px"},
  };
  run_page_cases(page_markup, bindings, cases);
}

TEST(Style, ImportantDeclarations) {
  const page_case cases[] = {
      // an important run-time declaration beats the sheet's important one
      {"imp.style.setProperty('width', '12px', true) + ' ' + imp.style.getPropertyValue('width')", "true 12px"},
      {"imp.style.setProperty('width', '12px') + ' ' + imp.style.getPropertyValue('width')", "true 40px"},
      // an ordinary declaration replaces an important one; "" removes it
      {"a.style.setProperty('width', '7px', true); a.style.setProperty('width', '8px'); "
       "a.style.getPropertyValue('width') + ' ' + a.style.cssText",
       "8px width: 8px;"},
      {"a.style.setProperty('width', '7px', true); a.style.setProperty('width', '', true); "
       "a.style.getPropertyValue('width') + '|'",
       "|"},
  };
  run_page_cases(page_markup, bindings, cases);
}

// A property read by name is the element's resolved value, whatever set
// it, in the getter's encodings: a sheet's and the attribute's lengths, a
// keyword, an integer; a shorthand has no read form.
TEST(Style, ReadByNameIsTheResolvedValue) {
  const page_case cases[] = {
      {"String(s.style.width) + ' ' + String(s.style.height)", "50px 7px"},
      {"String(a.style.display) + ' ' + typeof a.style.display", "block string"},
      {"a.style.zIndex = '3'; a.style.zIndex + ' ' + typeof a.style.zIndex", "3 number"},
      {"a.style.margin = '4px'; String(a.style.marginTop) + ' ' + a.style.margin", "4px undefined"},
      // a Style without an element reads nothing
      {"const st = new Element.Style(); st.width + ' ' + st.display", "undefined undefined"},
  };
  run_page_cases(page_markup, bindings, cases);
}

// The "cursor" property is stored and read back; setCursor without a
// bitmap takes the run-time cursor away again.
TEST(Style, CursorProperty) {
  const page_case cases[] = {
      {"a.style.cursor = 'pointer'; String(a.style.cursor)", "pointer"},
      {"a.style.cursor = 'ns-resize'; String(a.style.cursor)", "n-resize"},
      {"a.style.cursor = 'pointer'; a.style.setCursor() + ' ' + a.style.cursor", "true undefined"},
  };
  run_page_cases(page_markup, bindings, cases);
}

TEST(Style, TypedReadersAndVariables) {
  const page_case cases[] = {
      {"a.style.color = 'red'; typeof a.style.colorOf('color') + ' ' + a.style.colorOf('width') + ' ' + "
       "a.style.colorOf('nothing')",
       "object undefined undefined"},
      {"a.style.width = '10px'; a.style.pixelsOf('width') + ' ' + a.style.pixelsOf('color')", "10 undefined"},
      {"a.style.imageOf('background-image') + ' ' + a.style.imageOf('width') + ' ' + a.style.imageOf('nothing')",
       "null null null"},
      // no bitmap: the run-time cursor goes, and the answer is true
      {"a.style.setCursor() + ' ' + a.style.setCursor({}, 1, 2) + ' ' + a.style.cssText + '|'", "true true |"},
      {"try { a.style.setCursor(null, Symbol()) } catch (e) { e.message }", "int expected"},
      {"a.style.variable('k', '12px'); String(a.style.variable('k'))", "12px"},
      {"a.style.variable('k', 'not a value ('); a.style.variable('k')", "not a value ("},
      {"a.style.variable('none')", "undefined"},
      {"a.style.variables({p: '3px', q: 'x y z'}) + ' ' + Object.getPrototypeOf(a.style.variables()) + ' ' + "
       "Object.keys(a.style.variables()).filter(k => k.length === 1).sort().join()",
       "undefined null p,q"},
  };
  run_page_cases(page_markup, bindings, cases);
}

TEST(Style, ObjectsWithoutElement) {
  const page_case cases[] = {
      {"const st = new Element.Style(); let m; try { st.getPropertyValue('color') } catch (e) { m = e.message } "
       "m + ' ' + st.color",
       "Element was deleted undefined"},
      {"try { Element.Style.prototype.setProperty.call(a, 'color', 'red') } catch (e) { e.message }",
       "Element was deleted"},
      {"Object.prototype.toString.call(a.style)", "[object Element.Style]"},
  };
  run_page_cases(page_markup, bindings, cases);
}

// A list filtered by hiding rows from script, as a filter field does on
// each key: what the rows keep must not grow with the writes or with the
// rows. Rows hidden alike share one computed record and one set of
// declarations; a row shown again by removing its one declaration keeps
// none, and the records the rows let go are freed.
struct kept_counts {
  int records = 0;        // computed records alive beyond the page's own
  int maps = 0;           // rows holding run-time declarations
  int distinct_maps = 0;  // distinct declaration sets among them
};

kept_counts filter_rows(int rows, int rounds) {
  std::string markup = "<html><body><div id=list>";
  for (int k = 0; k < rows; ++k) markup += "<div class=r>row " + std::to_string(k) + "</div>";
  markup += "</div></body></html>";
  script_page p(markup);
  // every row resolved once before the filter, as a shown page has them
  EXPECT_EQ(p.eval("var rows = Array.from(document.querySelectorAll('.r')); "
                   "rows.filter(r => getComputedStyle(r).display === 'block').length"),
            std::to_string(rows));
  const int32_t before = html::style::live_count();
  // Each round hides the rows whose number holds the round's digit, then
  // shows them all but the odd ones, each pass read back resolved.
  const std::string round =
      "function pass(show) { let shown = 0; rows.forEach((r, i) => { r.style.display = show(i) ? '' : 'none'; "
      "  if (getComputedStyle(r).display !== 'none') shown++; }); return shown; } "
      "var out = []; for (let n = 0; n < " +
      std::to_string(rounds) +
      "; n++) { out.push(pass(i => String(i).indexOf(String(n % 10)) < 0)); out.push(pass(i => i % 2 === 0)); } "
      "out[out.length - 1]";
  EXPECT_EQ(p.eval(round), std::to_string((rows + 1) / 2));
  p.v->pump();
  kept_counts out;
  std::set<const void*> maps;
  for (int k = 0; k < rows; ++k) {
    html::element* e = p.find(("#list > :nth-child(" + std::to_string(k + 1) + ")").c_str());
    if (!e) continue;
    if (e->runtime_style()) {
      ++out.maps;
      maps.insert(e->runtime_style());
    }
  }
  out.distinct_maps = int(maps.size());
  out.records = html::style::live_count() - before;
  return out;
}

TEST(Style, HidingRowsKeepsNothingPerRow) {
  for (const int rows : {40, 160}) {
    const kept_counts k = filter_rows(rows, 12);
    SCOPED_TRACE("rows " + std::to_string(rows));
    // the hidden half shares one record and one declaration set; the
    // shown half holds none
    EXPECT_LE(k.records, 2);
    EXPECT_EQ(k.maps, rows / 2);
    EXPECT_EQ(k.distinct_maps, 1);
  }
}

const char* const box_markup = R"(<html><body style="margin: 0">
<div id="box" style="width: 100px; height: 40px; padding: 5px; margin: 3px 4px; border: 2px solid black"></div>
<p id="p"></p>
</body></html>)";

// Lays the document out in the page's view at 800 pixels.
void lay_out(script_page& p) {
  p.d->ensure_subtree_styles(p.v);
  p.d->set_height(p.v, p.d->set_width(p.v, 800));
}

// The box values are layout's record read at the view's resolution: the
// record is set by hand, so the test holds whatever layout computes today.
TEST(ComputedStyle, BoxValuesReadTheLayoutRecord) {
  struct {
    int ppi;
    const char* expected;
  } cases[] = {
      // the content box without the inner frame; the larger padding record
      {96, "150px 53px 3px 4px 7px 5px 90px 3px 16px"},
      // twice the resolution: the same element measures half as many DIPs
      {192, "75px 26.5px 1.5px 2px 3.5px 2.5px 45px 1.5px 8px"},
  };
  for (const auto& tc : cases) {
    script_page p(box_markup);
    p.bind("box=#box");
    lay_out(p);
    // the resolution before the record: a change of it drops what layout
    // keeps of the boxes' sizes
    p.v->set_ppi(gool::geom::size_t<int>(tc.ppi, tc.ppi));
    html::element* box = p.find("#box");
    ASSERT_TRUE(box && box->ldata);
    html::layout_data& ld = *box->ldata;
    ld.pos = gool::geom::point_t<int>(10, 20);
    ld.dim = gool::geom::size_t<int>(150, 60);
    ld.outer_border = {2, 2, 2, 2};
    ld.outer_padding = {5, 5, 5, 5};
    ld.inner_border = {0, 0, 0, 0};
    ld.inner_padding = {0, 7, 0, 0};
    ld.margin = {4, 3, 4, 3};
    ld.dim_min.x = 90;
    html::element* body = box->layout_parent();
    ASSERT_TRUE(body && body->ldata);
    body->ldata->inner_border = {0, 0, 0, 0};
    body->ldata->inner_padding = {0, 0, 0, 0};
    EXPECT_EQ(p.eval("const cs = getComputedStyle(box); [cs.width, cs.height, cs.marginTop, cs['margin-left'], "
                     "cs.getPropertyValue('padding-top'), cs.paddingLeft, cs.minWidth, cs.left, cs.top].join(' ')"),
              tc.expected)
        << tc.ppi;
  }
}

// Laid out by block layout, no record written by hand: the fixture's own numbers.
TEST(ComputedStyle, MeasuredBoxOfFixedSizeFixture) {
  script_page p(box_markup);
  p.bind("box=#box");
  lay_out(p);
  EXPECT_EQ(p.eval("const c2 = getComputedStyle(box); [c2.width, c2.height, c2.marginLeft, c2.paddingTop, "
                   "c2.borderTopWidth].join(' ')"),
            "100px 40px 4px 5px 2px");
}

// The four offsets measure against the element's position container: the
// nearest positioned ancestor for static and absolute elements alike (not
// the layout parent); for a fixed element that layout did not register,
// the view's document. Each from the border box to the container's content
// box.
TEST(ComputedStyle, OffsetsFromThePositionContainer) {
  const char* const markup = R"(<html><body style="margin: 0">
<div id="rel" style="position: relative; margin: 10px; padding: 6px; border: 1px solid black; width: 300px; height: 200px">
<div id="inner" style="margin: 5px; height: 20px"><div id="deep" style="height: 10px; margin-left: 7px"></div></div>
<div id="abs" style="position: absolute; width: 50px; height: 10px; border: 2px solid black"></div>
<div id="fx" style="position: fixed; width: 50px; height: 10px"></div>
</div></body></html>)";
  const struct {
    const char* src;
    bool forget_container;  // as if layout had not registered one
    const char* expected;
  } cases[] = {
      // 5 + 7 from the container's content box; 300 - 12 - 283; 200 - 5 - 10
      {"const c = getComputedStyle(deep); [c.left, c.top, c.right, c.bottom].join(' ')", false, "12px 5px 5px 185px"},
      // placed where it would have started: below #inner's bottom margin
      {"const c = getComputedStyle(abs); [c.left, c.top].join(' ')", false, "0px 30px"},
      {"const c = getComputedStyle(fx); [c.left, c.top].join(' ')", true, "17px 47px"},
      {"const c = getComputedStyle(deep); [c.left, c.top].join(' ')", true, "12px 5px"},
  };
  for (const auto& tc : cases) {
    script_page p(markup);
    p.bind("deep=#deep abs=#abs fx=#fx");
    lay_out(p);
    if (tc.forget_container)
      for (const char* id : {"#deep", "#fx"}) p.find(id)->positioned_parent = nullptr;
    EXPECT_EQ(p.eval(tc.src), tc.expected) << tc.src;
  }
  // no view, no container
  script_page p(markup);
  EXPECT_EQ(p.find("#deep")->get_position_container(nullptr), nullptr);
  EXPECT_EQ(p.find("#deep")->get_position_container(p.v), p.find("#rel"));
  EXPECT_EQ(p.find("#deep")->positioned_parent.ptr(), nullptr) << "a static element is registered nowhere";
  EXPECT_EQ(p.find("#abs")->get_position_container(p.v), p.find("#rel"));
  EXPECT_EQ(p.find("#abs")->positioned_parent.ptr(), p.find("#rel")) << "a positioned one is registered";
}

TEST(ComputedStyle, Lookups) {
  const page_case cases[] = {
      {"getComputedStyle() + ' ' + getComputedStyle(null)", "undefined undefined"},
      // a record without the pseudo-element: every value undefined
      {"const b = getComputedStyle(box, 'before'); b.width + ' ' + b.color + '|' + b.getPropertyValue('color') + '|'",
       "undefined undefined||"},
      // any other text, or none, selects the element itself
      {"String(getComputedStyle(box, 'other').borderTopWidth) + ' ' + String(getComputedStyle(box, '').borderTopWidth)",
       "2px 2px"},
      {"getComputedStyle(box).getPropertyValue('margin_top') + '|' + getComputedStyle(box).margin_top", "|undefined"},
      {"getComputedStyle(box).getPropertyValue('nothing') + '|'", "|"},
      {"String(getComputedStyle(box)['border-top-width'])", "2px"},
      // values are read at every access, never kept
      {"const cs = getComputedStyle(box); box.style.borderTopWidth = '6px'; String(cs.borderTopWidth)", "6px"},
      {"try { getComputedStyle({}) } catch (e) { e.message }", "Element expected"},
  };
  run_page_cases(box_markup, "box=#box", cases);
}

// Styles that follow the places of a list's children, read by a script
// before and after it takes children out or moves them away: width counts
// from the end (last 2, second to last 3), height follows the marked child
// ("+" 4, "~" 5). Each case reads the styles first, so a style the edit
// fails to restyle shows as the signature of the child's old place.
TEST(ComputedStyle, PlacedStylesFollowRemovalsAndMoves) {
  const char* const markup = R"(<html><head><style>
li { width: 1px; height: 1px } li:last-child { width: 2px } li:nth-last-child(2) { width: 3px }
li.m ~ li { height: 5px } li.m + li { height: 4px }
</style></head><body><ul id=u><li id=a></li><li id=b class=m></li><li id=c></li><li id=d></li></ul>
<div id=o></div></body></html>)";
  const std::string sig =
      "function sig() { const out = []; for (let e = u.firstElementChild; e; e = e.nextElementSibling)"
      " out.push(e.id + parseInt(e.style.width) + parseInt(e.style.height)); return out.join(' ') } sig(); ";
  struct row {
    const char* edit;
    const char* expected;
  } rows[] = {
      {"", "a11 b11 c34 d25"},
      {"u.removeChild(d)", "a11 b31 c24"},
      {"u.removeChild(a)", "b11 c34 d25"},
      {"u.removeChild(b)", "a11 c31 d21"},
      {"u.removeChild(b); u.removeChild(c)", "a31 d21"},
      {"while (u.firstElementChild !== d) u.removeChild(u.firstElementChild)", "d21"},
      {"while (u.lastElementChild) u.removeChild(u.lastElementChild); u.appendChild(b); u.appendChild(d)", "b31 d24"},
      {"o.appendChild(b)", "a11 c31 d21"},
      {"o.insertBefore(d, null)", "a11 b31 c24"},
      {"o.replaceChildren(c)", "a11 b31 d24"},
      {"u.replaceChildren(a, b)", "a31 b21"},
  };
  for (const row& r : rows) {
    script_page p(markup);
    p.bind("u=#u o=#o a=#a b=#b c=#c d=#d");
    EXPECT_EQ(p.eval(sig + r.edit + "; sig()"), r.expected) << r.edit;
  }
}

// The object is an Asset: everything it answers comes from its passport.
// An asset whose passport names no class (the popup window's has none):
// scripts see a plain Asset, never a name read from atom 0.
struct nameless_asset : dravin::om::asset<nameless_asset> {
  const dravin::om::passport* asset_get_passport() override {
    static dravin::om::passport pp{};
    return &pp;
  }
};

TEST(AssetObjects, NamelessPassport) {
  script_page p("<html><body></body></html>");
  JSContext* c = p.ctx();
  dvjs::hvalue global(JS_GetGlobalObject(c));
  JS_SetPropertyStr(c, global, "thing", dvjs::asset_to_js(c, new nameless_asset));
  EXPECT_EQ(p.eval("Asset.typeOf(thing) + ' ' + Asset.instanceOf(thing, '') + ' ' + String(thing)"),
            "Asset false [asset]");
}

TEST(ComputedStyle, AssetObject) {
  const page_case cases[] = {
      // the passport names its class: the runtime's atoms reach the asset
      {"const cs = getComputedStyle(box); Asset.typeOf(cs) + ' ' + Asset.instanceOf(cs, 'computed_style') + ' ' + "
       "(cs instanceof Asset) + ' ' + String(cs)",
       "computed_style true true [asset computed_style]"},
      // the method is bound to the asset, not to `this`
      {"const f = getComputedStyle(box).getPropertyValue; f('border-top-width') + ' ' + f.length", "2px 1"},
      // item names play no part in membership; the method does
      {"const cs = getComputedStyle(box); ('getPropertyValue' in cs) + ' ' + ('marginTop' in cs)", "true false"},
      // integer keys are never property names
      {"String(getComputedStyle(box)[0])", "undefined"},
      // read-only: a write is refused, the value stays
      {"const cs = getComputedStyle(box); let m; try { cs.borderTopWidth = '9px' } catch (e) { m = e.message } "
       "m + ' ' + String(cs.borderTopWidth)",
       "object is not extensible 2px"},
  };
  run_page_cases(box_markup, "box=#box", cases);
}

}  // namespace
