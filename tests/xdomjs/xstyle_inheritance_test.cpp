// A change of an inherited property reaches every depth below the element
// it is made on, whichever way a script makes it, after the first layout:
// the style object's members, setProperty and cssText, the "style"
// attribute, a class, an attribute and a state that rules select. The
// oracle is a twin subtree that had the final value from the start: at each
// depth the changed subtree must compute the same value, lay out the same
// box and draw the same pixels.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/queued_page.h"

namespace {

const struct property {
  const char* css;     // the property's name
  const char* member;  // its name on the style object
  const char* value;
} properties[] = {
    {"font-size", "fontSize", "26px"},
    {"color", "color", "#ff0000"},
    {"font-weight", "fontWeight", "bold"},
    {"line-height", "lineHeight", "30px"},
    {"letter-spacing", "letterSpacing", "3px"},
    {"text-transform", "textTransform", "uppercase"},
    {"text-align", "textAlign", "right"},
    {"font-style", "fontStyle", "italic"},
    {"font-family", "fontFamily", "DejaVu Sans Mono"},
    {"word-spacing", "wordSpacing", "8px"},
    {"text-indent", "textIndent", "20px"},
    {"visibility", "visibility", "hidden"},
};

// A statement on `e` (the element changed), `name`, `member` and `value`.
const struct way {
  const char* name;
  const char* statement;
} ways[] = {
    {"style member", "e.style[member] = value"},
    {"setProperty", "e.style.setProperty(name, value)"},
    {"cssText", "e.style.cssText = name + ': ' + value"},
    {"style attribute", "e.setAttribute('style', name + ': ' + value)"},
    {"class", "e.classList.add('final')"},
    {"attribute", "e.setAttribute('data-final', '')"},
    {"state", "e.state.checked = true"},
};

// Two twin subtrees of four depths: #live changes, #twin has the value from
// the start.
std::string page_of(const property& p) {
  const std::string rule = std::string(p.css) + ": " + p.value;
  const std::string tree = "<div id=%0>Zero <div id=%1>One <div id=%2>Two <span id=%3>three</span></div></div></div>";
  std::string live = tree, twin = tree;
  for (int depth = 0; depth < 4; ++depth) {
    const std::string at = "%" + std::to_string(depth);
    live.replace(live.find(at), 2, depth ? "live" + std::to_string(depth) : "live");
    twin.replace(twin.find(at), 2, depth ? "twin" + std::to_string(depth) : "twin");
  }
  twin.insert(twin.find('>'), " style='" + rule + "'");
  return "<html><head><style>body { margin: 0; font: 13px 'DejaVu Sans' } #live, #twin { height: 120px }"
         " .final, [data-final], #live:checked { " +
         rule + " }</style></head><body>" + live + twin + "</body></html>";
}

TEST(StyleInheritance, EveryWayReachesEveryDepth) {
  for (const property& p : properties) {
    for (const way& w : ways) {
      dravin_test::queued_page<400, 240> pg(page_of(p));
      pg.eval(std::string("{ const e = document.$('#live'), name = '") + p.css + "', member = '" + p.member +
              "', value = '" + p.value + "'; " + w.statement + "; }");
      pg.paint();
      // the same pixels over the whole changed subtree
      EXPECT_EQ(pg.differing_pixels(0, 0, 400, 120, 0, 120), 0) << p.css << " by " << w.name;
      for (int depth = 0; depth < 4; ++depth) {
        const std::string where = std::string(p.css) + " by " + w.name + " at depth " + std::to_string(depth);
        const std::string suffix = depth ? std::to_string(depth) : "";
        const std::string live = "document.$('#live" + suffix + "')", twin = "document.$('#twin" + suffix + "')";
        const auto computed = [&](const std::string& e) {
          return pg.eval("getComputedStyle(" + e + ").getPropertyValue('" + p.css + "')");
        };
        EXPECT_EQ(computed(live), computed(twin)) << where;
        const auto box = [&](const std::string& e) {
          return pg.eval("(() => { const r = " + e +
                         ".getBoundingClientRect(); return [r.left, r.top, r.width, "
                         "r.height].map(Math.round).join() })()");
        };
        const std::string lb = box(live), tb = box(twin);
        int lx, ly, lw, lh, tx, ty, tw, th;
        ASSERT_EQ(sscanf(lb.c_str(), "%d,%d,%d,%d", &lx, &ly, &lw, &lh), 4) << lb;
        ASSERT_EQ(sscanf(tb.c_str(), "%d,%d,%d,%d", &tx, &ty, &tw, &th), 4) << tb;
        EXPECT_EQ(lx, tx) << where;
        EXPECT_EQ(ly + 120, ty) << where;
        EXPECT_EQ(lw, tw) << where;
        EXPECT_EQ(lh, th) << where;
      }
    }
  }
}

// A class a start-up script gives the body reaches a label beside a field
// that takes the rest of a row, as it reaches one in a plain block; and so
// does the same class given later.
TEST(StyleInheritance, AClassOnTheBodyReachesALabelInARow) {
  const struct {
    const char* name;
    const char* row;
  } rows[] = {
      {"row", "<div style='flow: horizontal'><label id=%>Name</label><input style='width: 1*'></div>"},
      {"block", "<div><label id=%>Name</label><input></div>"},
  };
  for (const bool at_start : {true, false}) {
    for (const auto& r : rows) {
      std::string live = r.row, twin = r.row;
      live.replace(live.find('%'), 1, "live");
      twin.replace(twin.find('%'), 1, "twin");
      const std::string page =
          std::string(
              "<html><head><style>body { margin: 0; font: 13px 'DejaVu Sans' } .big { font-size: 24px }"
              "</style></head><body>") +
          live + "<div class=big>" + twin + "</div>" +
          (at_start ? "<script type=module>document.body.classList.add('big')</script>" : "") + "</body></html>";
      dravin_test::queued_page<400, 200> pg(page);
      if (!at_start) {
        pg.eval("document.body.classList.add('big')");
        pg.paint();
      }
      const std::string where = std::string(r.name) + (at_start ? " at start-up" : " later");
      EXPECT_EQ(pg.eval("getComputedStyle(document.$('#live')).fontSize"), "24px") << where;
      const auto box = [&](const char* id) {
        return pg.eval(std::string("(() => { const r = document.$('#") + id +
                       "').getBoundingClientRect(); return [r.left, r.width, r.height].map(Math.round).join() })()");
      };
      EXPECT_EQ(box("live"), box("twin")) << where;
      // the label's text is drawn at its new size, as the twin's is
      const int live_top = std::stoi(pg.eval("Math.round(document.$('#live').getBoundingClientRect().top)"));
      const int twin_top = std::stoi(pg.eval("Math.round(document.$('#twin').getBoundingClientRect().top)"));
      const int h = std::stoi(pg.eval("Math.round(document.$('#twin').getBoundingClientRect().height)"));
      EXPECT_EQ(pg.differing_pixels(0, live_top, 80, h, 0, twin_top - live_top), 0) << where;
    }
  }
}

}  // namespace
