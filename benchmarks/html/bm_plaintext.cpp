// The plain-text editor: a keystroke in the middle of a 1 MB text against
// one in a 10 KB text (the insertion and the view's update that follows;
// bound: 1.5 times), and saving 10 MB of lines against fwrite of the same
// bytes (bound: 3 times), in the same run.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <string>

#include "benchmarks/support/bm_times.h"
#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/editors/html_ctl_plaintext.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/html/view/html_view_registry.h"
#include "engine/tool/tl_sysinfo.h"

namespace {

constexpr int KEYSTROKES = 200;
constexpr char16_t LINE[] =
    u"the quick brown fox jumps over the lazy dog, the quick brown fox jumps over the lazy dog 0123456\r\n";
// 96: the 99 units of the array less CR, LF and the terminating null, so it is the length of one
// line's text without its line end.
constexpr int LINE_UNITS = int(sizeof(LINE) / sizeof(char16_t)) - 3;

// A shown document whose body holds one plain-text editor with `bytes` of
// 96-character lines.
struct page {
  tool::handle<html::headless_view> v = new html::headless_view;
  tool::handle<html::document> d;
  // A plain pointer: the tree below d holds the element once the constructor's own handles are
  // gone.
  html::element* pt = nullptr;
  tool::handle<html::behavior::plaintext_ctl> ctl = new html::behavior::plaintext_ctl;
  explicit page(size_t bytes) {
    d = new html::document(tool::string("file:///bench.htm"), html::tag_id(html::tag::T_HTML));
    tool::handle<html::element> body = new html::element(html::tag_id(html::tag::T_BODY));
    d->append_child(body, nullptr);
    tool::handle<html::element> e = new html::element(html::tag_id(html::tag::T_DIV));
    body->append_child(e, nullptr);
    pt = e;
    v->set_doc(d);
    d->set_view(v);
    {
      html::current_view_guard current(v);
      d->ensure_subtree_styles(v);
      // The inner call runs first: the width is set to 800, and what it returns becomes the
      // height.
      d->set_height(v, d->set_width(v, 800));
    }
    ctl->attach(*v, pt);
    // Sizes are counted in UTF-16 units and whole lines of 98 are appended until the size is
    // reached, so 10,240 gives 105 lines and 1,048,576 gives 10,700.
    std::u16string text;
    while (text.size() < bytes) text += LINE;
    pt->remove_children(nullptr);
    ctl->load_text(*v, pt, tool::slice<char16_t>(text.data(), text.size()));
    v->pump();
    // The caret goes to offset 10 of the first child of the middle line, so there is text on both
    // sides of it and lines above and below.
    html::element* middle = pt->child_element(pt->element_count() / 2);
    ctl->select(v, html::bookmark(middle->children[0], 10, false), html::bookmark());
    // Runs the work queued by the load and the selection now, so that it is not charged to the
    // first keystroke.
    v->pump();
  }
  // Detaching needs the view and the element, so it comes before the document is let go and before
  // the handles are released.
  ~page() {
    ctl->detach(*v, pt);
    v->set_doc(nullptr);
  }
};

// Slot 0 is the small text and slot 1 the large one, chosen in bm_keys by bytes > 100000.
double per_key_ms[2];

void bm_keys(benchmark::State& st) {
  const size_t bytes = st.range(0);
  for (auto _ : st) {
    st.PauseTiming();
    page p(bytes);
    const auto t0 = std::chrono::steady_clock::now();
    st.ResumeTiming();
    for (int i = 0; i < KEYSTROKES; ++i) {
      // Each key is a step of its own, as after a caret move.
      p.ctl->reset_undo();
      p.ctl->insert_text_at_caret(*p.v, tool::make_slice(u"x"), html::bookmark());
      p.v->pump();
    }
    st.PauseTiming();
    // The typed characters contain no line break, so the line count is unchanged and the same
    // index finds the line that took them; its length must now be 96 + 200 = 296.
    html::element* middle = p.pt->child_element(p.pt->element_count() / 2);
    const bool inserted = middle->children[0]->get_text().length() == LINE_UNITS + KEYSTROKES;
    per_key_ms[bytes > 100000] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / KEYSTROKES;
    st.ResumeTiming();
    if (!inserted) st.SkipWithError("the keys were not inserted");
  }
}

double save_ms = 0, fwrite_ms = 0;

void bm_save(benchmark::State& st) {
  page p(10u << 20);
  const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/bm_plaintext.txt";
  for (auto _ : st) {
    auto t0 = std::chrono::steady_clock::now();
    const auto r = p.ctl->save_to(tool::ustring(tool::string(path.c_str())), false);
    save_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (r != html::behavior::save_outcome::SAVED) st.SkipWithError("the save failed");
    // The bytes are fetched between the two timed spans, so neither figure includes building them.
    const tool::array<uint8_t> bytes = p.ctl->file_bytes();
    t0 = std::chrono::steady_clock::now();
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.head(), 1, size_t(bytes.size()), f);
    // The order matters: fflush hands the stdio buffer to the kernel, and fsync can only push out
    // what the kernel already has.
    std::fflush(f);
    fsync(fileno(f));
    std::fclose(f);
    fwrite_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  std::remove(path.c_str());
}

// The reporter is ignored because the figures come from the globals the benchmarks filled with
// their own clock readings; the bounds are printed beside them, not enforced here.
void print_figures(const dravin_bench::timing_reporter&) {
  std::printf("\nkeystroke with update (ms): 10 KB %.3f, 1 MB %.3f, ratio %.2f (bound 1.5)\n", per_key_ms[0],
              per_key_ms[1], per_key_ms[1] / per_key_ms[0]);
  std::printf("saving 10 MB (ms): save %.1f, fwrite and fsync %.1f, ratio %.2f (bound 3)\n", save_ms, fwrite_ms,
              save_ms / fwrite_ms);
}

}  // namespace

int main(int argc, char** argv) {
  html::names_and_styles_init(true);
  tool::runtime_features = tool::RUNTIME_FILE_IO;
  // One iteration per size, so each slot of per_key_ms is the mean of a single run of 200 keys on
  // a fresh page.
  benchmark::RegisterBenchmark("keys", bm_keys)
      ->Arg(10 << 10)
      ->Arg(1 << 20)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("save", bm_save)->Unit(benchmark::kMillisecond)->Iterations(1);
  return dravin_bench::run_and_print(argc, argv, true, print_figures);
}
