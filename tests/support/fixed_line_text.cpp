/*
 * Measures an element by character counts instead of a font: its direct text children become a
 * list of word lengths, from which the width pass takes the intrinsic widths and the layout pass
 * the line count. Each pass builds the list anew, so changed text needs no invalidation here.
 * Results go into the layout record that setup attaches.
 */
#include "tests/support/fixed_line_text.h"

#include <string>
#include <vector>

#include "engine/html/dom/html_text.h"

namespace dravin_test {

int fixed_line_text::setups = 0;

namespace {

// The words of the element's text children.
std::vector<int> word_lengths(const html::element* e) {
  std::vector<int> words;
  int run = 0;
  for (int i = 0; i < e->children.size(); ++i) {
    if (!e->children[i]->is_text()) continue;
    const auto* t = static_cast<const html::text*>(e->children[i].ptr());
    for (char16_t c : t->chars) {
      if (c == u' ' || c == u'\n' || c == u'\t') {
        if (run) words.push_back(run);
        run = 0;
      } else {
        ++run;
      }
    }
    // A word also ends with its text node, so "ab" and "cd" in adjacent nodes count as two words.
    if (run) words.push_back(run);
    run = 0;
  }
  return words;
}

}  // namespace

html::element* fixed_line_text::setup(html::view*, html::element* e, html::node_list) {
  ++setups;
  e->flags.bits |= html::EF_HAS_LAYOUT;
  html::element* r = html::reclass_as<fixed_line_text>(e);
  // The layout methods write through ldata with no null test, so the record has to exist before
  // any of them runs.
  r->ldata = new html::block::layout_data;
  return r;
}

void fixed_line_text::calc_intrinsic_widths(html::view*) {
  int longest = 0, all = 0;
  const std::vector<int> words = word_lengths(this);
  for (size_t i = 0; i < words.size(); ++i) {
    longest = std::max(longest, words[i]);
    // Words are joined by one space however many the source has: "ab cde" gives longest 3 and all
    // 6, so 24 and 48 pixels before the extras.
    all += words[i] + (i ? 1 : 0);
  }
  ldata->dim_min.x = longest * char_width + ldata->inner_width_extra();
  ldata->dim_max.x = all * char_width + ldata->inner_width_extra();
}

int fixed_line_text::layout_width(html::view*, int w) {
  ldata->dim.x = w;
  const int room = std::max(0, w - ldata->inner_width_extra());
  int lines = 0, used = 0;
  for (int word : word_lengths(this)) {
    const int need = word * char_width;
    // The test on lines makes the first word open a line even when it is too wide. With words of 2
    // and 3 characters, 16 + 8 + 24 = 48 fits a room of 48; at 47 there are two lines.
    if (lines && used + char_width + need <= room) {
      used += char_width + need;
    } else {
      ++lines;
      used = need;
    }
  }
  const int h = lines * line_height + ldata->inner_height();
  ldata->dim_min.y = h;
  ldata->dim_max.y = h;
  ldata->layout_dim = gool::geom::size_t<int>(room, ldata->layout_dim.y);
  return h;
}

int fixed_line_text::layout_height(html::view*, int h) {
  ldata->dim.y = h;
  ldata->layout_dim.y = h - ldata->inner_height();
  return h;
}

}  // namespace dravin_test
