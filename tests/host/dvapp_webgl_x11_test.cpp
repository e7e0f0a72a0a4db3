// dvapp showing a WebGL canvas on a private X server, its windows drawn
// with OpenGL ("dravin-gfx=skia-opengl") and with the default raster back
// end (the canvas's context is then an offscreen one of Mesa's software
// GL): the page clears and draws a shaded triangle (one buffer, two
// attributes, a uniform); a click changes the clear colour and draws again.
// The screenshots' corners hold the clear colour and the triangle's
// centroid the mean of its vertex colours; they are written as PNGs to look
// at ($DRAVIN_TEST_PNG_DIR or $TMPDIR).
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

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

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

const char* const page = R"page(<html><head><style>
html { background: white; }
body { margin: 0; }
#gl { position: absolute; left: 0; top: 0; width: 160px; height: 120px; behavior: webgl; }
</style>
<script>
document.ready = function() {
  Window.this.caption = Window.this.graphicsBackend + " " + Window.this.supportsWebGL;
  const cv = document.querySelector("#gl");
  const gl = cv.getContext("webgl");
  function shader(type, text) {
    const s = gl.createShader(type);
    gl.shaderSource(s, text);
    gl.compileShader(s);
    return s;
  }
  const p = gl.createProgram();
  gl.attachShader(p, shader(gl.VERTEX_SHADER, "#version 100\nattribute vec2 pos; attribute vec3 col;" +
    " varying vec3 v; void main() { v = col; gl_Position = vec4(pos, 0.0, 1.0); }"));
  gl.attachShader(p, shader(gl.FRAGMENT_SHADER, "#version 100\nprecision mediump float; varying vec3 v;" +
    " uniform vec4 tint; void main() { gl_FragColor = vec4(v, 1.0) * tint; }"));
  gl.linkProgram(p);
  gl.useProgram(p);
  const b = gl.createBuffer();
  gl.bindBuffer(gl.ARRAY_BUFFER, b);
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-0.6, -0.6, 1, 0, 0,  0.6, -0.6, 0, 1, 0,  0, 0.6, 0, 0, 1]),
                gl.STATIC_DRAW);
  const pos = gl.getAttribLocation(p, "pos"), col = gl.getAttribLocation(p, "col");
  gl.vertexAttribPointer(pos, 2, gl.FLOAT, false, 20, 0);
  gl.vertexAttribPointer(col, 3, gl.FLOAT, false, 20, 8);
  gl.enableVertexAttribArray(pos);
  gl.enableVertexAttribArray(col);
  gl.uniform4f(gl.getUniformLocation(p, "tint"), 1, 1, 1, 1);
  let clicks = 0;
  function draw() {
    if (clicks) gl.clearColor(0.8, 0.2, 0.1, 1); else gl.clearColor(0.2, 0.4, 0.6, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    gl.drawArrays(gl.TRIANGLES, 0, 3);
  }
  draw();
  // a wrapper the script drops deletes its GL object: the page keeps them
  window.scene = { p, b };
  cv.addEventListener("click", () => { clicks++; draw(); });
};
</script></head>
<body><div id="gl" width="160" height="120"></div></body></html>
)page";

// The calls that ended dvapp (a driver writing past its stack on the GL
// thread) or took gigabytes, then a clear and a draw; the caption gets
// each refusal's error name, and a timer then ticks in it.
const char* const hostile_page = R"page(<html><head><style>
body { margin: 0; }
#gl { width: 160px; height: 120px; behavior: webgl; }
</style>
<script>
document.ready = function() {
  const gl = document.querySelector("#gl").getContext("webgl");
  const t = gl.createTexture(), b = gl.createBuffer();
  gl.bindTexture(gl.TEXTURE_2D, t);
  gl.bindBuffer(gl.ARRAY_BUFFER, b);
  window.kept = [t, b];
  const calls = [
    () => gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 2 ** 30, 0, gl.RGBA, gl.UNSIGNED_BYTE, null),
    () => gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 2 ** 31 - 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, null),
    () => gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 2 ** 31 - 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, null),
    () => gl.bufferData(gl.ARRAY_BUFFER, 2 ** 31, gl.STATIC_DRAW),
    () => gl.bufferData(gl.ARRAY_BUFFER, 1e300, gl.STATIC_DRAW),
    () => gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 16384, 16384, 0, gl.RGBA, gl.UNSIGNED_BYTE, null),
    () => { gl.clearColor(0.2, 0.4, 0.6, 1); gl.clear(gl.COLOR_BUFFER_BIT); },
    () => gl.drawArrays(gl.TRIANGLES, 0, 3),
  ];
  const said = calls.map(f => { try { f(); return "ok"; } catch (e) { return e.message.split(":")[0]; } });
  let ticks = 0;
  setInterval(() => { Window.this.caption = said.join(" ") + " tick " + (++ticks); }, 100);
};
</script></head>
<body><div id="gl"></div></body></html>
)page";

std::string png_dir() {
  const char* d = std::getenv("DRAVIN_TEST_PNG_DIR");
  if (!d) d = std::getenv("TMPDIR");
  return d ? d : "/tmp";
}

int channel_diff(unsigned long a, unsigned long b) {
  int d = 0;
  for (int shift : {16, 8, 0}) d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return d;
}

template <class F> bool wait_for(F done, std::chrono::milliseconds limit) {
  const auto end = clock_type::now() + limit;
  while (clock_type::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return done();
}

class DvappWebGL : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    own = dravin_test::start_suite_display(server, 640, 480);
    if (own) XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  void SetUp() override {
    if (!own) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "no xdotool";
    dir = dravin_test::temp_dir("dvapp_webgl");
    std::ofstream(dir + "/page.htm") << page;
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (!dir.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  }
  // The window's place on the screen.
  static void origin(Window win, int& ox, int& oy) {
    Window child = 0;
    XTranslateCoordinates(own, win, DefaultRootWindow(own), 0, 0, &ox, &oy, &child);
  }
  // The canvas's four corners hold the clear colour and the triangle's
  // centroid the grey mean of its vertex colours.
  static bool shows(int ox, int oy, unsigned long clear) {
    for (auto [x, y] : {std::pair{2, 2}, {157, 2}, {2, 117}, {157, 117}})
      if (channel_diff(dravin_test::screen_pixel(own, ox + x, oy + y), clear) > 3) return false;
    // the centroid (0, -0.2) lies on row (1 + 0.2) / 2 * 120 = 72
    return channel_diff(dravin_test::screen_pixel(own, ox + 80, oy + 72), 0x555555) <= 12;
  }

  // Runs dvapp on the page (with the switch, if any): the triangle shows,
  // the caption names the back end, a click draws again.
  void run(const std::string& gfx, const std::string& caption, const std::string& shots);

  static inline dravin_test::xvfb_server* server = nullptr;
  static inline Display* own = nullptr;
  std::string dir;
  pid_t pid = -1;
};

void DvappWebGL::run(const std::string& gfx, const std::string& caption, const std::string& shots) {
  std::string prog = DVAPP_PATH, file = dir + "/page.htm", option = gfx;
  std::vector<char*> argv{prog.data()};
  if (!option.empty()) argv.push_back(option.data());
  argv.push_back(file.data());
  argv.push_back(nullptr);
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  Window win = 0;
  ASSERT_TRUE(wait_for(
      [&] {
        win = dravin_test::find_engine_window(own);
        XWindowAttributes a{};
        return win && XGetWindowAttributes(own, win, &a) && a.map_state == IsViewable;
      },
      std::chrono::seconds(20)));
  int ox = 0, oy = 0;
  // the first frames may come before the page is drawn
  const bool first = wait_for(
      [&] {
        origin(win, ox, oy);
        return shows(ox, oy, 0x336699);
      },
      std::chrono::seconds(10));
  const std::string base = png_dir() + "/" + shots;
  dravin_test::write_screen(own, (base + "_screen.png").c_str(), ox, oy, 160, 120);
  ASSERT_TRUE(first) << "see " << base << "_screen.png";
  // the window says which back end draws it, and that it can draw WebGL
  const dravin_test::program_run name =
      dravin_test::run_program({dravin_test::find_program("xdotool"), "getwindowname", std::to_string(win)});
  EXPECT_EQ(name.out, caption + "\n");

  const dravin_test::program_run click =
      dravin_test::run_program({dravin_test::find_program("xdotool"), "mousemove", std::to_string(ox + 10),
                                std::to_string(oy + 10), "click", "1"});
  ASSERT_EQ(click.status, 0) << click.err;
  EXPECT_TRUE(wait_for([&] { return shows(ox, oy, 0xCC331A); }, std::chrono::seconds(10)))
      << "see " << base << "_clicked.png";
  dravin_test::write_screen(own, (base + "_clicked.png").c_str(), ox, oy, 160, 120);
}

TEST_F(DvappWebGL, ATriangleDrawsAndAClickClearsAgain) {
  run("dravin-gfx=skia-opengl", "skia-opengl true", "dvapp_webgl");
}

// No GPU and no switch: the raster windows lend the canvas a context of
// their own, whose frames are read back.
TEST_F(DvappWebGL, TheRasterBackEndDrawsItToo) { run("", "skia-raster true", "dvapp_webgl_raster"); }

// dvapp lives through the hostile calls: each is refused with its error,
// the canvas still clears, the window keeps answering, and the process's
// peak memory stays within what a window with a canvas takes (about 400 MB
// under the sanitizers) and well below the gigabytes the calls asked for.
TEST_F(DvappWebGL, HostileCallsAreRefusedAndTheWindowAnswers) {
  std::ofstream(dir + "/hostile.htm") << hostile_page;
  std::string prog = DVAPP_PATH, file = dir + "/hostile.htm";
  char* argv[] = {prog.data(), file.data(), nullptr};
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
  auto caption = [&] {
    const Window win = dravin_test::find_engine_window(own);
    if (!win) return std::string();
    return dravin_test::run_program({dravin_test::find_program("xdotool"), "getwindowname", std::to_string(win)}).out;
  };
  const std::string said =
      "GL_INVALID_VALUE GL_INVALID_VALUE GL_INVALID_VALUE GL_OUT_OF_MEMORY GL_OUT_OF_MEMORY GL_OUT_OF_MEMORY ok ok "
      "tick ";
  std::string first;
  ASSERT_TRUE(wait_for([&] { return (first = caption()).rfind(said, 0) == 0; }, std::chrono::seconds(20))) << first;
  EXPECT_TRUE(wait_for([&] { return caption() != first; }, std::chrono::seconds(5))) << "the window stopped answering";
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "dvapp ended";
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  long peak_kb = 0;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) peak_kb = std::stol(line.substr(6));
  EXPECT_GT(peak_kb, 0);
  EXPECT_LT(peak_kb, 768L * 1024) << "peak memory in kB";
}

}  // namespace
