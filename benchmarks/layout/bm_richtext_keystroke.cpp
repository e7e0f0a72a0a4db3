// Keystroke to repaint in the rich-text editor: a headless 800 x 600 view of
// the vector back end shows a "richtext" element of 780 x 560 that scrolls
// its content document, with the caret in the middle paragraph; each
// keystroke is a typed character (a Backspace every 10th) through the
// view's key entry, followed by the frame that shows it (the view's update
// and paint into the same surface). Measured for a document of about 1 MB
// (12,500 paragraphs) and one of about 10 KB (125 paragraphs) in the same
// run; prints the median and the 99th percentile of each, against the goals:
// p99 under 16 ms and the large document's p99 at most 1.5 times the small
// one's. Argument: the keystrokes per document (400).
//
// Memory: a document of 100,000 paragraphs (about 9 MB) typed into the same
// way, with the process's resident size once its keys are shown (the goal:
// at most 232 MB, twice what a toolkit's own text view holds for it).
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/support/bm_clock.h"
#include "benchmarks/support/bm_frame.h"
#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/editors/html_ctl_richtext.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/xgl/xgl_application.h"

namespace {

using dravin_bench::ms_since;

constexpr int kWidth = 800, kHeight = 600;

const char* const page =
    "<html><head><style>body{margin:0;font:14px/18px 'DejaVu Sans'}"
    "#rt{behavior:richtext;display:block;width:780px;height:560px;margin:10px;overflow:auto}"
    "</style></head><body><richtext id=rt></richtext></body></html>";

std::string content_of(int paragraphs) {
  std::string s = "<html><body>";
  s.reserve(size_t(paragraphs) * 110 + 64);
  for (int i = 0; i < paragraphs; ++i)
    s += "<p>Paragraph " + std::to_string(i) + " holds words enough to fill a line of the editor: alpha beta.</p>";
  s += "</body></html>";
  return s;
}

struct figures {
  double median = 0, p99 = 0;
  size_t bytes = 0;
  double boxes_per_key = 0;  // boxes given a width per keystroke
  long resident_kb = 0;      // the process's, after the last key's frame
};

long resident_kb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, 6, "VmRSS:") == 0) return std::atol(line.c_str() + 6);
  return 0;
}

figures measure(int paragraphs, int keys) {
  dravin_bench::loaded_page l = dravin_bench::load_page(page, kWidth, kHeight, "file:///rt.htm");
  html::element* e = l.d->find_by_id(tool::ustring(u"rt"));
  auto* rt = e ? dynamic_cast<html::behavior::richtext_ctl*>(e->behaviors.ptr()) : nullptr;
  figures f;
  if (!rt) {
    std::printf("(no editor)\n");
    return f;
  }
  const std::string content = content_of(paragraphs);
  f.bytes = content.size();
  rt->load_content(*l.v, e, "about:blank",
                   tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(content.data()), content.size()),
                   tool::string());
  l.v->set_focus_element(e, 0, false);
  // The caret at the end of the middle paragraph's text.
  html::element* middle = rt->body ? rt->body->first_element_child() : nullptr;
  for (int i = 0; middle && i < paragraphs / 2; ++i) middle = rt->body->next_element_child(middle);
  if (!middle || !middle->children.size()) {
    std::printf("(no paragraph)\n");
    return f;
  }
  html::text* t = static_cast<html::text*>(middle->children[0].ptr());
  const int length_before = t->length();
  rt->select(l.v, html::bookmark(t, t->length(), false), html::bookmark());

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  std::vector<double> times;
  {
    dravin_bench::view_frames frame(l.v, surface, kWidth, kHeight);
    frame();
    uint64_t boxes_before = 0;
    for (int i = 0; i < keys + 20; ++i) {
      if (i == 20) boxes_before = l.v->boxes_sized;
      const auto t0 = std::chrono::steady_clock::now();
      if (i % 10 == 9)
        l.v->on_key(0, 259, 0, tool::int_v());
      else
        l.v->on_key(2, uint32_t('a' + i % 26), 0, tool::int_v());
      frame();
      if (i >= 20) times.push_back(ms_since(t0));
    }
    f.boxes_per_key = double(l.v->boxes_sized - boxes_before) / keys;
    f.resident_kb = resident_kb();
  }
  cairo_surface_destroy(surface);
  // Nine characters typed and one taken back in every ten keys.
  const int typed = (keys + 20) - 2 * ((keys + 20) / 10);
  if (t->length() != length_before + typed)
    std::printf("(the paragraph holds %d characters, not %d: keys went elsewhere)\n", t->length(),
                length_before + typed);
  std::sort(times.begin(), times.end());
  f.median = times[times.size() / 2];
  f.p99 = times[std::min(times.size() - 1, size_t(times.size() * 0.99))];
  l.v->destroy_window();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const int keys = argc > 1 ? std::max(100, std::atoi(argv[1])) : 400;
  html::names_and_styles_init(true);
  html::stock_style_bag();
  html::ctl_factory::reset_registry();
  html::behavior::init_richtext_behavior();
  xgl::app_instance();
  const figures small = measure(125, keys), large = measure(12500, keys);
  std::printf(
      "keystroke to repaint, %d keystrokes: %zu bytes median %.2f ms p99 %.2f ms; %zu bytes median %.2f ms "
      "p99 %.2f ms\n",
      keys, small.bytes, small.median, small.p99, large.bytes, large.median, large.p99);
  std::printf("boxes sized per key: %.1f (%d paragraphs), %.1f (%d paragraphs)\n", small.boxes_per_key, 125,
              large.boxes_per_key, 12500);
  std::printf("large p99 %.2f ms (goal under 16), ratio %.2f (goal at most 1.5)\n", large.p99,
              small.p99 > 0 ? large.p99 / small.p99 : 0.0);
  const figures huge = measure(100000, keys);
  std::printf("%zu bytes (100000 paragraphs): median %.2f ms p99 %.2f ms, resident %.1f MB (goal at most 232)\n",
              huge.bytes, huge.median, huge.p99, huge.resident_kb / 1024.0);
  return 0;
}
