// Test support for the WebGL canvas: a headless view whose back end answers
// OpenGL with a window context on Mesa's surfaceless EGL (llvmpipe), or
// raster with the offscreen host the raster windows lend (a standalone
// context on the same EGL), a page with one canvas element and its context
// in the script variable "gl", shader helpers, and a runner of script cases
// on fresh canvases.
#pragma once

#include <atomic>

// GLEW first: it must come before any GL header
#include "engine/webgl/webgl_gl_api.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/tool/tl_ustring.h"
#include "engine/webgl/webgl_canvas.h"
#include "engine/xgl/xgl_application.h"
#include "engine/xgl/xgl_gl_window_context.h"
#include "engine/xgl/xgl_offscreen_gl.h"
#include "tests/support/report_recorder.h"
#include "tests/support/script_page.h"
#include "tests/support/test_view.h"
#include "tests/support/view_painting.h"
#include "tests/support/xgl_surface.h"

namespace webgl_test {

using webgl::WebGL;

class memory_window : public xgl::window_host {
 public:
  gool::geom::size_t<int> get_client_size() override { return {64, 48}; }
  uintptr_t get_native_window() override { return 1; }
  void show_frame(const uint8_t*, int, int, int) override {}
  void update_layered(const uint8_t*, int, int, int) override {}
};

// The window context every test shares (made once: EGL displays are
// process-wide).
inline xgl::window_context* shared_gl() {
  static memory_window w;
  static tool::handle<xgl::window_context> c = [] {
    xgl::surface_params p;
    p.accept_software = true;
    return xgl::make_gl_window_context(&w, p);
  }();
  return c.ptr();
}

// A host that makes no contexts (the defaults: unavailable, with their
// reason).
inline gool::gl_host* empty_host() {
  static gool::gl_host none;
  return &none;
}

// A host that says it can make contexts but makes none.
inline gool::gl_host* failing_host() {
  struct failing : gool::gl_host {
    bool available(tool::string*) override { return true; }
  };
  static failing none;
  return &none;
}

// The offscreen host, counting the contexts it made and deleted.
class counting_host : public gool::gl_host {
 public:
  bool available(tool::string* why) override { return xgl::offscreen_gl().available(why); }
  void* create_shared_context() override {
    void* c = xgl::offscreen_gl().create_shared_context();
    if (c) ++made;
    return c;
  }
  void delete_shared_context(void* c) override {
    if (c) ++deleted;
    xgl::offscreen_gl().delete_shared_context(c);
  }
  void make_current(void* c) override { xgl::offscreen_gl().make_current(c); }
  std::atomic<int> made{0}, deleted{0};
};
inline counting_host& counting_gl() {
  static counting_host* h = new counting_host();
  return *h;
}

class gl_view : public dravin_test::test_view {
 public:
  // kind 5 with the shared context, 4 (raster) with the offscreen host; -4
  // raster with the counting offscreen host; -5: OpenGL whose host makes
  // no context, -6 one whose host fails to; any other kind has no host
  int backend_kind() override { return kind < 0 ? -kind : kind; }
  gool::gl_host* get_gl_host() override {
    switch (kind) {
      case 5: return shared_gl();
      case 4: return &xgl::offscreen_gl();
      case -4: return &counting_gl();
      case -5: return empty_host();
      case -6: return failing_host();
      default: return nullptr;
    }
  }
  void refresh_area(html::element* e, const gool::geom::rect_t<int>& area) override {
    if (e && e == watched) ++repaints;
    test_view::refresh_area(e, area);
  }
  int kind = 5;
  html::element* watched = nullptr;
  int repaints = 0;
};

struct gl_page {
  // `lay_out` false attaches before the first layout, as a page's "ready"
  // handler runs.
  explicit gl_page(const std::string& attrs = "style='width:64px; height:48px'", int kind = 5, bool lay_out = true)
      : v(new gl_view()), p(v, "<html><body style='margin:0'><div id='c' " + attrs + "></div></body></html>") {
    static const bool registered = [] {
      html::behavior::init_webgl();
      return true;
    }();
    (void)registered;
    v->kind = kind;
    v->set_app(xgl::app_instance());
    v->set_client_size(gool::sizei(200, 120));
    if (lay_out) paint();
    e = p.find("#c");
    v->watched = e;
    tool::handle<html::ctl> b = html::create_behavior(e, tool::make_slice("webgl"));
    g = static_cast<WebGL*>(b.ptr());
    dravin_test::report_recorder refusals;  // a refused attach is reported
    attached = e->append_behavior(v, b);
    EXPECT_EQ(refusals.saw("r"), !attached);
    p.bind("c=#c");
    p.eval("var gl = c.getContext('webgl')");
  }
  ~gl_page() {
    p.eval("gl = undefined");
    if (attached && e->behaviors) e->detach_behavior(v, g);
  }
  std::string eval(const std::string& code) { return p.eval(code); }
  // The view's debug output, line after line.
  std::string diagnostics() {
    std::string s;
    for (const html::debug_message& m : v->debug_lines->lines) s += tool::to_utf8(m.text).c_str();
    return s;
  }
  // Paints the whole view; the canvas's content box is at (0, 0).
  void paint() { test::paint_view(v, surface, 200, 120); }
  gool::argb pixel(int x, int y) { return surface->pixel(x, y); }
  // A GL query on the canvas's thread.
  int gl_int(GLenum pname) {
    return g
        ->run([pname] {
          GLint v = 0;
          webgl::gl_api().GetIntegerv(pname, &v);
          return tool::value(int(v));
        })
        .get_int(-1);
  }
  gl_view* v;
  dravin_test::script_page p;
  html::element* e = nullptr;
  tool::handle<WebGL> g;
  bool attached = false;
  std::unique_ptr<test::xgl_surface> surface;
};

inline bool have_gl() { return shared_gl() != nullptr; }
#define NEED_GL() \
  if (!have_gl()) GTEST_SKIP() << "EGL makes no OpenGL context here (libegl-mesa0, libgl1-mesa-dri)"

inline constexpr const char* shaders = R"(
  function program(vs, fs) {
    const p = gl.createProgram();
    for (const [type, text] of [[gl.VERTEX_SHADER, vs], [gl.FRAGMENT_SHADER, fs]]) {
      const s = gl.createShader(type);
      gl.shaderSource(s, text);
      gl.compileShader(s);
      gl.attachShader(p, s);
    }
    gl.linkProgram(p);
    return p;
  }
  var vs = '#version 100\nattribute vec2 pos; attribute vec3 col; varying vec3 v; uniform vec4 tint;' +
           'void main() { v = col; gl_Position = vec4(pos, 0.0, 1.0); }';
  var fs = '#version 100\nprecision mediump float; varying vec3 v; uniform vec4 tint;' +
           'void main() { gl_FragColor = vec4(v, 1.0) * tint; }';
)";

// Each case runs on a fresh canvas after `shaders`.
inline void run_gl_cases(const dravin_test::page_case* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    gl_page pg;
    ASSERT_TRUE(pg.attached);
    pg.eval(shaders);
    EXPECT_EQ(pg.eval(cases[i].src), cases[i].expected) << cases[i].src;
  }
}
#define RUN_GL_CASES(cases) run_gl_cases(cases, sizeof(cases) / sizeof(cases[0]))

}  // namespace webgl_test
