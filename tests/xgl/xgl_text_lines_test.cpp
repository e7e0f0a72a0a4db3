// Text layout against Chromium: pages of paragraphs in DejaVu Sans, and
// in the faces fontconfig binds to Arial and Helvetica, at a fixed size
// and line-height are laid out here through the vector back end
// at three widths of the root element, one after the other, and every
// paragraph must break into as many lines as Chromium breaks it, each line
// starting with the same word and its top within a pixel of Chromium's
// (tests/xgl/data/text_pages/lines.json, written by
// tools/block_boxes/chromium_lines.py).
//
// Chromium places glyphs here at whole-pixel advances, the engine at the
// shaper's fractional ones, so a line a pixel or two short of its width
// can take one more word in Chromium; the pages' texts hold no such line
// at the three widths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "engine/html/dom/html_document.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xgl/xgl_application.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/peer_lines.h"

namespace {

using dravin_test::collect_paragraphs;
using dravin_test::first_word;
using dravin_test::pages_dir;
using dravin_test::peer_layout;
using dravin_test::peer_paragraph;
using dravin_test::read_peer_lines;

bool have_dejavu() {
  tool::handle<xgl::font> f = xgl::app_instance()->make_font(tool::ustring(u"DejaVu Sans"), 16, 400, false, 1, nullptr);
  return f && f->family_name() == u"DejaVu Sans";
}

TEST(TextLines, StoredPeerLinesAreComplete) {
  // Three pages at three widths, every paragraph with at least one line.
  const std::vector<peer_layout> layouts = read_peer_lines();
  ASSERT_EQ(layouts.size(), 9u);
  for (const peer_layout& l : layouts) {
    EXPECT_GE(l.paragraphs.size(), 3u) << l.page << " at " << l.width;
    for (const peer_paragraph& p : l.paragraphs) EXPECT_FALSE(p.empty()) << l.page << " at " << l.width;
  }
}

TEST(TextLines, MatchChromium) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  const dravin_test::dom_fixture names;  // the tag names the parser knows
  const std::vector<peer_layout> layouts = read_peer_lines();
  ASSERT_FALSE(layouts.empty());
  tool::handle<html::headless_view> v;
  std::string loaded;
  for (const peer_layout& peer : layouts) {
    SCOPED_TRACE(peer.page + " at " + std::to_string(peer.width));
    if (peer.page != loaded) {
      // The widths of one page are laid out one after the other in one
      // view, as Chromium did.
      v = new html::headless_view(html::sizei(800, 600));
      v->set_app(xgl::app_instance());
      v->fixture_folder = tool::ustring(tool::string(pages_dir().c_str()));
      ASSERT_TRUE(v->load_file(tool::string(peer.page.c_str())));
      loaded = peer.page;
    }
    html::document* d = v->doc();
    ASSERT_NE(d, nullptr);
    d->ensure_subtree_styles(v);
    d->set_height(v, d->set_width(v, peer.width));
    std::vector<html::element*> paragraphs;
    collect_paragraphs(d, paragraphs);
    ASSERT_EQ(paragraphs.size(), peer.paragraphs.size());
    for (size_t i = 0; i < paragraphs.size(); ++i) {
      html::element* p = paragraphs[i];
      ASSERT_TRUE(p->is_text_block()) << "paragraph " << i;
      const html::text_block::layout_data& f = static_cast<html::text_block*>(p)->get_flow(v);
      const int origin = p->position_in(nullptr).y - f.scroll_pos.y;
      const peer_paragraph& want = peer.paragraphs[i];
      EXPECT_EQ(f.lines.size(), int(want.size())) << "paragraph " << i;
      for (int k = 0; k < f.lines.size() && k < int(want.size()); ++k) {
        EXPECT_EQ(first_word(f, f.lines[k]), want[size_t(k)].first_word) << "paragraph " << i << ", line " << k;
        EXPECT_NEAR(origin + f.lines[k].y, want[size_t(k)].top, 1) << "paragraph " << i << ", line " << k;
      }
    }
  }
}

}  // namespace
