// A virtual list over 1,000,000 records made on demand by index, through
// the vector back end: navigate("end"), then 1,000 jumps to seeded record
// indices, each laid out and painted. Prints the median and 95th-percentile
// time per jump and the peak resident size; the same run over 10,000
// records goes in a process of its own (this program, run again), and the
// peak sizes are compared (the goal: within 5 %, as the list holds only its
// window whatever the data set's size). Goal for the median: under 16 ms.
//
// Run without arguments; "--records N" runs one size and prints its figures
// as a line the parent reads.
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "benchmarks/support/bm_clock.h"
#include "benchmarks/support/bm_frame.h"
#include "engine/html/behaviors/lists/html_ctl_vlist.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/events/html_events.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/xgl/xgl_application.h"

namespace {

constexpr int width = 800, height = 600;

// Serves records by index: one DIV of text per record.
class records : public html::ctl {
 public:
  explicit records(int64_t n) : size(n) {}
  bool on_behavior_event(html::view& v, html::element* e, html::event_behavior& evt) override {
    if (evt.event_code() != html::behavior::CONTENT_REQUIRED_EVENT || evt.is_sinking()) return false;
    const int length = evt.data["length"].get_int(0);
    const tool::value start = evt.data["start"];
    const int where = evt.data["where"].get_int(0);
    int64_t low = 0;
    if (where == 1) {
      const int64_t first = start.is_undefined() ? 0 : start.get_int(0);
      for (int64_t i = first; i < first + length && i < size; ++i) e->append_child(record(v, i), &v);
      low = first - (e->element_count() - std::min<int64_t>(length, size - first));
    } else if (where == -1) {
      const int64_t last = start.is_undefined() ? size - 1 : start.get_int(0);
      low = std::max<int64_t>(0, last - length + 1);
      for (int64_t i = last; i >= low; --i) e->insert_child(0, record(v, i), &v);
    } else {
      low = start.get_int(0);
      e->remove_children(&v);
      for (int64_t i = low; i < low + length && i < size; ++i) e->append_child(record(v, i), &v);
    }
    tool::value data = evt.data;
    data.set_item(tool::value("morebefore"), tool::value(int(low)));
    data.set_item(tool::value("moreafter"), tool::value(int(size - low - e->element_count())));
    evt.data = data;
    return true;
  }
  tool::handle<html::element> record(html::view& v, int64_t i) {
    tool::handle<html::element> r = new html::element(html::tag_id(html::tag::T_DIV));
    r->append_child(new html::text(tool::ustring(tool::string(("record " + std::to_string(i)).c_str()))), nullptr);
    return r;
  }
  int64_t size;
};

long peak_rss_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// One size: the jump times' median and 95th percentile (ms) and the peak
// resident size (kB).
void run(int64_t n, double& median, double& p95, long& rss) {
  html::behavior::vlist_ctl::register_factory();
  dravin_bench::loaded_page l = dravin_bench::load_page(
      "<html><body style='margin:0'><div id=L style='behavior: virtual-list; height: 560px; overflow: scroll'>"
      "</div></body></html>",
      width, height, "file:///vlist.htm");
  html::element* e = l.d->find_by_id(tool::ustring(u"L"));
  tool::handle<records> data = new records(n);
  e->append_behavior(l.v, data);
  auto* vl = static_cast<html::behavior::vlist_ctl*>(e->find_behavior(tool::make_slice("virtual-list")));
  vl->navigate(*l.v, tool::value(tool::ustring(u"end")), tool::int_v());
  std::mt19937_64 seed(20261228);
  std::vector<double> times;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  {
    std::unique_ptr<xgl::canvas> canvas(new xgl::canvas(surface));
    tool::handle<xgl::graphics> gfx(new xgl::graphics(false, canvas.get()));
    gfx->set_box(gool::recti(0, 0, width, height));
    for (int i = 0; i < 1000; ++i) {
      const int64_t at = int64_t(seed() % uint64_t(n));
      const auto t0 = std::chrono::steady_clock::now();
      vl->navigate(*l.v, tool::value(int(at)), tool::int_v());
      l.d->set_height(l.v, l.d->set_width(l.v, width));
      gfx->fill_rect(gool::argb(255, 255, 255, 255), gool::recti(0, 0, width, height));
      l.v->graphics = gfx;
      l.v->paint(nullptr, false);
      canvas->flush();
      l.v->graphics = nullptr;
      times.push_back(dravin_bench::ms_since(t0));
    }
  }
  cairo_surface_destroy(surface);
  std::sort(times.begin(), times.end());
  median = times[times.size() / 2];
  p95 = times[times.size() * 95 / 100];
  rss = peak_rss_kb();
  l.v->set_doc(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  html::names_and_styles_init(true);
  if (argc == 3 && std::strcmp(argv[1], "--records") == 0) {
    double median = 0, p95 = 0;
    long rss = 0;
    run(std::atoll(argv[2]), median, p95, rss);
    std::printf("%.3f %.3f %ld\n", median, p95, rss);
    return 0;
  }
  struct figures {
    double median = 0, p95 = 0;
    long rss = 0;
  } big, small;
  for (auto [n, out] : {std::pair<int64_t, figures*>{1000000, &big}, {10000, &small}}) {
    const std::string cmd = std::string(argv[0]) + " --records " + std::to_string(n);
    FILE* p = popen(cmd.c_str(), "r");
    if (!p || std::fscanf(p, "%lf %lf %ld", &out->median, &out->p95, &out->rss) != 3) {
      std::fprintf(stderr, "the run over %lld records failed\n", (long long)n);
      return 1;
    }
    pclose(p);
  }
  std::printf("virtual list, 1,000 seeded jumps, each laid out and painted (ms a jump):\n");
  std::printf("  %-18s %10s %10s %12s\n", "records", "median", "95th", "peak RSS kB");
  std::printf("  %-18s %10.3f %10.3f %12ld\n", "1,000,000", big.median, big.p95, big.rss);
  std::printf("  %-18s %10.3f %10.3f %12ld\n", "10,000", small.median, small.p95, small.rss);
  std::printf("median at 1,000,000: %.3f ms (goal under 16): %s\n", big.median, big.median < 16 ? "met" : "not met");
  const double ratio = double(big.rss) / double(small.rss);
  std::printf("peak RSS ratio 1,000,000 / 10,000: %.3f (goal at most 1.05): %s\n", ratio,
              ratio <= 1.05 ? "met" : "not met");
  return 0;
}
