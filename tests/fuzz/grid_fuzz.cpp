// Fuzz target of grid layout: the input's lines are a grid's templates and
// its children's placements - the first the value of `flow`, the second
// and third `flow-columns` and `flow-rows`, each later line the style of
// one child (at most 24) - laid out in a headless view at two widths and
// painted. Every outcome must be boxes: no sanitizer report, no failed
// check, and work in proportion to the tracks the children use.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xgl/xgl_application.h"
#include "tests/support/fuzz_checks.h"
#include "tests/support/view_painting.h"

namespace {

void setup() {
  dravin_test::fuzz_checks();
  html::names_init(true);
}

std::vector<std::string> lines_of(const uint8_t* data, size_t size) {
  std::vector<std::string> out(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n')
      out.emplace_back();
    else
      out.back() += char(data[i]);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (setup(), true);
  (void)ready;
  const std::vector<std::string> lines = lines_of(data, size);
  auto line = [&](size_t i) { return i < lines.size() ? lines[i] : std::string(); };
  std::string page = "<html><head><style>#g { flow: " + line(0) + "; flow-columns: " + line(1) +
                     "; flow-rows: " + line(2) + "; }</style></head><body style='margin:0'><div id=g>";
  for (size_t i = 3; i < lines.size() && i < 27; ++i) page += "<div style=\"" + lines[i] + "\">" + "x</div>";
  page += "</div></body></html>";

  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(120, 80));
  v->set_app(xgl::app_instance());
  if (v->load_document_bytes(tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(page.data()), uint32_t(page.size())),
                             tool::string("file:///fuzz/grid.htm"))) {
    std::unique_ptr<test::xgl_surface> surface;
    test::paint_view(v.ptr(), surface, 120, 80);
    v->set_client_size(html::sizei(37, 300));
    test::paint_view(v.ptr(), surface, 37, 60);
  }
  test::close_view_page(v.ptr());
  return 0;
}
