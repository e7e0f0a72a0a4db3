// dvapp showing a WebGL canvas on a private X server, its windows drawn
// with OpenGL: a textured quad from a Uint8Array checkerboard, and a quad
// showing a framebuffer texture the page drew into (a clear and the
// checkerboard drawn through the framebuffer); readPixels at set points
// goes into the caption. A click swaps the quad's texture for an img
// element's PNG. The caption and the screen are checked against the
// colours the textures hold; the screenshots are written as PNGs to look
// at ($DRAVIN_TEST_PNG_DIR or $TMPDIR).
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <cairo.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/programs.h"
#include "tests/support/x11_screen.h"
#include "tests/support/x11_windows.h"
#include "tests/support/xvfb_server.h"

// Handed to posix_spawn, so dvapp inherits this process's environment; POSIX leaves the
// declaration to the program.
extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

// The shader computes place.xy + pos * place.zw, with pos from 0 to 1: (-1, -1, 1, 2) covers clip
// x -1..0 and y -1..1, the left half, and (-1, -1, 2, 1) the lower half of the framebuffer.
// window.scene keeps the GL wrappers reachable after the ready handler returns.
// UNPACK_FLIP_Y_WEBGL is set only in the click handler, so the checkerboard is uploaded unflipped
// and the picture flipped. An exception in that handler ends up in the caption.
const char* const page = R"page(<html><head><style>
html { background: white; }
body { margin: 0; }
#gl { position: absolute; left: 0; top: 0; width: 160px; height: 120px; behavior: webgl; }
#pic { position: absolute; left: 200px; top: 0; width: 20px; height: 20px; }
</style>
<script>
document.ready = function() {
  const cv = document.querySelector("#gl");
  const gl = cv.getContext("webgl");
  function shader(type, text) {
    const s = gl.createShader(type);
    gl.shaderSource(s, text);
    gl.compileShader(s);
    return s;
  }
  const p = gl.createProgram();
  gl.attachShader(p, shader(gl.VERTEX_SHADER, "#version 100\nattribute vec2 pos; varying vec2 t;" +
    " uniform vec4 place; void main() { t = pos; gl_Position = vec4(place.xy + pos * place.zw, 0.0, 1.0); }"));
  gl.attachShader(p, shader(gl.FRAGMENT_SHADER, "#version 100\nprecision mediump float; varying vec2 t;" +
    " uniform sampler2D s; void main() { gl_FragColor = texture2D(s, t); }"));
  gl.linkProgram(p);
  gl.useProgram(p);
  const b = gl.createBuffer();
  gl.bindBuffer(gl.ARRAY_BUFFER, b);
  // a unit square, two triangles; "place" moves and scales it
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1]), gl.STATIC_DRAW);
  const pos = gl.getAttribLocation(p, "pos");
  gl.vertexAttribPointer(pos, 2, gl.FLOAT, false, 0, 0);
  gl.enableVertexAttribArray(pos);
  const place = gl.getUniformLocation(p, "place");
  function texture() {
    const t = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, t);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    return t;
  }
  // a 2 x 2 checkerboard, its first row at the bottom
  const checker = texture();
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 2, 2, 0, gl.RGBA, gl.UNSIGNED_BYTE,
                new Uint8Array([255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 255, 0, 0, 255]));
  // a framebuffer texture: magenta, its lower half the checkerboard
  const target = texture();
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 64, 64, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
  const fb = gl.createFramebuffer();
  gl.bindFramebuffer(gl.FRAMEBUFFER, fb);
  gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, target, 0);
  gl.viewport(0, 0, 64, 64);
  gl.clearColor(1, 0, 1, 1);
  gl.clear(gl.COLOR_BUFFER_BIT);
  gl.bindTexture(gl.TEXTURE_2D, checker);
  gl.uniform4f(place, -1, -1, 2, 1);
  gl.drawArrays(gl.TRIANGLES, 0, 6);
  gl.bindFramebuffer(gl.FRAMEBUFFER, null);
  let right = checker;
  const points = [[100, 30], [140, 30], [100, 90], [140, 90], [20, 15], [60, 15], [20, 45], [60, 45], [40, 90]];
  function draw() {
    gl.viewport(0, 0, 160, 120);
    gl.clearColor(1, 1, 1, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    gl.bindTexture(gl.TEXTURE_2D, target);
    gl.uniform4f(place, -1, -1, 1, 2);
    gl.drawArrays(gl.TRIANGLES, 0, 6);
    gl.bindTexture(gl.TEXTURE_2D, right);
    gl.uniform4f(place, 0, -1, 1, 2);
    gl.drawArrays(gl.TRIANGLES, 0, 6);
    const px = new Uint8Array(4);
    Window.this.caption = points.map(([x, y]) => {
      gl.readPixels(x, y, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);
      return Array.from(px.slice(0, 3), v => v.toString(16).padStart(2, "0")).join("");
    }).join(" ");
  }
  draw();
  window.scene = { p, b, checker, target, fb };
  cv.addEventListener("click", () => {
    try {
      const picture = texture();
      gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, true);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, document.querySelector("#pic"));
      window.scene.picture = right = picture;
      draw();
    } catch (e) { Window.this.caption = "error " + e.message; }
  });
};
</script></head>
<body><div id="gl" width="160" height="120"></div><img id="pic" src="pic.png"></body></html>
)page";

std::string png_dir() {
  const char* d = std::getenv("DRAVIN_TEST_PNG_DIR");
  if (!d) d = std::getenv("TMPDIR");
  return d ? d : "/tmp";
}

// Compares the low 24 bits only and returns the worst channel, not a sum: 0xFF0000 against
// 0xFC0002 gives 3. Whatever a pixel value carries above bit 23 is ignored.
int channel_diff(unsigned long a, unsigned long b) {
  int d = 0;
  for (int shift : {16, 8, 0}) d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return d;
}

// Polls every 25 ms. The time is checked only between calls, so a slow `done` can overrun `limit`.
template <class F> bool wait_for(F done, std::chrono::milliseconds limit) {
  const auto end = clock_type::now() + limit;
  while (clock_type::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  // One more try after the deadline, so a condition met during the last sleep still counts, and a
  // zero limit still tests once.
  return done();
}

// The X server and the display connection are shared by the suite, while the directory and the
// dvapp process belong to one test.
class DvappWebGLTextures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    own = dravin_test::start_suite_display(server, 640, 480);
    // Xlib's default handler exits the process on a protocol error. A window that vanishes between
    // being found and being queried would then end the whole test run; with this handler the query
    // just fails and the polling goes on.
    if (own) XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  void SetUp() override {
    // A skip here leaves out the test body, but TearDown still runs, with `dir` empty and `pid`
    // still -1.
    if (!own) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "no xdotool";
    dir = dravin_test::temp_dir("dvapp_webgl_textures");
    std::ofstream(dir + "/page.htm") << page;
  }
  void TearDown() override {
    // The guard matters: kill(-1, SIGKILL) would signal every process this user may signal.
    // waitpid reaps the child, so dvapp is gone before its directory is removed.
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (!dir.empty()) {
      // The error_code overload reports a failed removal here instead of throwing out of TearDown.
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  }
  // The window's place on the screen.
  static void origin(Window win, int& ox, int& oy) {
    Window child = 0;
    XTranslateCoordinates(own, win, DefaultRootWindow(own), 0, 0, &ox, &oy, &child);
  }
  static inline dravin_test::xvfb_server* server = nullptr;
  static inline Display* own = nullptr;
  std::string dir;
  pid_t pid = -1;
};

// Every point read back and shown: the caption's colours and the screen's.
TEST_F(DvappWebGLTextures, ATexturedQuadThroughAFramebufferAndAClickSwapsTheTexture) {
  // the picture the img element shows: blue and yellow, blue at the top left
  {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 2, 2);
    auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
    // Cairo gives the stride in bytes; divided by 4 it counts 32-bit pixels, so px[stride] starts
    // the second row even if rows are padded.
    const int stride = cairo_image_surface_get_stride(s) / 4;
    // Cairo requires a flush before its pixels are touched directly and mark_dirty afterwards.
    cairo_surface_flush(s);
    px[0] = 0x0000FF, px[1] = 0xFFFF00, px[stride] = 0xFFFF00, px[stride + 1] = 0x0000FF;
    cairo_surface_mark_dirty(s);
    ASSERT_EQ(cairo_surface_write_to_png(s, (dir + "/pic.png").c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
  }
  // Named, non-const strings because argv takes char*; they must stay alive until posix_spawn
  // returns.
  std::string prog = DVAPP_PATH, file = dir + "/page.htm", gfx = "dravin-gfx=skia-opengl";
  char* argv[] = {prog.data(), gfx.data(), file.data(), nullptr};
  // The child's id goes into the fixture's member, so TearDown ends dvapp even when a later ASSERT
  // leaves the test early.
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
  Window win = 0;
  ASSERT_TRUE(wait_for(
      [&] {
        // `win` is captured by reference and keeps the last window found. Existing is not enough:
        // pixels and clicks need it mapped, hence IsViewable.
        win = dravin_test::find_engine_window(own);
        XWindowAttributes a{};
        return win && XGetWindowAttributes(own, win, &a) && a.map_state == IsViewable;
      },
      std::chrono::seconds(20)));
  auto caption = [&] {
    // xdotool ends the name with a newline, which expected_caption adds too.
    return dravin_test::run_program({dravin_test::find_program("xdotool"), "getwindowname", std::to_string(win)}).out;
  };
  // the points in GL's coordinates (origin at the bottom left) and the
  // colour each must hold: the right half the quad's texture (cells of 40
  // x 60), the left half the framebuffer texture, magenta above and the
  // checkerboard drawn into its lower half below (cells of 40 x 30)
  const int points[9][2] = {{100, 30}, {140, 30}, {100, 90}, {140, 90}, {20, 15},
                            {60, 15},  {20, 45},  {60, 45},  {40, 90}};
  const unsigned long red = 0xFF0000, green = 0x00FF00, magenta = 0xFF00FF, blue = 0x0000FF, yellow = 0xFFFF00;
  // Point (100, 30) lies in the right quad at ((100 - 80) / 80, 30 / 120) = (0.25, 0.25), the
  // checkerboard's first texel, red. Point (40, 90) samples the framebuffer texture at height
  // 0.75, above the checkerboard, so magenta.
  const unsigned long before[9] = {red, green, green, red, red, green, green, red, magenta};
  // The flipped upload puts the picture's bottom row, yellow then blue, at the bottom of the quad;
  // unflipped, the first point would be blue. The last five stay the same because the click does
  // not redraw the framebuffer texture.
  const unsigned long after[9] = {yellow, blue, blue, yellow, red, green, green, red, magenta};
  auto expected_caption = [](const unsigned long(&c)[9]) {
    std::string s;
    char hex[8];
    for (unsigned long v : c) {
      // Six lower-case digits with leading zeros, as the page's toString(16) and padStart write
      // them: green is "00ff00". With the terminator that takes 7 of the 8 bytes.
      snprintf(hex, sizeof hex, "%06lx", v);
      s += (s.empty() ? "" : " ") + std::string(hex);
    }
    return s + "\n";
  };
  int ox = 0, oy = 0;
  auto shows = [&](const unsigned long(&c)[9]) {
    // Looked up on each poll, as the window may still move; the last origin also places the
    // screenshots and the click.
    origin(win, ox, oy);
    // GL counts rows from the bottom and the screen from the top, so GL row 30 of 120 is screen
    // row 119 - 30 = 89. The screen may be off by 3 per channel, while the caption must match
    // exactly.
    for (int i = 0; i < 9; ++i)
      if (channel_diff(dravin_test::screen_pixel(own, ox + points[i][0], oy + 119 - points[i][1]), c[i]) > 3)
        return false;
    return true;
  };
  const std::string base = png_dir() + "/dvapp_webgl_textures";
  // The result is kept and asserted only after the screenshot is written, so a failure leaves a
  // picture to look at.
  const bool first = wait_for([&] { return shows(before); }, std::chrono::seconds(10));
  // 240 pixels wide, to take in the img element at x = 200 beside the canvas.
  dravin_test::write_screen(own, (base + "_screen.png").c_str(), ox, oy, 240, 120);
  ASSERT_TRUE(first) << "see " << base << "_screen.png";
  EXPECT_EQ(caption(), expected_caption(before));

  // (10, 10) from the window's corner is inside the canvas, whose click handler swaps the texture.
  const dravin_test::program_run click =
      dravin_test::run_program({dravin_test::find_program("xdotool"), "mousemove", std::to_string(ox + 10),
                                std::to_string(oy + 10), "click", "1"});
  ASSERT_EQ(click.status, 0) << click.err;
  const bool swapped = wait_for([&] { return shows(after); }, std::chrono::seconds(10));
  dravin_test::write_screen(own, (base + "_clicked.png").c_str(), ox, oy, 240, 120);
  EXPECT_TRUE(swapped) << "see " << base << "_clicked.png; caption " << caption();
  EXPECT_EQ(caption(), expected_caption(after));
}

}  // namespace
