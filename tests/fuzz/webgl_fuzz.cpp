// Fuzz target of the WebGL canvas: the input is a replay of calls with
// arguments in the byte code of webgl_fuzz_code.h, run through the canvas's
// method table (the members a script calls, with values as the script host
// converts them) on a fresh canvas of a headless view drawn by raster (the
// offscreen context of Mesa's software GL), with a small GL memory budget.
// Every outcome must be values and error values: no sanitizer report, no
// failed check, no call that hangs.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/html/base/html_engine_options.h"
#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/tool/tl_ustring.h"
#include "engine/webgl/webgl_canvas.h"
#include "engine/webgl/webgl_script.h"
#include "engine/xgl/xgl_application.h"
#include "engine/xgl/xgl_offscreen_gl.h"
#include "tests/fuzz/webgl_fuzz_code.h"
#include "tests/support/fuzz_checks.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"
#include "tests/support/view_painting.h"

namespace {

using namespace webgl_fuzz;

class raster_view : public dravin_test::test_view {
 public:
  int backend_kind() override { return 4; }
  gool::gl_host* get_gl_host() override { return &xgl::offscreen_gl(); }
};

// A writable typed array of the script host's kind.
class typed_array : public tool::object_proxy {
 public:
  typed_array(size_t count, int element, bool is_float, uint8_t fill)
      : bytes(count * size_t(element), fill), element(element), is_float(is_float) {}
  bool get_typed_bytes(tool::slice<unsigned char>& out, int& size, bool& is_signed, bool& floats) override {
    out = tool::slice<unsigned char>(bytes.data(), uint32_t(bytes.size()));
    size = element;
    is_signed = false;
    floats = is_float;
    return true;
  }
  std::vector<uint8_t> bytes;
  int element;
  bool is_float;
};

struct reader {
  const uint8_t* p;
  size_t n;
  bool done() const { return n == 0; }
  uint8_t byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  uint32_t bytes(int count) {
    uint32_t v = 0;
    for (int i = 0; i < count; ++i) v |= uint32_t(byte()) << (8 * i);
    return v;
  }
};

tool::value argument(reader& r, const tool::value (&kept)[slots]) {
  switch (r.byte() % tag_count) {
    case int8: return tool::value(int(int8_t(r.byte())));
    case constant: return tool::value(int(webgl::webgl_constants[r.bytes(2) % 379].value));
    case edge: {
      const double d = edges[r.byte() % edge_count];
      if (d == double(int32_t(d)) && d == d) return tool::value(int(d));
      return tool::value(d);
    }
    case int32: return tool::value(int(int32_t(r.bytes(4))));
    case float32: {
      const uint32_t bits = r.bytes(4);
      float f;
      std::memcpy(&f, &bits, 4);
      return tool::value(double(f));
    }
    case typed: {
      const uint8_t kind = r.byte();
      const size_t count = r.bytes(2) % 4097;
      const int element = (kind & 3) == 0 ? 1 : (kind & 3) == 1 ? 2 : 4;
      return tool::value::make_object_proxy(new typed_array(count, element, (kind & 3) == 3, r.byte()), 6);
    }
    case object: return kept[r.byte() % slots];
    case null: return tool::value::make_null();
    case undefined: return tool::value();
    case text: return tool::value(tool::utf8_to_ustring(tool::make_slice(texts[r.byte() % text_count])));
    case list: {
      tool::value a = tool::value::make_array(0);
      for (int i = r.byte() % 17; i > 0; --i) a.push(tool::value(int(int8_t(r.byte()))));
      return a;
    }
    default: return tool::value(r.byte() != 0);
  }
}

// The argument positions of a draw's vertex and instance counts.
void bound_draw_counts(const char* name, tool::value* args, uint32_t argc) {
  int at[2] = {-1, -1};
  if (!std::strcmp(name, "drawArrays")) at[0] = 2;
  if (!std::strcmp(name, "drawElements")) at[0] = 1;
  if (!std::strcmp(name, "drawArraysInstanced")) at[0] = 2, at[1] = 3;
  if (!std::strcmp(name, "drawElementsInstanced")) at[0] = 1, at[1] = 4;
  for (int i : at) {
    if (i < 0 || uint32_t(i) >= argc || !args[i].is_number()) continue;
    const double d = args[i].get_double(0);
    if (d > 65536 || d < -65536 || d != d) args[i] = tool::value(65536);
  }
}

void setup() {
  dravin_test::fuzz_checks();
  html::names_and_styles_init(true);
  html::behavior::init_webgl();
  // a small budget: storage past it is refused, so no input takes much
  html::options().webgl_memory_mib.store(16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (setup(), true);
  (void)ready;
  if (!xgl::offscreen_gl().available()) return 0;
  tool::handle<raster_view> v = new raster_view();
  v->set_app(xgl::app_instance());
  v->set_client_size(gool::sizei(96, 64));
  tool::handle<html::document> d = dravin_test::parse(
      "<html><body style='margin:0'><div id='c' style='width:64px; height:48px'></div></body></html>", v,
      "file:///fuzz/index.htm");
  v->set_doc(d);
  std::unique_ptr<test::xgl_surface> surface;
  test::paint_view(v, surface, 96, 64);
  html::element* e = html::find_first(nullptr, d, tool::make_slice(u"#c"), false, true);
  tool::handle<html::ctl> b = e ? html::create_behavior(e, tool::make_slice("webgl")) : nullptr;
  if (b && e->append_behavior(v, b)) {
    auto* g = static_cast<webgl::WebGL*>(b.ptr());
    tool::value kept[slots];
    int next_slot = 0;
    reader r{data, size};
    for (int calls = 0; calls < 256 && !r.done(); ++calls) {
      const uint8_t op = r.byte();
      if (op == paint_op) {
        test::paint_view(v, surface, 96, 64);
        continue;
      }
      const webgl::method_entry& m = webgl::webgl_methods[op % 169];
      const uint32_t argc = r.byte() % 12;
      tool::value args[12];
      for (uint32_t i = 0; i < argc; ++i) args[i] = argument(r, kept);
      bound_draw_counts(m.name, args, argc);
      tool::value out;
      try {
        out = m.call(*g, webgl::arguments(*g, argc, args));
      } catch (const std::runtime_error&) {
      }
      if (out.get_asset()) kept[next_slot++ % slots] = out;
    }
    for (tool::value& k : kept) k = tool::value();
    e->detach_behavior(v, g);
  }
  v->set_doc(nullptr);
  return 0;
}
