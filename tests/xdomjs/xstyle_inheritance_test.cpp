// A change of an inherited property reaches every depth below the element
// it is made on, whichever way a script makes it, after the first layout:
// the style object's members, setProperty and cssText, the "style"
// attribute, a class, an attribute and a state that rules select. The
// oracle is a twin subtree that had the final value from the start: at each
// depth the changed subtree must compute the same value, lay out the same
// box and draw the same pixels. A property children take only by saying
// "inherit" (offsets, sizes, margins, paddings, borders, backgrounds)
// follows the parent's change alike.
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

// The script that changes #live's property the way given.
std::string change_of(const property& p, const way& w) {
  return std::string("{ const e = document.$('#live'), name = '") + p.css + "', member = '" + p.member +
         "', value = '" + p.value + "'; " + w.statement + "; }";
}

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
  // Each depth has a background of its own: the page view draws no text,
  // and the boxes are what the pixels show.
  return "<html><head><style>body { margin: 0; font: 13px 'DejaVu Sans' } #live, #twin { height: 120px;"
         " background: #ffe0e0 } #live div, #twin div { background: #e0ffe0 } #live div div, #twin div div {"
         " background: #e0e0ff } span { background: #ffe000 } .final, [data-final], #live:checked { " +
         rule + " }</style></head><body>" + live + twin + "</body></html>";
}

TEST(StyleInheritance, EveryWayReachesEveryDepth) {
  for (const property& p : properties) {
    for (const way& w : ways) {
      dravin_test::queued_page<400, 240> pg(page_of(p));
      pg.eval(change_of(p, w));
      pg.paint();
      // the same pixels over the whole changed subtree, which shows
      EXPECT_EQ(pg.differing_pixels(0, 0, 400, 120, 0, 120), 0) << p.css << " by " << w.name;
      if (std::string(p.css) != "visibility") {
        int inner = 0;  // rows whose first pixel is a box inside #live
        for (int y = 0; y < 120; ++y) inner += pg.rgb(1, y) != pg.rgb(1, 119);
        EXPECT_GT(inner, 0) << p.css << " by " << w.name;
      }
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

namespace {

// Properties children do not inherit unless they say "inherit": a change of
// the parent's value after the first layout reaches each child that says
// so, at every depth, as the parent's inherited values do.
const property explicit_properties[] = {
    {"top", "top", "5px"},
    {"left", "left", "7px"},
    {"width", "width", "200px"},
    {"height", "height", "24px"},
    {"margin-left", "marginLeft", "6px"},
    {"padding-top", "paddingTop", "4px"},
    {"background-color", "backgroundColor", "#00ff00"},
    {"border-left-width", "borderLeftWidth", "5px"},
};

// Two twin bands of 120 px, each four nested blocks deep, every block
// under the first one saying "inherit" for the property; #twin has the
// value from the start.
std::string explicit_page_of(const property& p) {
  const std::string rule = std::string(p.css) + ": " + p.value;
  const auto nest = [](const std::string& id) {
    return "<div class=band><div id=" + id + ">A<div id=" + id + "1>B<div id=" + id + "2>C<div id=" + id +
           "3>D</div></div></div></div></div>";
  };
  std::string twin = nest("twin");
  twin.insert(twin.find("id=twin") + 7, " style='" + rule + "'");
  return "<html><head><style>body { margin: 0; font: 13px 'DejaVu Sans' } .band { height: 120px }"
         " .band div { position: relative; border: 0 solid #000080; background: #ffe0e0 }"
         " .band div div { " +
         std::string(p.css) + ": inherit } .band .final, .band [data-final], .band #live:checked { " + rule +
         " }</style></head><body>" + nest("live") + twin + "</body></html>";
}

TEST(StyleInheritance, AnExplicitInheritFollowsEveryWayAtEveryDepth) {
  for (const property& p : explicit_properties) {
    for (const way& w : ways) {
      dravin_test::queued_page<400, 240> pg(explicit_page_of(p));
      // the property shows: the bands differ before the change
      ASSERT_GT(pg.differing_pixels(0, 0, 400, 120, 0, 120), 0) << p.css;
      pg.eval(change_of(p, w));
      pg.paint();
      EXPECT_EQ(pg.differing_pixels(0, 0, 400, 120, 0, 120), 0) << p.css << " by " << w.name;
      for (int depth = 0; depth < 4; ++depth) {
        const std::string where = std::string(p.css) + " by " + w.name + " at depth " + std::to_string(depth);
        const std::string live = "document.$('#live" + std::string(depth ? std::to_string(depth) : "") + "')";
        const std::string twin = "document.$('#twin" + std::string(depth ? std::to_string(depth) : "") + "')";
        const auto box = [&](const std::string& e, int dy) {
          return pg.eval("(() => { const r = " + e + ".getBoundingClientRect(); return [r.left, r.top + " +
                         std::to_string(dy) + ", r.width, r.height].map(Math.round).join() })()");
        };
        EXPECT_EQ(box(live, 120), box(twin, 0)) << where;
      }
    }
  }
}

}  // namespace

namespace {

// A change of a box's size or place made after the first layout by a state,
// the pointer or a class shows in the first paint after it: the element's
// own box and the boxes below it that take the value by "inherit", with the
// element at each depth of a nest of four blocks. The oracle is a twin nest
// that had the value from the start; the pixels are those of that paint,
// read before anything asks where an element lies (a geometry read lays the
// page out and would hide a paint that drew the old boxes).
const property box_properties[] = {
    {"width", "width", "200px"},          {"height", "height", "60px"}, {"padding-top", "paddingTop", "12px"},
    {"margin-left", "marginLeft", "6px"}, {"left", "left", "7px"},      {"border-left-width", "borderLeftWidth", "5px"},
};

// A way the rule's selector comes to match #live: a statement on `e`, or,
// with none, the pointer moved over it.
const struct selected_way {
  const char* name;
  const char* selector;   // what the rule adds to #live
  const char* statement;  // null: the pointer
} selected_ways[] = {
    {"state checked", ":checked", "e.state.checked = true"},
    {"state current", ":current", "e.state.current = true"},
    {"state expanded", ":expanded", "e.state.expanded = true"},
    {"state disabled", ":disabled", "e.state.disabled = true"},
    {"focus", ":focus", "e.focus()"},
    {"class", ".final", "e.classList.add('final')"},
    {"pointer", ":hover", nullptr},
};

// Two bands of 120 px, each a nest of four blocks with a colour of its own
// per depth; the block at `depth` is #live in the first band and has the
// value from the start in the second. Every block under the first says
// "inherit" for the property.
std::string box_page_of(const property& p, const selected_way& w, int depth) {
  const std::string rule = std::string(p.css) + ": " + p.value;
  const auto nest = [&](const std::string& mark) {
    std::string out = "<div class=band>";
    for (int d = 0; d < 4; ++d) out += "<div tabindex=0" + std::string(d == depth ? " " + mark : "") + ">";
    for (int d = 0; d < 4; ++d) out += "</div>";
    return out + "</div>";
  };
  return "<html><head><style>body { margin: 0 } .band { height: 120px }"
         " .band div { position: relative; padding: 4px; border: 0 solid #000080; outline: none;"
         " background: #ffe0e0 } .band div div { background: #e0ffe0 } .band div div div { background: #e0e0ff }"
         " .band div div div div { background: #ffe000 } .band div div { " +
         std::string(p.css) + ": inherit } .band #live" + w.selector + " { " + rule + " }</style></head><body>" +
         nest("id=live") + nest("style='" + rule + "'") + "</body></html>";
}

TEST(StyleInheritance, TheFirstPaintAfterAStateChangeShowsTheNewBoxes) {
  for (const property& p : box_properties) {
    for (const selected_way& w : selected_ways) {
      for (int depth = 0; depth < 3; ++depth) {
        const std::string where = std::string(p.css) + " by " + w.name + " at depth " + std::to_string(depth);
        dravin_test::queued_page<400, 240> pg(box_page_of(p, w, depth));
        // the property shows: the bands differ before the change
        ASSERT_GT(pg.differing_pixels(0, 0, 400, 120, 0, 120), 0) << where;
        if (w.statement) {
          pg.eval(std::string("{ const e = document.$('#live'); ") + w.statement + "; }");
        } else {
          // a point of #live's box that its new size and place keep
          const int x = std::stoi(pg.eval("Math.round(document.$('#live').getBoundingClientRect().left)")) + 30;
          const int y = std::stoi(pg.eval("Math.round(document.$('#live').getBoundingClientRect().top)")) + 1;
          test::send_mouse(pg.v.ptr(), 2, x, y, 0, 0);
        }
        pg.paint();
        EXPECT_EQ(pg.differing_pixels(0, 0, 400, 120, 0, 120), 0) << where;
        EXPECT_EQ(pg.eval(std::string("document.$('#live').matches('#live") + w.selector + "')"), "true") << where;
      }
    }
  }
}

}  // namespace
