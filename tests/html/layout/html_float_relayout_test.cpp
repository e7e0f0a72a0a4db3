// A page laid out, changed as a re-render changes it (text set, classes
// set, through the view's update queue) and painted again: every box,
// floats included, stands where a fresh layout of the changed page puts
// it. The paint completes what the flush left to lay out, as a window's
// does.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/dom/html_walkers.h"
#include "engine/html/style/html_length.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/tool/tl_ustring.h"
#include "tests/support/markup_support.h"
#include "tests/support/queue_view.h"
#include "tests/support/recording_graphics.h"

namespace {

// A heading, an entry row of two floats in a block of fixed height, a list
// below it: the floats must stay in their row, beside each other.
std::string page(const char* draft_class, const char* draft_text) {
  return std::string(
             "<html><head><style>"
             "body { margin: 0; padding: 14px 20px; line-height: 20px; }"
             "h1 { margin: 0 0 10px 0; height: 28px; }"
             ".entry { height: 28px; margin-bottom: 12px; }"
             ".draft { float: left; width: 420px; height: 24px; padding: 0 8px; border: 1px solid; }"
             ".draft.empty { color: gray; }"
             ".button { float: left; width: 80px; height: 24px; margin-left: 10px; border: 1px solid; }"
             ".item { margin: 0 0 6px 0; padding: 4px 10px; }"
             ".deep { float: right; width: 50px; height: 10px; }"
             "</style></head><body><h1>To-do</h1>"
             "<div class=entry><div class='") +
         draft_class + "'>" + draft_text +
         "</div><div class=button>add</div></div>"
         "<div class=list><div class=item>one</div><div class=item><p>two<span class=deep></span></p></div></div>"
         "<div class=summary>1 of 2 left</div></body></html>";
}

// A page in a view of 640 x 480 whose requests go through a real update
// queue.
struct laid_out_page : dravin_test::laid_out_page {
  explicit laid_out_page(const std::string& markup) : dravin_test::laid_out_page(markup, html::sizei(640, 480)) {}
  // Every element's box in document order: "tag x,y w x h" per element.
  std::string boxes() {
    std::string out;
    html::each_element walk(doc);
    html::element* e;
    while (walk(e)) {
      const gool::geom::point_t<int> at = e->position_in(doc);
      const gool::geom::size_t<int> d = e->dim();
      out += std::string(html::tag::symbol_name(e->tag).c_str()) + " " + std::to_string(at.x) + "," +
             std::to_string(at.y) + " " + std::to_string(d.x) + "x" + std::to_string(d.y) + "\n";
    }
    return out;
  }
};

void set_first_text(html::element* e, const char* text, html::view* v) {
  for (int i = 0; i < e->children.size(); ++i)
    if (!e->children[i]->is_element()) {
      const tool::ustring t = tool::utf8_to_ustring(tool::make_slice(text));
      e->children[i]->set_text(t.chars(), v);
      return;
    }
}

struct change_case {
  const char* why;
  const char* draft_class;  // after the change
  const char* draft_text;
  int repaints;  // paints after the change, each of them after the same change again
};

class FloatRelayout : public ::testing::TestWithParam<change_case> {};

TEST_P(FloatRelayout, BoxesStandWhereAFreshLayoutPutsThem) {
  const change_case& c = GetParam();
  laid_out_page changed(page("draft empty", "type an entry"));
  html::element* draft = changed.find(".draft");
  ASSERT_TRUE(draft);
  for (int round = 0; round < c.repaints; ++round) {
    html::set_attr(draft, html::symbol_v(html::ATTR_CLASS), tool::ustring(tool::string(c.draft_class)), changed.v);
    set_first_text(draft, (std::string(c.draft_text) + std::to_string(round)).c_str(), changed.v);
    changed.v->paint(nullptr, true);
  }
  laid_out_page fresh(page(c.draft_class, (std::string(c.draft_text) + std::to_string(c.repaints - 1)).c_str()));
  EXPECT_EQ(changed.boxes(), fresh.boxes()) << c.why;
}

const change_case changes[] = {
    // The float's text is all that changes: the float is laid out again in
    // its row, whose formatting context still lists both floats.
    {"the text of a float", "draft empty", "walk", 1},
    // Text and class together, as the first character typed changes them.
    {"the text and class of a float", "draft", "w", 1},
    // Each change after the last: a float must not move down a row at each.
    {"four changes, each painted", "draft", "walk", 4},
};

INSTANTIATE_TEST_SUITE_P(Cases, FloatRelayout, ::testing::ValuesIn(changes));

// A float sized by its content that holds floats whose own rules bound
// their widths (a max-width, a width), laid out, then given a
// taller least height at run time, as a script gives it: laid out again,
// its floats still count by their bounded widths, as in a fresh layout,
// not by their content's.
struct bounded_case {
  const char* why;
  const char* inner;  // the inner float's rule
  int content;        // the width of what it holds
};

std::string bounded_page(const bounded_case& c, bool tall) {
  return std::string(
             "<html><head><style>body { margin: 0; }"
             ".outer { float: left; } .tall { min-height: 60px; }"
             "b { display: inline-block; height: 10px; }"
             ".inner { float: left; ") +
         c.inner + " }</style></head><body><div class='outer" + (tall ? " tall" : "") +
         "'><div class=inner><b style='width: " + std::to_string(c.content) +
         "px'></b></div></div><p>after</p></body></html>";
}

class BoundedFloatRelayout : public ::testing::TestWithParam<bounded_case> {};

TEST_P(BoundedFloatRelayout, InnerFloatsKeepTheirBoundedWidths) {
  const bounded_case& c = GetParam();
  laid_out_page changed(bounded_page(c, false));
  html::element* outer = changed.find(".outer");
  ASSERT_TRUE(outer);
  html::prop_entry tall{html::CSS_MIN_HEIGHT, html::length_v(60.0, html::unit_type::px).to_value()};
  outer->modify_inline_style(
      changed.v,
      [](html::style_prop_map* map, void* change) {
        const html::prop_entry& c = *static_cast<const html::prop_entry*>(change);
        return map->set(c.id, c.value, false);
      },
      &tall, false);
  changed.v->paint(nullptr, true);
  laid_out_page fresh(bounded_page(c, true));
  EXPECT_EQ(changed.boxes(), fresh.boxes()) << c.why;
}

const bounded_case bounded[] = {
    {"a max-width below its content's width", "max-width: 40px;", 170},
    {"a width below its content's width", "width: 30px;", 120},
};

INSTANTIATE_TEST_SUITE_P(Cases, BoundedFloatRelayout, ::testing::ValuesIn(bounded));

}  // namespace
