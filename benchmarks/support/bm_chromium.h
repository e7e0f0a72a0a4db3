// Headless Chromium as a black-box peer of the benchmarks: where it is
// installed, and the DOM it dumps (--headless --dump-dom) after loading a
// page of the benchmark's own making, from which the figures a page script
// left in an attribute of the root element are read.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace dravin_bench {

// The path of the chromium executable on PATH; empty when there is none.
inline std::string find_chromium() {
  for (const char* name : {"chromium", "chromium-browser"}) {
    const std::string cmd = std::string("command -v ") + name + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) continue;
    char buf[512] = {0};
    const bool got = fgets(buf, sizeof buf, p) != nullptr;
    pclose(p);
    if (!got) continue;
    std::string path(buf);
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    if (!path.empty()) return path;
  }
  return std::string();
}

// The DOM Chromium dumps after loading `markup` from a file of a temporary
// folder (removed afterwards); empty when it did not run.
inline std::string chromium_dump_dom(const std::string& chromium, const std::string& markup) {
  char dir[] = "/tmp/bm_chromium.XXXXXX";
  if (!mkdtemp(dir)) return std::string();
  const std::string page = std::string(dir) + "/page.htm";
  {
    std::ofstream f(page);
    f << markup;
  }
  const std::string cmd = "'" + chromium + "' --headless --disable-gpu --no-first-run" +
                          std::string(geteuid() == 0 ? " --no-sandbox" : "") + " --dump-dom 'file://" + page +
                          "' 2>/dev/null";
  std::string dump;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) dump.append(buf, n);
    pclose(p);
  }
  std::remove(page.c_str());
  rmdir(dir);
  return dump;
}

// The value of the first attribute `name` in a dump (the root element's,
// where the page script puts its figures); empty when there is none.
inline std::string dumped_attribute(const std::string& dump, const std::string& name) {
  const std::string key = name + "=\"";
  const size_t at = dump.find(key);
  if (at == std::string::npos) return std::string();
  const size_t end = dump.find('"', at + key.size());
  return end == std::string::npos ? std::string() : dump.substr(at + key.size(), end - at - key.size());
}

// The load time a page script left in the root's "data-loaded" attribute
// (performance.now() at the page's end), the best of `runs` loads of the
// markup; negative when Chromium is not installed or left no figure.
inline double chromium_load_ms(const std::string& markup, int runs = 2) {
  const std::string chromium = find_chromium();
  if (chromium.empty()) return -1;
  double best = -1;
  for (int r = 0; r < runs; ++r) {
    const std::string got = dumped_attribute(chromium_dump_dom(chromium, markup), "data-loaded");
    const double t = got.empty() ? -1 : std::atof(got.c_str());
    if (t > 0 && (best < 0 || t < best)) best = t;
  }
  return best;
}

}  // namespace dravin_bench
