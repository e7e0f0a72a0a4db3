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
#include "tests/support/dom_fixture.h"
#include "xgl/xgl_application.h"

namespace {

struct peer_line {
  std::string first_word;
  int top;
};
using peer_paragraph = std::vector<peer_line>;

struct peer_layout {
  std::string page;
  int width;
  std::vector<peer_paragraph> paragraphs;
};

std::string pages_dir() {
  const char* src = std::getenv("DRAVIN_SOURCE_DIR");
  return std::string(src ? src : ".") + "/tests/xgl/data/text_pages";
}

// The stored file, as the tool writes it: a page name opening each page, a
// width opening each layout, one paragraph a line.
std::vector<peer_layout> read_peer_lines() {
  std::vector<peer_layout> out;
  std::ifstream in(pages_dir() + "/lines.json");
  const std::regex page_line(R"re(^ "([^"]+\.html)": \{)re"), width_line(R"re(^  "(\d+)": \[)re");
  const std::regex word(R"re(\["([^"]*)", (-?\d+)\])re");
  std::string page, line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_search(line, m, page_line)) {
      page = m[1];
    } else if (std::regex_search(line, m, width_line)) {
      out.push_back(peer_layout{page, std::stoi(m[1]), {}});
    } else if (line.rfind("   [", 0) == 0 && !out.empty()) {
      peer_paragraph p;
      for (std::sregex_iterator i(line.begin(), line.end(), word), end; i != end; ++i)
        p.push_back(peer_line{(*i)[1], std::stoi((*i)[2])});
      out.back().paragraphs.push_back(p);
    }
  }
  return out;
}

bool have_dejavu() {
  tool::handle<xgl::font> f = xgl::app_instance()->make_font(tool::ustring(u"DejaVu Sans"), 16, 400, false, 1, nullptr);
  return f && f->family_name() == u"DejaVu Sans";
}

void collect_paragraphs(html::element* e, std::vector<html::element*>& out) {
  if (e->tag.val() == html::tag::T_P) out.push_back(e);
  for (const tool::handle<html::node>& c : e->children)
    if (c->is_element()) collect_paragraphs(static_cast<html::element*>(c.ptr()), out);
}

bool is_blank(char16_t c) { return c == u' ' || c == u'\n' || c == u'\t'; }

// The first word of a line: its text from the line's start, white space
// skipped, up to the next white space or the line's end.
std::string first_word(const html::tflow::text_flow& f, const gool::tflow::text_line& l) {
  uint32_t i = l.start;
  while (i < l.end && is_blank(f.text[int(i)])) ++i;
  std::u16string w;
  while (i < l.end && !is_blank(f.text[int(i)])) w += f.text[int(i++)];
  return tool::to_utf8(tool::ustring(tool::slice<char16_t>(w.data(), uint32_t(w.size())))).c_str();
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

} // namespace
