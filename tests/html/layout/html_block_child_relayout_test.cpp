// A paragraph of a laid-out body whose text changes: where its box, its
// margins and its exact height stay and its content still fits, it alone is
// laid out again (the boxes given a width are counted) and a greater
// max-content width goes up to the document; where its height or its
// min-content width moves, the body is laid out again. Either way every
// paragraph stands where a fresh layout of the changed page puts it, and
// the body's intrinsic widths are a fresh layout's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_block_deferred.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/html/view/html_update_queue.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/fixed_shaper.h"
#include "tests/support/queue_view.h"

namespace {

using paragraph_page_view = dravin_test::page_queue_view;

constexpr int kParagraphs = 300;

// Paragraphs "Paragraph N" (10 pixels a character, 400 pixels wide); `at`
// holds `changed` instead (empty: none).
std::string page_of(int at, const std::string& changed) {
  std::string s = "<body style='margin:0; width:400px; font:13px/16px \"DejaVu Sans\"'>";
  for (int i = 0; i < kParagraphs; ++i)
    s += "<p id=p" + std::to_string(i) + " style='margin:4px 0'>" +
         (i == at && !changed.empty() ? changed : "Paragraph " + std::to_string(i)) + "</p>";
  return s + "</body>";
}

struct laid_out_page {
  tool::handle<paragraph_page_view> v = new paragraph_page_view;
  tool::handle<html::document> d;
  explicit laid_out_page(const std::string& markup, bool whole = true) {
    v->page = "<!DOCTYPE html><html>" + markup + "</html>";
    EXPECT_TRUE(v->load_file(tool::string("page.html")));
    d = v->doc();
    d->ensure_subtree_styles(v);
    v->flush_updates();
    d->set_height(v, d->set_width(v, 800));
    // A long body holds the paragraphs out of sight back from its layout
    // (html_block_deferred.h): these cases edit a body laid out whole.
    if (!whole) return;
    if (html::element* body = paragraph(0)->parent_element()) html::deferral::lay_out_all(v, body);
    d->set_height(v, d->set_width(v, 800));
  }
  ~laid_out_page() {
    v->q.clear();
    v->set_doc(nullptr);
  }
  html::element* paragraph(int i) {
    return d->find_by_id(tool::ustring(tool::string(("p" + std::to_string(i)).c_str())));
  }
  // Every paragraph's box (place in the document and size), then the
  // body's box and intrinsic widths.
  std::vector<std::string> boxes() {
    std::vector<std::string> out;
    const auto box = [](html::element* e) {
      const auto p = e->position_in(nullptr);
      return std::to_string(p.x) + "," + std::to_string(p.y) + " " + std::to_string(e->ldata->dim.x) + "x" +
             std::to_string(e->ldata->dim.y);
    };
    for (int i = 0; i < kParagraphs; ++i)
      if (html::element* p = paragraph(i)) out.push_back(box(p));
    html::element* body = paragraph(0)->parent_element();
    out.push_back("body " + box(body) + " min " + std::to_string(body->ldata->dim_min.x.val()) + " max " +
                  std::to_string(body->ldata->dim_max.x.val()));
    return out;
  }
};

TEST(BlockChildRelayout, AnEditedParagraphIsLaidOutAloneWhileItsBoxStays) {
  const dravin_test::dom_fixture names;
  const dravin_test::fixed_analyzer_scope shaper;  // 10 pixels a character
  const struct {
    const char* why;
    int at;
    const char* text;
    int alone;  // paragraphs laid out alone (0: the body instead)
  } cases[] = {
      {"shorter, on its line", 150, "Para", 1},
      {"longer, still on its line: the widest now", 150, "Paragraph 150 and words", 1},
      {"the first paragraph, longer", 0, "Paragraph 0 and more words", 1},
      {"a longer word, still on its line: the longest now", 150, "Paragraph 150 Paragraphs", 1},
      {"a shorter longest word", 150, "Para 150", 1},
      {"over two lines: the rest moves down", 150, "Paragraph 150 and words enough for a second line", 0},
      {"a word wider than the body", 150, "Paragraph_150_and_words_without_a_break_anywhere", 0},
  };
  for (const auto& c : cases) {
    laid_out_page page(page_of(-1, ""));
    html::element* p = page.paragraph(c.at);
    ASSERT_NE(p, nullptr);
    const uint64_t sized = page.v->boxes_sized;
    const uint64_t alone = html::block::children_relaid_alone, laid = html::block::children_laid_out;
    const tool::ustring text(tool::string(c.text));
    p->set_text(tool::make_slice(text.c_str()), page.v);
    page.v->flush_updates();
    page.d->set_height(page.v, page.d->set_width(page.v, 800));
    EXPECT_EQ(html::block::children_relaid_alone - alone, uint64_t(c.alone)) << c.why;
    if (c.alone) {
      EXPECT_LT(page.v->boxes_sized - sized, 10u) << c.why;
      EXPECT_LT(html::block::children_laid_out - laid, 10u) << c.why;
    } else {
      EXPECT_GT(html::block::children_laid_out - laid, uint64_t(kParagraphs)) << c.why;
    }
    laid_out_page fresh(page_of(c.at, c.text));
    EXPECT_EQ(page.boxes(), fresh.boxes()) << c.why;
  }
}

}  // namespace

// A paragraph out of sight that waits for its layout costs nothing to edit:
// it stays out of the layout, and the paragraphs in sight keep their boxes.
TEST(BlockChildRelayout, AWaitingParagraphEditedStaysOutOfTheLayout) {
  const dravin_test::dom_fixture names;
  const dravin_test::fixed_analyzer_scope shaper;
  laid_out_page page(page_of(-1, ""), false);
  html::element* p = page.paragraph(250);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->ldata->dim.y, 0) << "the paragraph waits";
  const uint64_t laid = html::block::children_laid_out;
  const uint64_t sized = page.v->boxes_sized;
  const tool::ustring text(tool::string("Paragraph 250 and words enough for a second line"));
  p->set_text(tool::make_slice(text.c_str()), page.v);
  page.v->flush_updates();
  page.d->set_height(page.v, page.d->set_width(page.v, 800));
  EXPECT_EQ(p->ldata->dim.y, 0) << "still waiting";
  EXPECT_LT(page.v->boxes_sized - sized, 10u);
  EXPECT_LT(html::block::children_laid_out - laid, 10u);
  EXPECT_EQ(page.paragraph(10)->position_in(nullptr).y, 10 * 20 + 4);
  // Brought into the layout, it has its new text's two lines.
  html::deferral::lay_out_all(page.v, p->parent_element());
  page.d->set_height(page.v, page.d->set_width(page.v, 800));
  EXPECT_EQ(p->ldata->dim.y, 32);
}
