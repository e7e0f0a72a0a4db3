// The memory of ten print jobs in one session, through the printing back
// end dvapp prints with ("dravin-gfx=d2d": the Direct2D application, its
// print view and print target, cairo's PDF underneath), on a test printer
// (A4 at 300 dpi) whose jobs are PDF files: one host page and pager, a
// 500-page document paginated once and printed ten times.
//
// Prints the heap in use (glibc's mallinfo2) and the resident size after
// the first job and after the tenth, and what each job after the first
// adds (goal: flat, under 100 KB a job, against the 6.3 MB a job of
// 500 pages cost when each page's commands were copied and never freed).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchmarks/support/bm_pager_host.h"
#include "engine/d2d/d2d_application.h"
#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/pager/html_pager.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "platform/kernel/pl_command_line.h"
#include "platform/print/pl_print.h"

namespace {

constexpr int kPages = 500;
constexpr int kJobs = 10;

// The document: a section a page, a heading and two paragraphs each.
std::string document_text() {
  std::string s = "<html><head><title>Five hundred pages</title></head><body>";
  for (int i = 0; i < kPages; ++i)
    s += "<h2 style='page-break-before:always'>Section " + std::to_string(i + 1) +
         "</h2><p>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut "
         "labore et dolore magna aliqua.</p><p>Ut enim ad minim veniam, quis nostrud exercitation.</p>";
  return s + "</body></html>";
}

// The Direct2D application as the process's, as dvapp makes it.
d2d::application* print_app() {
  static d2d::application* const a = [] {
    html::names_and_styles_init(true);
    mswin::set_application_factories(&d2d::application_factory, nullptr);
    platform::set_command_line(u"bm_print_memory dravin-gfx=d2d");
    mswin::app();
    platform::set_command_line(nullptr);
    if (!html::ctl_factory::find(tool::make_slice("pager"))) html::behavior::init_pager();
    return d2d::app();
  }();
  return a;
}

double heap_mb() { return double(mallinfo2().uordblks) / (1024.0 * 1024.0); }

double resident_mb() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long size = 0, resident = 0;
  if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = 0;
  std::fclose(f);
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct job_memory {
  double heap, resident;
};
std::vector<job_memory> after_job;
int pages_paged = 0;

void ten_jobs(benchmark::State& st) {
  for (auto _ : st) {
    after_job.clear();
    d2d::application* app = print_app();
    if (!app) {
      st.SkipWithError("no Direct2D application");
      return;
    }
    dravin_bench::pager_host host(app);
    html::behavior::pager_ctl* p = host.pager;
    if (!p) {
      st.SkipWithError("no pager");
      return;
    }
    host.open(document_text());
    while (p->pagination_running()) p->pagination_step();
    pages_paged = p->pages.size();
    for (int job = 0; job < kJobs; ++job) {
      if (!p->print(*host.view, host.element, tool::array<int>())) {
        st.SkipWithError("the job failed");
        break;
      }
      malloc_trim(0);
      after_job.push_back({heap_mb(), resident_mb()});
    }
    host.close();
  }
}

BENCHMARK(ten_jobs)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string out = std::string(tmp ? tmp : "/tmp") + "/bm_print_memory.pdf";
  platform::print_destination printer;
  printer.name = u"Bench printer";
  printer.is_default = true;
  printer.media = "iso_a4_210x297mm";
  printer.dpi_x = printer.dpi_y = 300;
  printer.output = out;
  const std::vector<platform::print_destination> printers = {printer};
  platform::set_test_print_destinations(&printers);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  platform::set_test_print_destinations(nullptr);
  if (after_job.size() != size_t(kJobs)) {
    std::printf("\nten jobs: job %zu failed\n", after_job.size() + 1);
    return 1;
  }
  const job_memory first = after_job.front(), last = after_job.back();
  std::printf(
      "\nten jobs of %d pages in one session: heap in use %.1f MB after the first, %.1f after the tenth (%.0f KB a "
      "job after the first); resident %.1f MB and %.1f MB\n",
      pages_paged, first.heap, last.heap, (last.heap - first.heap) * 1024.0 / (kJobs - 1), first.resident,
      last.resident);
  return 0;
}
