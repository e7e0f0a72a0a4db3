// Style resolution of a generated document of 10,000 elements under a sheet
// of 1,000 rules, against litehtml (a black-box peer, never linked by the
// engine) parsing and styling the same markup and sheet in the same run.
//
//   engine_parse_and_style   markup into a document, then every element's
//                            style resolved (the work litehtml's document
//                            creation does)
//   engine_first_resolution  every element's style resolved on a parsed
//                            document whose styles were dropped
//   engine_restyle_one_class the root's class changes, the subtree's styles
//                            are dropped as the view's restyle drops them,
//                            and they are resolved again
//   engine_edit_root_class   the root's class changes through the
//                            engine's attribute edit (the restyle it makes
//                            of what the change reaches), then the styles
//                            it dropped are resolved again
//   engine_edit_leaf_class   the same for one leaf in the middle of the
//                            document
//   litehtml_parse_and_style litehtml's document from the same markup
//
// After the runs it prints elements per second, the sharing ratio (elements
// that took their previous sibling's record without a cascade) and the
// ratios against the goals: first resolution at least twice as fast as
// litehtml's parse and style, a restyle after one class change under a
// tenth of the first resolution, and one leaf's class change under a
// thousandth.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "benchmarks/support/bm_markup.h"
#include "benchmarks/support/bm_times.h"
#include "benchmarks/support/litehtml_null_container.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"

namespace {

constexpr int kElements = 10000;
constexpr int kRules = 1000;
constexpr int kClasses = 60;

std::string cls(std::mt19937& rng) { return "c" + std::to_string(rng() % kClasses); }

// Rules of the shapes real sheets use: classes, tags with classes, child
// and descendant combinators, ids, attributes and states.
const std::string& sheet_text() {
  static const std::string sheet = [] {
    std::mt19937 rng(7);
    static const char* const tags[] = {"div", "p", "span", "li", "ul", "a", "b", "section"};
    static const char* const decls[] = {
        "color: #336699",    "margin: 2px 4px",          "padding: 1px",           "width: 50%",
        "font-size: 12pt",   "line-height: 1.4",         "border: 1px solid #ccc", "text-align: center",
        "font-weight: bold", "background-color: #f0f0f0"};
    std::string s;
    for (int i = 0; i < kRules; ++i) {
      switch (i % 6) {
        case 0: s += "." + cls(rng); break;
        case 1: s += std::string(tags[rng() % 8]) + "." + cls(rng); break;
        case 2: s += "." + cls(rng) + " > " + tags[rng() % 8]; break;
        case 3: s += "." + cls(rng) + " " + tags[rng() % 8] + "." + cls(rng); break;
        case 4: s += "#e" + std::to_string(rng() % kElements); break;
        default: s += std::string(tags[rng() % 8]) + "[title]:hover"; break;
      }
      s += " { " + std::string(decls[rng() % 10]) + "; " + decls[rng() % 10] + " }\n";
    }
    return s;
  }();
  return sheet;
}

// Sections of paragraphs with inline elements and lists, 10,000 elements
// in all, classes drawn from a small set so that siblings repeat.
const std::string& document_text() {
  static const std::string doc = [] {
    std::mt19937 rng(2024);
    std::string s =
        "<html><head><style>\n"
        // The peer is given no master sheet: the displays the
        // engine's master sheet gives these elements are stated,
        // so that both sides resolve the same boxes.
        "html, body, section, p, ul, li { display: block }\n"
        "head, style { display: none }\n"
        "html, body { margin: 0; padding: 0 }\n" +
        sheet_text() + "</style></head><body class=root>\n";
    int n = 2;  // body and head
    int id = 0;
    while (n < kElements) {
      s += "<section class=\"" + cls(rng) + "\">";
      ++n;
      for (int p = 0; p < 4 && n < kElements; ++p) {
        s += "<p class=\"para\">text <b>bold</b> and <span class=\"" + cls(rng) + "\" id=e" + std::to_string(id++) +
             ">span</span></p>";
        n += 3;
      }
      s += "<ul class=list>";
      ++n;
      for (int i = 0; i < 8 && n < kElements; ++i, ++n) s += "<li class=item>item</li>";
      s += "</ul></section>\n";
    }
    s += "</body></html>\n";
    return s;
  }();
  return doc;
}

tool::handle<html::document> parse(html::view* v) {
  return dravin_bench::parse_markup(v, document_text(), "file:///bench.htm");
}

// Every element of the subtree, in document order.
void collect(html::element* root, std::vector<html::element*>& out) {
  out.push_back(root);
  for (const tool::handle<html::node>& c : root->children)
    if (c->is_element()) collect(static_cast<html::element*>(c.ptr()), out);
}

void drop_all(html::element* root) { root->reset_styles_deep(); }

void engine_parse_and_style(benchmark::State& st) {
  tool::handle<html::headless_view> v = new html::headless_view;
  for (auto _ : st) {
    tool::handle<html::document> d = parse(v);
    d->ensure_subtree_styles(v);
    d->set_view(nullptr);
  }
}

void engine_first_resolution(benchmark::State& st) {
  tool::handle<html::headless_view> v = new html::headless_view;
  tool::handle<html::document> d = parse(v);
  for (auto _ : st) {
    st.PauseTiming();
    drop_all(d);
    st.ResumeTiming();
    d->ensure_subtree_styles(v);
  }
  std::vector<html::element*> all;
  collect(d, all);
  int shared = 0;
  for (html::element* e : all) {
    html::element* prev = e->prev_element_sibling();
    if (prev && e->find_shareable_style() == prev->c_style.ptr() && e->c_style.ptr() == prev->c_style.ptr()) ++shared;
  }
  st.counters["elements"] = double(all.size());
  st.counters["shared"] = double(shared);
  st.counters["elements/s"] = benchmark::Counter(double(all.size()), benchmark::Counter::kIsIterationInvariantRate);
  d->set_view(nullptr);
}

void engine_restyle_one_class(benchmark::State& st) {
  tool::handle<html::headless_view> v = new html::headless_view;
  tool::handle<html::document> d = parse(v);
  d->ensure_subtree_styles(v);
  html::element* body = d->find_descendant_by_tag(html::tag::T_BODY, false, true);
  bool flip = false;
  for (auto _ : st) {
    flip = !flip;
    body->attributes.set(html::ATTR_CLASS, tool::ustring(flip ? u"root c1" : u"root"));
    body->reset_styles_deep();  // what the view's restyle does with the subtree
    d->ensure_subtree_styles(v);
  }
  d->set_view(nullptr);
}

// Resolves every style below `root` and below its later siblings, the
// elements a class change of `root` can restyle; an element the edit
// restyled may sit below elements it left alone, so the walk does not
// stop at resolved ones.
void resolve_reached(html::view* v, html::element* root) {
  for (html::element* s = root; s; s = s->next_element_sibling()) {
    std::vector<html::element*> all;
    collect(s, all);
    for (html::element* e : all) e->used_style(v);
  }
}

// Flips a class of the element through the engine's attribute edit.
void edit_class(benchmark::State& st, html::element* e, html::view* v, const char16_t* a, const char16_t* b) {
  bool flip = false;
  for (auto _ : st) {
    flip = !flip;
    html::set_attr(e, html::ATTR_CLASS, tool::ustring(flip ? b : a), v);
    resolve_reached(v, e);
  }
}

void engine_edit_root_class(benchmark::State& st) {
  tool::handle<html::headless_view> v = new html::headless_view;
  tool::handle<html::document> d = parse(v);
  d->ensure_subtree_styles(v);
  edit_class(st, d->find_descendant_by_tag(html::tag::T_BODY, false, true), v, u"root", u"root c1");
  d->set_view(nullptr);
}

void engine_edit_leaf_class(benchmark::State& st) {
  tool::handle<html::headless_view> v = new html::headless_view;
  tool::handle<html::document> d = parse(v);
  d->ensure_subtree_styles(v);
  html::element* leaf = d->find_by_id(tool::ustring(u"e1000"));
  const tool::ustring was = leaf->attributes.get(html::ATTR_CLASS);
  const tool::ustring other = was + tool::ustring(u" c1");
  edit_class(st, leaf, v, was.c_str(), other.c_str());
  d->set_view(nullptr);
}

void litehtml_parse_and_style(benchmark::State& st) {
  dravin_bench::null_container container;
  litehtml::context ctx;
  for (auto _ : st) {
    litehtml::document::ptr d = litehtml::document::createFromString(document_text().c_str(), &container, &ctx);
    benchmark::DoNotOptimize(d.get());
  }
}

}  // namespace

int main(int argc, char** argv) {
  html::names_and_styles_init(true);
  html::stock_style_bag();  // the master sheet is read once, before any timing
  benchmark::RegisterBenchmark("engine_parse_and_style", engine_parse_and_style)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("engine_first_resolution", engine_first_resolution)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("engine_restyle_one_class", engine_restyle_one_class)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("engine_edit_root_class", engine_edit_root_class)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("engine_edit_leaf_class", engine_edit_leaf_class)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("litehtml_parse_and_style", litehtml_parse_and_style)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  dravin_bench::timing_reporter reporter(true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.time("engine_parse_and_style"), first = reporter.time("engine_first_resolution"),
               restyle = reporter.time("engine_restyle_one_class"), peer = reporter.time("litehtml_parse_and_style"),
               root_edit = reporter.time("engine_edit_root_class"), leaf_edit = reporter.time("engine_edit_leaf_class");
  std::printf("\nelements: %d, rules: %d\n", kElements, kRules);
  if (ours > 0 && peer > 0)
    std::printf("speed-up of parse and style (litehtml time / engine time), goal >= 2: %.2f\n", peer / ours);
  if (first > 0 && restyle > 0)
    std::printf("restyle after one class change / first resolution, goal < 0.1: %.3f\n", restyle / first);
  if (first > 0 && root_edit > 0)
    std::printf("root class edit / first resolution, goal < 0.1: %.4f\n", root_edit / first);
  if (first > 0 && leaf_edit > 0)
    std::printf("leaf class edit / first resolution, goal < 0.001: %.6f\n", leaf_edit / first);
  benchmark::Shutdown();
  return 0;
}
