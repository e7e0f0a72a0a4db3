// A fuzzing run of the SVG target for a fixed time: random path data from
// the commands and number forms of the grammar, random SVG documents from
// its elements and attributes (shapes, groups, uses, gradients, clips,
// transforms, styles), the hostile shapes that once held the window (a
// path past the bound of commands, a gradient past its bound of stops,
// uses of a long path, deep groups, many elements, elements past the bound
// in a nested root, text wider than any box on one line, HTML elements held
// by collapsed ones), then cuts and mutations of them all. Files or folders
// named on the command line are run as well (to replay what a run found).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/fuzz_corpus.h"

// fontconfig keeps its caches to the end of the process, as in the tests'
// main.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

dravin_test::corpus_random rng(0x5F6A11D47E2C9B01ull);
uint32_t next(uint32_t below) { return rng.next(below); }
template <size_t N> const char* pick(const char* const (&list)[N]) { return list[next(N)]; }

const char* const commands[] = {"M", "m", "L", "l", "H", "h", "V", "v", "C", "c", "S",
                                "s", "Q", "q", "T", "t", "A", "a", "Z", "z", "X", ""};
const char* const numbers[] = {"0",     "1",       "-1",    "10",  "2.5",  ".5", "-.5e2", "1e38",  "1e39",
                               "-1e39", "3e-9",    "1.2.3", "0 0", "1,1",  "1,", ",",     "+4",    "1e",
                               "nan",   "9999999", "0 1",   "1 0", "-0.0", "00", "5-5",   "1.5e+3"};
const char* const shapes[] = {"rect", "circle", "ellipse", "line", "polyline", "polygon", "path", "use", "text"};
const char* const attrs[] = {"x",         "y",
                             "width",     "height",
                             "r",         "rx",
                             "ry",        "cx",
                             "cy",        "x1",
                             "x2",        "y1",
                             "y2",        "stroke-width",
                             "fill",      "stroke",
                             "opacity",   "transform",
                             "viewBox",   "points",
                             "d",         "style",
                             "clip-path", "stroke-dasharray",
                             "fill-rule", "preserveAspectRatio"};
const char* const values[] = {"0",
                              "10",
                              "-5",
                              "50%",
                              "1e30",
                              "red",
                              "none",
                              "url(#g)",
                              "url(#c)",
                              "url(#missing)",
                              "rotate(45)",
                              "matrix(1,0,1,1,0,0)",
                              "scale(0)",
                              "scale(1e30)",
                              "translate(5 5) skewX(30)",
                              "0 0 10 10",
                              "0 0 0 0",
                              "-1 -1 -2 -2",
                              "1 2 3",
                              "evenodd",
                              "xMidYMid slice",
                              "fill:blue;stroke:red",
                              "5,1e9,0"};

std::string path_data() {
  std::string out;
  for (int i = 0, n = 1 + int(next(12)); i < n; ++i) {
    out += pick(commands);
    for (int k = 0, m = int(next(8)); k < m; ++k) out += std::string(next(3) ? " " : ",") + pick(numbers);
    out += next(2) ? " " : "";
  }
  return out;
}

std::string element(int depth) {
  if (depth > 3 || next(4) == 0) {
    std::string e = std::string("<") + pick(shapes);
    for (int i = 0, n = 1 + int(next(5)); i < n; ++i) {
      const char* a = pick(attrs);
      const std::string v = a == std::string("d") || a == std::string("points") ? path_data() : pick(values);
      e += std::string(" ") + a + "='" + v + "'";
    }
    if (next(3) == 0) e += " xlink:href='#" + std::string(next(2) ? "p" : "g1") + "'";
    if (next(4) == 0) e += " id=p";
    return e + "/>";
  }
  switch (next(5)) {
    case 0: {
      std::string g = "<linearGradient id=g x2=" + std::string(pick(numbers)) + ">";
      for (int i = 0, n = int(next(6)); i < n; ++i)
        g += "<stop offset='" + std::string(pick(values)) + "' stop-color='" + pick(values) + "'/>";
      return g + "</linearGradient>";
    }
    case 1: return "<clipPath id=c>" + element(depth + 1) + "</clipPath>";
    case 2: return "<defs>" + element(depth + 1) + "</defs>";
    case 3: return "<style>rect { fill: " + std::string(pick(values)) + " }</style>";
    default: {
      std::string g = "<g id=g1 transform='" + std::string(pick(values)) + "'>";
      for (int i = 0, n = int(next(4)); i < n; ++i) g += element(depth + 1);
      return g + "</g>";
    }
  }
}

std::string document() {
  std::string d = "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::string(pick(values)) + "' height='20'" +
                  (next(2) ? " viewBox='" + std::string(pick(values)) + "'" : "") + ">";
  for (int i = 0, n = 1 + int(next(5)); i < n; ++i) d += element(0);
  return d + "</svg>";
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::vector<uint8_t> bytes_of(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::vector<std::vector<uint8_t>> seeds() {
  std::vector<std::vector<uint8_t>> out;
  for (int i = 0; i < 20; ++i) out.push_back(bytes_of(path_data()));
  for (int i = 0; i < 40; ++i) out.push_back(bytes_of(document()));
  return out;
}

void run(const std::string& s) { LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

}  // namespace

int main(int argc, char** argv) {
  int count = dravin_test::replay_arguments(argc, argv);
  // The hostile shapes, once each.
  const std::string head = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='40'>";
  const std::string hostile[] = {
      "M0 0" + repeat(" l1 1", 110000),
      head + "<path d='M0 0" + repeat(" l1 1", 110000) + "'/></svg>",
      head + "<polygon points='" + repeat("1,2 3,4 ", 60000) + "'/></svg>",
      head + "<linearGradient id=g>" + repeat("<stop offset=0.5 stop-color=red />", 1100) +
          "</linearGradient><rect width=9 height=9 fill='url(#g)'/></svg>",
      head + "<path id=p d='M0 0" + repeat(" l1 1", 20000) + "'/>" + repeat("<use xlink:href='#p'/>", 10) + "</svg>",
      head + repeat("<g>", 3000) + "<rect width=9 height=9 />" + repeat("</g>", 3000) + "</svg>",
      head + repeat("<rect width=1 height=1 />", 12000) + "</svg>",
      head + "<g><svg><path d='M0 0" + repeat(" l1 1", 100010) + "'/>" + repeat("<circle r=1 />", 2000) +
          "</svg></g><rect width=9 height=9 /></svg>",
      head + "<text x=-30000 y=10>" + repeat("Wide ", 3000) + "</text></svg>",
      head + "<clipPath><s></clipPath><style>r</style><title>t<b>b</b></title></svg>",
  };
  for (const std::string& h : hostile) {
    run(h);
    ++count;
  }
  // Then the generated seeds, their cuts and mutations for a fixed time.
  count += dravin_test::run_byte_corpus(seeds(), rng, 1000000, 4, 0, dravin_test::fuzz_seconds(3));
  std::printf("svg fuzz corpus: %d inputs\n", count);
  return 0;
}
