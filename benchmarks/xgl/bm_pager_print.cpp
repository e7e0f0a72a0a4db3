// A 100-page document paginated by the pager and printed to a PDF file
// (A4 at 300 dpi through the vector back end's print view and PDF target),
// against headless Chromium's --print-to-pdf of the same file in the same
// run.
//
//   engine  the host page and its pager set up, the document loaded and
//           paginated, every page printed into the PDF
//   peer    chromium --headless --print-to-pdf on the file, less its
//           start-up (the same program printing a one-line file, measured
//           apart)
//
// Prints both times, the page counts and the ratio engine / peer (goal:
// within 2). Without chromium the peer is not run.
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "benchmarks/support/bm_pager_host.h"
#include "benchmarks/support/bm_process.h"
#include "benchmarks/support/bm_times.h"
#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/pager/html_pager.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/html/view/html_print_view.h"
#include "engine/xgl/xgl_application.h"
#include "engine/xgl/xgl_print_target.h"
#include "engine/xgl/xgl_print_view.h"

namespace {

constexpr int kPages = 100;
std::string out_pdf, doc_file, tiny_file, chromium;

// The document: a chapter a page, each a heading and a few paragraphs.
const std::string& document_text() {
  static const std::string text = [] {
    std::string s = "<html><head><title>One hundred pages</title></head><body>";
    for (int i = 0; i < kPages; ++i) {
      s += std::string("<h1") + (i ? " style='page-break-before:always'" : "") + ">Chapter " + std::to_string(i + 1) +
           "</h1>";
      for (int p = 0; p < 4; ++p)
        s += "<p>Paragraph " + std::to_string(p + 1) +
             " of the chapter, long enough to wrap over a few lines of the page so that the text layout, the "
             "pagination of its lines and the drawing of its glyphs all take part in the work measured here.</p>";
    }
    return s + "</body></html>";
  }();
  return text;
}

// The application of the run: print views of the vector back end and an
// A4 printer at 300 dpi writing its jobs to the PDF file.
class printing_app : public xgl::application {
 public:
  tool::handle<html::view> create_print_view(html::view* host) override {
    return tool::handle<html::view>(new xgl::print_view(host, this));
  }
  tool::handle<gool::print_target> select_print_target(html::view*, const tool::ustring&) override {
    auto* t = new xgl::pdf_print_target(tool::string(out_pdf.c_str()));
    t->printer_name = tool::ustring(u"bench");
    t->dpi = gool::geom::size_t<int>(300, 300);
    t->page_size = gool::geom::size_t<int>(2480, 3508);
    t->page_rect = gool::geom::rect_t<int>(0, 0, 2480, 3508);
    return t;
  }
};

printing_app* app() {
  static printing_app* const a = [] {
    html::names_and_styles_init(true);
    auto* made = new printing_app;
    made->add_ref();
    if (!html::ctl_factory::find(tool::make_slice("pager"))) html::behavior::init_pager();
    return made;
  }();
  return a;
}

int engine_pages = 0;

void engine(benchmark::State& st) {
  for (auto _ : st) {
    dravin_bench::pager_host host(app());
    if (!host.pager) {
      st.SkipWithError("no pager");
      return;
    }
    host.open(document_text());
    engine_pages = host.pager->pages.size();
    if (!host.pager->print(*host.view, host.element, tool::array<int>())) st.SkipWithError("the job failed");
    host.close();
  }
}

double run_peer_ms(const std::string& file, const std::string& pdf) {
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = dravin_bench::spawn_quiet({chromium, "--headless", "--no-sandbox", "--disable-gpu",
                                               "--no-pdf-header-footer", "--print-to-pdf=" + pdf, "file://" + file});
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void peer(benchmark::State& st) {
  for (auto _ : st) {
    const double full = run_peer_ms(doc_file, out_pdf + ".peer.pdf");
    const double start = run_peer_ms(tiny_file, out_pdf + ".tiny.pdf");
    st.SetIterationTime((full > start ? full - start : 0) / 1000.0);
  }
}

int pdf_pages(const std::string& pdf) {
  const std::string cmd = "pdfinfo '" + pdf + "' 2>/dev/null | sed -n 's/^Pages: *//p'";
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return -1;
  int n = -1;
  if (std::fscanf(f, "%d", &n) != 1) n = -1;
  pclose(f);
  return n;
}

BENCHMARK(engine)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  chromium = dravin_bench::find_program("chromium");
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = tmp ? tmp : "/tmp";
  out_pdf = dir + "/bm_pager_print.pdf";
  doc_file = dir + "/bm_pager_print.htm";
  tiny_file = dir + "/bm_pager_print_tiny.htm";
  std::ofstream(doc_file) << document_text();
  std::ofstream(tiny_file) << "<html><body>x</body></html>\n";
  if (!chromium.empty())
    benchmark::RegisterBenchmark("peer", peer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::Initialize(&argc, argv);
  dravin_bench::timing_reporter reporter(false);  // wall time: the peer runs as another process
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.time("engine/iterations:3");
  const int ours_pages = pdf_pages(out_pdf);
  if (chromium.empty()) {
    std::printf("\nengine %.1f ms for %d pages (%d in the PDF); chromium is not installed: no peer\n", ours,
                engine_pages, ours_pages);
    return 0;
  }
  const double p = reporter.time("peer/iterations:3/manual_time");
  std::printf(
      "\nengine %.1f ms for %d pages (%d in the PDF), chromium %.1f ms (start-up subtracted) for %d pages; "
      "ratio engine / peer %.2f (goal 2 at most)\n",
      ours, engine_pages, ours_pages, p, pdf_pages(out_pdf + ".peer.pdf"), p > 0 ? ours / p : 0.0);
  return 0;
}
