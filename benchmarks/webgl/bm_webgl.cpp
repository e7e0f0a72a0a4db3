// The WebGL canvas's GL thread and presentation, one run each:
//
//   handover  500 drawArrays and 500 uniform4f calls through the canvas's
//             members (one handover each, with its error check) against the
//             same 1,000 GL calls made directly in one command on the GL
//             thread; prints both times and the ratio.
//   present   a 1024 x 768 canvas cleared and painted: the flush command
//             with its read-back into the shown bitmap. Goal: under 8 ms a
//             frame.
//   upload    texImage2D of a 1024 x 1024 engine image (converted to RGBA
//             on the UI thread) against the same bytes from a typed array's
//             view; prints both and the ratio. Goal: within 3 times.
//   read      readPixels of the 1024 x 768 canvas into a typed array's
//             view. Goal: under 10 ms.
//
// The canvas runs in a headless view whose window context is OpenGL on
// Mesa's surfaceless EGL (llvmpipe). Each side is the best of five rounds.
#include "engine/webgl/webgl_gl_api.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "benchmarks/support/bm_clock.h"
#include "benchmarks/support/bm_markup.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/webgl/webgl_canvas.h"
#include "engine/xgl/xgl_application.h"
#include "engine/xgl/xgl_gl_window_context.h"

namespace {

using clock_type = std::chrono::steady_clock;

// The byte view a script typed array gives (a Uint8Array over its memory).
class typed_bytes : public tool::object_proxy {
 public:
  explicit typed_bytes(size_t n) : data(n, 0) {}
  bool get_typed_bytes(tool::slice<unsigned char>& bytes, int& element_size, bool& is_signed, bool& is_float) override {
    bytes = tool::slice<unsigned char>(data.data(), uint32_t(data.size()));
    element_size = 1;
    is_signed = is_float = false;
    return true;
  }
  std::vector<unsigned char> data;
};

template <class F> double best_of_five(F body) {
  double best = 1e300;
  for (int r = 0; r < 5; ++r) {
    const double t = body();
    if (t < best) best = t;
  }
  return best;
}

class memory_window : public xgl::window_host {
 public:
  gool::geom::size_t<int> get_client_size() override { return {64, 48}; }
  uintptr_t get_native_window() override { return 1; }
  void show_frame(const uint8_t*, int, int, int) override {}
  void update_layered(const uint8_t*, int, int, int) override {}
};

class gl_view : public html::headless_view {
 public:
  explicit gl_view(xgl::window_context* c) : html::headless_view(html::sizei(1100, 800)), context(c) {}
  int backend_kind() override { return 5; }
  gool::gl_host* get_gl_host() override { return context; }
  xgl::window_context* context;
};

const char* const vs =
    "#version 100\nattribute vec2 pos; uniform vec4 tint; varying vec4 v;"
    "void main() { v = tint; gl_Position = vec4(pos, 0.0, 1.0); }";
const char* const fs = "#version 100\nprecision mediump float; varying vec4 v; void main() { gl_FragColor = v; }";

}  // namespace

int main() {
  memory_window w;
  xgl::surface_params params;
  params.accept_software = true;
  tool::handle<xgl::window_context> context = xgl::make_gl_window_context(&w, params);
  if (!context) {
    std::printf("bm_webgl: EGL makes no OpenGL context here\n");
    return 0;
  }
  html::behavior::init_webgl();
  tool::handle<gl_view> v = new gl_view(context);
  v->set_app(xgl::app_instance());
  tool::handle<html::document> d = dravin_bench::parse_markup(
      v, "<html><body style='margin:0'><div id='c' width='1024' height='768'></div></body></html>",
      "file:///bench/webgl.htm");
  v->set_doc(d);
  const tool::ustring selector(u"#c");
  html::element* e = html::find_first(nullptr, d, selector.chars(), false, true);
  if (!e) return 1;
  tool::handle<html::ctl> b = html::create_behavior(e, tool::make_slice("webgl"));
  auto* g = static_cast<webgl::WebGL*>(b.ptr());
  if (!e->append_behavior(v, b)) {
    std::printf("bm_webgl: the canvas did not attach\n");
    return 1;
  }

  // a program, a buffer with one triangle and the uniform's location
  tool::value prog = g->createProgram();
  auto* p = webgl::WebGLProgram::from_value(prog, g->objects());
  for (auto [type, text] : {std::pair{GL_VERTEX_SHADER, vs}, {GL_FRAGMENT_SHADER, fs}}) {
    tool::value s = g->createShader(type);
    auto* sh = webgl::WebGLShader::from_value(s, g->objects());
    g->shaderSource(sh, tool::string(text));
    g->compileShader(sh);
    g->attachShader(p, sh);
  }
  g->linkProgram(p);
  g->useProgram(p);
  tool::value buf = g->createBuffer();
  g->bindBuffer(GL_ARRAY_BUFFER, webgl::WebGLBuffer::from_value(buf, g->objects()));
  g->bufferData(GL_ARRAY_BUFFER, tool::value(24), tool::value(int(GL_STATIC_DRAW)), tool::value(), tool::value());
  g->vertexAttribPointer(0, 2, GL_FLOAT, false, 0, 0);
  g->enableVertexAttribArray(0);
  tool::value loc = g->getUniformLocation(p, tool::string("tint"));
  auto* tint = webgl::WebGLUniformLocation::from_value(loc, g->objects());

  constexpr int kCalls = 500;
  const double through = best_of_five([&] {
    const auto t0 = clock_type::now();
    for (int i = 0; i < kCalls; ++i) {
      g->uniformNf(4, tint, 1.0f, float(i) / kCalls, 0.0f, 1.0f);
      g->drawArrays(GL_TRIANGLES, 0, 3);
    }
    g->finish();
    return dravin_bench::ms_since(t0);
  });
  const int location = tint->name;
  const double direct = best_of_five([&] {
    const auto t0 = clock_type::now();
    g->run([location] {
      webgl::gl_functions& gl = webgl::gl_api();
      for (int i = 0; i < kCalls; ++i) {
        gl.Uniform4f(location, 1.0f, float(i) / kCalls, 0.0f, 1.0f);
        gl.DrawArrays(GL_TRIANGLES, 0, 3);
      }
      gl.Finish();
      return tool::value();
    });
    return dravin_bench::ms_since(t0);
  });
  std::printf("handover: %d draws and %d uniform sets %.2f ms, direct GL calls %.2f ms, ratio %.2f\n", kCalls, kCalls,
              through, direct, through / direct);

  const double frame = best_of_five([&] {
    g->clear(GL_COLOR_BUFFER_BIT);
    const auto t0 = clock_type::now();
    g->draw_content(v, e, nullptr, gool::geom::point_t<int>());
    return dravin_bench::ms_since(t0);
  });
  const auto* shown = g->shown_target();
  std::printf("present: %d x %d read back and shown in %.2f ms a frame (goal 8 ms)\n", shown ? shown->size.x : 0,
              shown ? shown->size.y : 0, frame);
  // uploads: an engine image against the same bytes from a typed array
  constexpr int kSide = 1024;
  tool::handle<gool::bitmap> picture(new gool::bitmap(gool::sizei(kSide, kSide), true, true));
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      picture->pixel(x, y) = gool::argb(uint8_t(x), uint8_t(y), 128, uint8_t(64 + (x & 127)));
  tool::value image;
  image.set_resource(picture);
  tool::handle<typed_bytes> upload_bytes(new typed_bytes(size_t(kSide) * kSide * 4));
  const tool::value bytes = tool::value::make_object_proxy(upload_bytes, 6);
  tool::value tex = g->createTexture();
  g->bindTexture(GL_TEXTURE_2D, webgl::WebGLTexture::from_value(tex, g->objects()));
  const tool::value from_image[6] = {tool::value(int(GL_TEXTURE_2D)),    tool::value(0),
                                     tool::value(int(GL_RGBA)),          tool::value(int(GL_RGBA)),
                                     tool::value(int(GL_UNSIGNED_BYTE)), image};
  const tool::value from_bytes[9] = {tool::value(int(GL_TEXTURE_2D)),
                                     tool::value(0),
                                     tool::value(int(GL_RGBA)),
                                     tool::value(kSide),
                                     tool::value(kSide),
                                     tool::value(0),
                                     tool::value(int(GL_RGBA)),
                                     tool::value(int(GL_UNSIGNED_BYTE)),
                                     bytes};
  bool uploaded = true;
  const double image_ms = best_of_five([&] {
    const auto t0 = clock_type::now();
    uploaded = uploaded && g->texImage2D(6, from_image).is_undefined();
    g->finish();
    return dravin_bench::ms_since(t0);
  });
  const double bytes_ms = best_of_five([&] {
    const auto t0 = clock_type::now();
    uploaded = uploaded && g->texImage2D(9, from_bytes).is_undefined();
    g->finish();
    return dravin_bench::ms_since(t0);
  });
  const double convert_ms = best_of_five([&] {
    const auto t0 = clock_type::now();
    tool::array<uint8_t> px = g->bitmap_pixels(picture);
    return px.size() ? dravin_bench::ms_since(t0) : 0.0;
  });
  std::printf("upload: the conversion alone %.2f ms\n", convert_ms);
  std::printf("upload: %d x %d engine image %.2f ms, typed array %.2f ms, ratio %.2f (goal 3)%s\n", kSide, kSide,
              image_ms, bytes_ms, image_ms / bytes_ms, uploaded ? "" : " (an upload failed)");

  tool::handle<typed_bytes> read_bytes(new typed_bytes(size_t(1024) * 768 * 4));
  const tool::value into = tool::value::make_object_proxy(read_bytes, 6);
  bool read = true;
  const double read_ms = best_of_five([&] {
    const auto t0 = clock_type::now();
    read = read && g->readPixels(0, 0, 1024, 768, GL_RGBA, GL_UNSIGNED_BYTE, into).is_undefined();
    return dravin_bench::ms_since(t0);
  });
  std::printf("read: readPixels of 1024 x 768 in %.2f ms (goal 10 ms)%s\n", read_ms, read ? "" : " (refused)");
  e->detach_behavior(v, g);
  v->set_doc(nullptr);
  return 0;
}
