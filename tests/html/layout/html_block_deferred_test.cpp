// A long list of a document loaded in slices collects its children only as
// they join its layout (html_block_deferred.h). Its independent oracle is
// the same page collected at once: the boxes in sight at first, the boxes
// up to a child whose geometry is asked, and every box once all have
// joined (the body's box and intrinsic widths with them) are the ones that
// page gives, whatever the list holds where the collecting goes on: plain
// blocks, a child of display contents, a floated child or text between two
// blocks (either of which ends the waiting), or nothing more to wait.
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

constexpr int kParagraphs = 800;

// Paragraphs "Paragraph N" with margins that collapse, `special` standing
// at `at` (empty: none).
std::string page_of(int at, const std::string& special) {
  std::string s = "<body style='margin:8px; font:13px/16px \"DejaVu Sans\"'>\n";
  for (int i = 0; i < kParagraphs; ++i) {
    if (i == at) s += special + "\n";
    s += "<p id=p" + std::to_string(i) + " style='margin:13px 0'>Paragraph " + std::to_string(i) + "</p>\n";
  }
  return s + "</body>";
}

struct list_page {
  tool::handle<dravin_test::page_queue_view> v = new dravin_test::page_queue_view;
  tool::handle<html::document> d;
  list_page(const std::string& markup, bool lazily) {
    v->page = "<!DOCTYPE html><html>" + markup + "</html>";
    EXPECT_TRUE(v->load_file(tool::string("page.html")));
    d = v->doc();
    d->loaded_in_slices = lazily;
    d->ensure_subtree_styles(v);
    v->flush_updates();
    lay_out();
  }
  ~list_page() {
    v->q.clear();
    v->set_doc(nullptr);
  }
  void lay_out() { d->set_height(v, d->set_width(v, 800)); }
  html::element* paragraph(int i) {
    return d->find_by_id(tool::ustring(tool::string(("p" + std::to_string(i)).c_str())));
  }
  html::element* body() { return paragraph(0)->parent_element(); }
  // The boxes of the paragraphs before `n` (place and size), then, with
  // `body`, the body's box and intrinsic widths.
  std::vector<std::string> boxes(int n, bool with_body) {
    std::vector<std::string> out;
    const auto box = [](html::element* e) {
      const auto p = e->position_in(nullptr);
      return std::to_string(p.x) + "," + std::to_string(p.y) + " " + std::to_string(e->ldata->dim.x) + "x" +
             std::to_string(e->ldata->dim.y);
    };
    for (int i = 0; i < n; ++i)
      if (html::element* p = paragraph(i)) out.push_back("p" + std::to_string(i) + " " + box(p));
    if (with_body)
      out.push_back("body " + box(body()) + " min " + std::to_string(body()->ldata->dim_min.x.val()) + " max " +
                    std::to_string(body()->ldata->dim_max.x.val()));
    return out;
  }
  // The body's child nodes not collected yet.
  int uncollected() {
    const html::block::layout_data& r = static_cast<html::block*>(body())->block_data();
    return r.uncollected ? body()->children.size() - r.uncollected->index() : 0;
  }
};

// The first entry where two lists of boxes part, for the failure message.
std::string first_difference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) return "[" + std::to_string(i) + "] " + a[i] + " against " + b[i];
  return a.size() == b.size() ? "" : "lengths " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}

TEST(DeferredCollection, AListCollectedAsItJoinsIsLaidOutAsOneCollectedAtOnce) {
  const dravin_test::dom_fixture names;
  const dravin_test::fixed_analyzer_scope shaper;  // 10 pixels a character
  const struct {
    const char* why;
    int at;
    const char* special;
    bool collects_later;  // the first layout leaves children to collect
  } rows[] = {
      {"plain paragraphs", -1, "", true},
      {"a child of display contents on the way, whose children may not wait", 300,
       "<div style='display:contents'><p>in</p><p>side</p></div>", true},
      {"a floated child on the way", 300, "<div style='float:left; width:50px'>f</div>", true},
      {"text between two paragraphs on the way", 300, "loose text", true},
      {"a floated child past the box asked for", 600, "<div style='float:left; width:50px'>f</div>", true},
      {"a floated child among the first ones collected", 120, "<div style='float:right; width:50px'>f</div>", false},
  };
  for (const auto& r : rows) {
    const std::string markup = page_of(r.at, r.special);
    list_page whole(markup, false), lazy(markup, true);
    // Laid out first: what is in sight stands alike, and the lazy list has
    // not looked at most of its children yet.
    EXPECT_EQ(first_difference(lazy.boxes(40, false), whole.boxes(40, false)), "") << r.why;
    EXPECT_EQ(lazy.uncollected() > kParagraphs, r.collects_later) << r.why;
    EXPECT_EQ(whole.uncollected(), 0) << r.why;
    // A box far down is asked for: every child up to it joins.
    for (list_page* page : {&whole, &lazy}) {
      html::deferral::lay_out_for_geometry(page->v, page->paragraph(450));
      page->lay_out();
    }
    EXPECT_EQ(first_difference(lazy.boxes(451, false), whole.boxes(451, false)), "") << r.why;
    // Every child joins.
    for (list_page* page : {&whole, &lazy}) {
      html::deferral::lay_out_all(page->v, page->body());
      page->lay_out();
    }
    EXPECT_EQ(first_difference(lazy.boxes(kParagraphs, true), whole.boxes(kParagraphs, true)), "") << r.why;
    EXPECT_EQ(lazy.uncollected(), 0) << r.why;
  }
}

}  // namespace
