/*
 * Runs dvapp on a private X server, feeds it pointer and key input through xdotool, and judges the
 * pictures read back from the screen. acceptance_display::get must have run before a dvapp_run
 * starts, because it sets the DISPLAY and fontconfig variables that the child inherits and opens
 * the connection used for captures. A run then goes through start, wait_shown, which finds the
 * window that later calls address, input and captures, and finally close. Waiting is done by
 * polling against a deadline, and a capture that fails or times out comes back as an empty
 * picture. The two matches functions turn pictures into test results and leave files behind for a
 * failure.
 */
#include "tests/acceptance/acceptance_harness.h"

#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/programs.h"
#include "tests/support/x11_requests.h"
#include "tests/support/x11_windows.h"

// POSIX leaves this declaration to the program. Handing it to posix_spawn gives dvapp the
// variables that acceptance_display::get set.
extern char** environ;

namespace dravin_test {

namespace {

using clock_type = std::chrono::steady_clock;
namespace fs = std::filesystem;

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Looked up once per process, so a tool that was not found stays an empty string for the whole
// run.
std::string xdotool() {
  static const std::string path = find_program("xdotool");
  return path;
}

// xdotool ends its output with a newline, which would make the exact comparison in wait_caption
// fail.
std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// Leaves the three pictures of a failed comparison in the build tree and
// names them.
std::string keep_pictures(const std::string& name, const rgb_picture& got, const rgb_picture& expected,
                          const picture_difference& d) {
  const std::string base = output_path(name);
  write_png(base + "-got.png", got);
  write_png(base + "-expected.png", expected);
  // The marks picture is written only when the comparison produced one.
  if (d.marks.ok()) write_png(base + "-difference.png", d.marks);
  return " (see " + base + "-got.png, -expected.png and -difference.png)";
}

}  // namespace

std::string source_path(const std::string& relative) {
  // An unset and an empty variable both mean the current folder: "samples/form" becomes
  // "./samples/form".
  const char* root = std::getenv("DRAVIN_SOURCE_DIR");
  return std::string(root && *root ? root : ".") + "/" + relative;
}

std::string output_path(const std::string& name) {
  const std::string dir = ACCEPTANCE_OUTPUT_DIR;
  // An error is not reported here; it shows when the caller tries to write into the folder.
  std::error_code ec;
  fs::create_directories(dir, ec);
  return dir + "/" + name;
}

// Returns an empty string when the copy fails. A dvapp_run given the folder deletes it in its
// destructor, so each run needs a copy of its own.
std::string copy_to_temp(const std::string& source_folder, const std::string& prefix) {
  const std::string dir = temp_dir(prefix);
  std::error_code ec;
  fs::copy(source_folder, dir, fs::copy_options::recursive, ec);
  return ec ? std::string() : dir;
}

// The flag is set before the server starts, so a failed start is not tried again: later calls get
// the same object with a null connection, and ok() stays false. Tests use that to skip.
acceptance_display& acceptance_display::get() {
  static acceptance_display d;
  static bool started = false;
  if (started) return d;
  started = true;
  d.server = new xvfb_server(1024, 768, 96);
  // The server object lives until the process exits, since all cases share it.
  std::atexit([] { delete d.server; });
  if (d.server->display().empty()) return d;
  // Set before any dvapp starts, because a child takes its environment at the moment it is
  // spawned.
  setenv("DISPLAY", d.server->display().c_str(), 1);
  setenv("FONTCONFIG_FILE", dejavu_fonts_config().c_str(), 1);
  d.own = XOpenDisplay(d.server->display().c_str());
  // A request about a window that has just gone is not fatal here.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  return d;
}

// The path stays empty until the file is written, and that is how a second call knows to return
// the first result.
const std::string& dejavu_fonts_config() {
  static std::string path;
  if (!path.empty()) return path;
  const std::string dir = temp_dir("acceptance_fonts");
  const std::string fonts = dir + "/fonts";
  ::mkdir(fonts.c_str(), 0755);
  // The files of fonts-dejavu-core; other DejaVu faces (oblique, condensed,
  // light) that other packages put beside them are left out.
  for (const char* f : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf",
                        "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"}) {
    const std::string from = std::string("/usr/share/fonts/truetype/dejavu/") + f;
    if (::symlink(from.c_str(), (fonts + "/" + f).c_str()) != 0) continue;
  }
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before its path is handed out. The font cache goes into the same fresh folder, which keeps the
  // user's own cache out of it.
  std::ofstream(dir + "/fonts.conf") << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                        "<fontconfig>\n  <dir>"
                                     << fonts
                                     << "</dir>\n"
                                        "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
                                        "  <cachedir>"
                                     << dir << "/cache</cachedir>\n</fontconfig>\n";
  path = dir + "/fonts.conf";
  return path;
}

// --- dvapp ------------------------------------------------------------------------------------

dvapp_run::~dvapp_run() {
  // The negative number signals the whole process group, so helpers that dvapp started end too;
  // waitpid then collects the program itself. This is skipped once close or wait_shown has already
  // collected it, since pid_ is then -1.
  if (pid_ > 0) {
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // The overloads with an error code do not throw on a file system error, which matters in a
  // destructor.
  std::error_code ec;
  if (!folder_.empty()) fs::remove_all(folder_, ec);
  fs::remove(folder_ + ".stderr", ec);
}

bool dvapp_run::start(const std::string& document, const std::vector<std::string>& arguments) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Group 0 makes the child the leader of a new group whose number equals its pid. The destructor
  // and group_alive rely on that when they signal the negative number.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The child carries out these actions in order, so it has already changed folder when it opens
  // its error file. folder_ must therefore be an absolute path, or the later paths would be
  // resolved inside it.
  posix_spawn_file_actions_addchdir_np(&fa, folder_.c_str());
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, (folder_ + ".stderr").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  std::string program = DVAPP_PATH, path = folder_ + "/" + document;
  // argv needs writable character pointers, so the arguments are copied; the strings must outlive
  // the posix_spawn call.
  std::vector<std::string> words = arguments;
  std::vector<char*> argv = {program.data(), path.data()};
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int r = posix_spawn(&pid_, program.c_str(), &fa, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  // After a failed spawn the pid is unspecified. With -1 the other methods know that there is no
  // process to wait for or to kill.
  if (r != 0) pid_ = -1;
  return r == 0;
}

// The limit covers both finding the window and letting it settle: if the window appears after 5 of
// 20 seconds, 15 remain for painting.
bool dvapp_run::wait_shown(std::chrono::milliseconds limit) {
  Display* d = acceptance_display::get().own;
  const auto end = clock_type::now() + limit;
  while (clock_type::now() < end) {
    // WNOHANG returns at once while the program runs. If it has ended, this call collects it, so
    // pid_ is cleared to keep a number that may be reused from being signalled later.
    if (pid_ <= 0 || ::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return false;  // the program ended before it showed a window
    }
    // The window of this run's program: other programs may show theirs.
    if ((window_ = find_engine_window(d, true, pid_)) != 0) {
      XWindowAttributes a{};
      XGetWindowAttributes(d, window_, &a);
      width_ = a.width;
      height_ = a.height;
      return !settled_picture(std::chrono::duration_cast<std::chrono::milliseconds>(end - clock_type::now()))
                  .rgb.empty();
    }
    pause_ms(25);
  }
  return false;
}

namespace {

// Takes ownership of the image and destroys it. A null image gives an empty picture, which callers
// see as a failed capture.
rgb_picture picture_of(XImage* img) {
  rgb_picture p;
  if (!img) return p;
  p = rgb_picture(img->width, img->height);
  for (int row = 0; row < p.height; ++row)
    for (int col = 0; col < p.width; ++col) {
      // Reads the pixel as 0xRRGGBB, the layout of the 24-bit screen: 0x336699 gives 0x33, 0x66
      // and 0x99.
      const unsigned long px = XGetPixel(img, col, row);
      uint8_t* o = p.at(col, row);
      o[0] = uint8_t(px >> 16);
      o[1] = uint8_t(px >> 8);
      o[2] = uint8_t(px);
    }
  XDestroyImage(img);
  return p;
}

}  // namespace

rgb_picture dvapp_run::capture() {
  // Read from the screen: what the server shows there.
  return picture_of(window_screen_image(acceptance_display::get().own, window_));
}

rgb_picture dvapp_run::screen_area(int x, int y, int width, int height) {
  Display* d = acceptance_display::get().own;
  if (!d || !window_ || width <= 0 || height <= 0) return rgb_picture();
  int sx = 0, sy = 0;
  Window child = 0;
  // Reading from the root window is what includes popups, which are windows of their own. A
  // rectangle reaching past the screen makes XGetImage return null, and so gives an empty picture.
  XTranslateCoordinates(d, window_, DefaultRootWindow(d), x, y, &sx, &sy, &child);
  return picture_of(XGetImage(d, DefaultRootWindow(d), sx, sy, unsigned(width), unsigned(height), AllPlanes, ZPixmap));
}

// The first capture has nothing to equal, so the count reaches 2 at the third equal one at the
// earliest, about 300 ms after the first. A change or a picture of one colour sets it back to 0; a
// window that stays one colour therefore runs into the time-out.
rgb_picture dvapp_run::settled_picture(std::chrono::milliseconds limit) {
  const auto end = clock_type::now() + limit;
  rgb_picture last;
  int same = 0;
  while (clock_type::now() < end) {
    rgb_picture now = capture();
    // Painted (not one colour all over) and the same over three captures
    // 150 ms apart: pictures still loading would change it.
    same = now.ok() && !now.uniform() && now == last ? same + 1 : 0;
    if (same == 2) return now;
    last = std::move(now);
    pause_ms(150);
  }
  return rgb_picture();
}

// Take `before` ahead of the action that should change the window, or the change may already be in
// it. The time left after the first difference is what the settling may use.
rgb_picture dvapp_run::changed_picture(const rgb_picture& before, std::chrono::milliseconds limit) {
  const auto end = clock_type::now() + limit;
  while (clock_type::now() < end) {
    if (!(capture() == before))
      return settled_picture(std::chrono::duration_cast<std::chrono::milliseconds>(end - clock_type::now()));
    pause_ms(50);
  }
  return rgb_picture();
}

std::string dvapp_run::caption() {
  if (xdotool().empty() || !window_) return std::string();
  return trimmed(run_program({xdotool(), "getwindowname", std::to_string(window_)}).out);
}

bool dvapp_run::wait_caption(const std::string& text, std::chrono::milliseconds limit) {
  const auto end = clock_type::now() + limit;
  while (clock_type::now() < end) {
    if (caption() == text) return true;
    pause_ms(50);
  }
  // Each reading starts a program, so a slow one can use up the time; this last look also makes a
  // limit of 0 check once.
  return caption() == text;
}

// Translates afresh on every call, so client coordinates stay right after move_window. With the
// client area at (100, 50), the point (230, 60) becomes (330, 110) on the screen.
void dvapp_run::move_pointer(int x, int y) {
  Display* d = acceptance_display::get().own;
  int sx = 0, sy = 0;
  Window child = 0;
  XTranslateCoordinates(d, window_, DefaultRootWindow(d), x, y, &sx, &sy, &child);
  run_program({xdotool(), "mousemove", std::to_string(sx), std::to_string(sy)});
  pause_ms(50);
}

void dvapp_run::click(int x, int y) {
  move_pointer(x, y);
  run_program({xdotool(), "click", "1"});
}

void dvapp_run::right_click(int x, int y) {
  move_pointer(x, y);
  run_program({xdotool(), "click", "3"});
}

void dvapp_run::double_click(int x, int y) {
  move_pointer(x, y);
  run_program({xdotool(), "click", "--repeat", "2", "--delay", "80", "1"});
}

// The stop at the middle gives the program a motion event with the button down before the pointer
// arrives.
void dvapp_run::drag(int x1, int y1, int x2, int y2) {
  move_pointer(x1, y1);
  run_program({xdotool(), "mousedown", "1"});
  pause_ms(50);
  move_pointer((x1 + x2) / 2, (y1 + y2) / 2);
  move_pointer(x2, y2);
  run_program({xdotool(), "mouseup", "1"});
  pause_ms(50);
}

void dvapp_run::drag_in_steps(int x1, int y1, int x2, int y2, int steps) {
  move_pointer(x1, y1);
  run_program({xdotool(), "mousedown", "1"});
  pause_ms(50);
  for (int i = 1; i <= steps; ++i) {
    // Multiplying before dividing makes the last step land exactly on the end point: from 163 to
    // 193 in 3 steps gives 173, 183 and 193.
    move_pointer(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps);
    pause_ms(20);
  }
  run_program({xdotool(), "mouseup", "1"});
  pause_ms(50);
}

// Both points are turned into screen coordinates before the button goes down, as they belong to
// different windows. The moves then call xdotool directly, because move_pointer would translate
// relative to this window.
void dvapp_run::drag_onto(int x1, int y1, const dvapp_run& target, int x2, int y2, int steps) {
  Display* d = acceptance_display::get().own;
  int sx = 0, sy = 0, tx = 0, ty = 0;
  Window child = 0;
  XTranslateCoordinates(d, window_, DefaultRootWindow(d), x1, y1, &sx, &sy, &child);
  XTranslateCoordinates(d, target.window_, DefaultRootWindow(d), x2, y2, &tx, &ty, &child);
  move_pointer(x1, y1);
  run_program({xdotool(), "mousedown", "1"});
  pause_ms(50);
  for (int i = 1; i <= steps; ++i) {
    run_program({xdotool(), "mousemove", std::to_string(sx + (tx - sx) * i / steps),
                 std::to_string(sy + (ty - sy) * i / steps)});
    pause_ms(40);
  }
  run_program({xdotool(), "mouseup", "1"});
  pause_ms(50);
}

void dvapp_run::move_window(int x, int y) {
  if (!window_) return;
  run_program({xdotool(), "windowmove", std::to_string(window_), std::to_string(x), std::to_string(y)});
  XSync(acceptance_display::get().own, False);
  pause_ms(100);
}

// One xdotool command holds the keys, clicks and lets them go, so no key stays down between
// separate programs.
void dvapp_run::click_with(int x, int y, const std::string& keys) {
  move_pointer(x, y);
  run_program({xdotool(), "keydown", keys, "click", "1", "keyup", keys});
}

void dvapp_run::wheel(int x, int y, int steps) {
  move_pointer(x, y);
  // X reports the wheel as buttons: 4 is a notch up and 5 a notch down. Steps of -3 thus become
  // three clicks of button 4.
  const std::string button = steps > 0 ? "5" : "4";
  // One program sends every notch: notches 30 ms apart however long a
  // program takes to start on a busy machine, since a wheel's scroll
  // animation goes further for notches that come close together.
  run_program({xdotool(), "click", "--repeat", std::to_string(steps > 0 ? steps : -steps), "--delay", "30", button});
  pause_ms(30);
}

// Naming the window sends the keys to it directly, whichever window has the input focus.
void dvapp_run::type(const std::string& text) {
  run_program({xdotool(), "type", "--window", std::to_string(window_), "--delay", "20", text});
}

void dvapp_run::key(const std::string& name) {
  run_program({xdotool(), "key", "--window", std::to_string(window_), name});
}

void dvapp_run::resize(int width, int height) {
  run_program({xdotool(), "windowsize", std::to_string(window_), std::to_string(width), std::to_string(height)});
  // These are the sizes asked for, not read back, and nothing waits for the repaint; use
  // changed_picture for that.
  width_ = width;
  height_ = height;
}

// Returns -1 for a program that was never running, was ended by a signal or did not end in time.
// In the last case pid_ is kept, so the destructor still kills the group.
int dvapp_run::close(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  send_close_request(acceptance_display::get().own, window_);
  const auto end = clock_type::now() + limit;
  while (clock_type::now() < end) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // The group keeps its number while a member lives.
      const pid_t group = pid_;
      pid_ = -1;
      group_ = group;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pause_ms(25);
  }
  return -1;
}

// Signal 0 is not delivered; it only tests whether the group exists. group_ is set when close has
// collected the program, so before that the answer is false.
bool dvapp_run::group_alive() const { return group_ > 0 && ::kill(-group_, 0) == 0; }

std::string dvapp_run::errors() const { return read_text_file(folder_ + ".stderr"); }

// The text is searched because the undefined-behaviour sanitizer, whose lines contain "runtime
// error:", by default lets the program go on and exit with 0.
bool dvapp_run::sanitizer_reported() const {
  const std::string e = errors();
  for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
    if (e.find(mark) != std::string::npos) return true;
  return false;
}

::testing::AssertionResult dvapp_run::closes_cleanly() {
  // close comes first: it sets the group number that group_alive needs, and the leak report is
  // only written as the program exits.
  const int status = close();
  if (status != 0) return ::testing::AssertionFailure() << "dvapp ended with " << status << "\n" << errors();
  if (group_alive()) return ::testing::AssertionFailure() << "a process of dvapp's group is left";
  if (sanitizer_reported()) return ::testing::AssertionFailure() << "a sanitizer reported:\n" << errors();
  return ::testing::AssertionSuccess();
}

// --- the browser ------------------------------------------------------------------------------

rgb_picture browser_picture(const std::string& page, int width, int height, std::string* missing,
                            const std::string& fragment) {
  std::string browser = find_program("chromium");
  if (browser.empty()) browser = find_program("chromium-browser");
  if (browser.empty()) {
    if (missing) *missing = "chromium is not installed";
    return rgb_picture();
  }
  const std::string dir = temp_dir("acceptance_browser");
  const std::string shot = dir + "/shot.png";
  // The browser shows its scrollbars as dvapp does, so that a page taller
  // than the window is narrowed by its bar in both pictures.
  run_program({browser, "--headless", "--no-sandbox", "--disable-gpu", "--force-device-scale-factor=1",
               "--default-background-color=ffffffff", "--force-color-profile=srgb",
               "--window-size=" + std::to_string(width) + "," + std::to_string(height),
               "--user-data-dir=" + dir + "/profile", "--screenshot=" + shot, "file://" + page + fragment});
  // Read before the folder that holds it is removed.
  rgb_picture p = read_png(shot);
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (!p.ok() && missing) *missing = "chromium made no screenshot";
  return p;
}

// --- comparisons ------------------------------------------------------------------------------

::testing::AssertionResult matches_reference(const rgb_picture& got, const std::string& name) {
  if (!got.ok()) return ::testing::AssertionFailure() << "nothing was captured";
  const std::string ref = source_path("tests/acceptance/references/" + name + ".png");
  const char* update = std::getenv("DRAVIN_UPDATE_REFERENCES");
  // Only the value "1" switches to writing. The case then passes without any comparison, and the
  // old reference is overwritten.
  if (update && std::string(update) == "1") {
    std::error_code ec;
    fs::create_directories(fs::path(ref).parent_path(), ec);
    if (!write_png(ref, got)) return ::testing::AssertionFailure() << "cannot write " << ref;
    std::printf("wrote the reference %s: look at it before committing it\n", ref.c_str());
    return ::testing::AssertionSuccess();
  }
  const rgb_picture expected = read_png(ref);
  if (!expected.ok())
    return ::testing::AssertionFailure() << "no reference " << ref
                                         << " (DRAVIN_UPDATE_REFERENCES=1 writes it; look at it before committing it)";
  const picture_difference d = compare_pictures(got, expected, same_engine);
  if (d.matches) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name << ": " << d.describe() << " from the reference"
                                       << keep_pictures(name, got, expected, d);
}

namespace {

// The strip along the right edge where a page taller than the window has
// its vertical scrollbar: the two bars differ by design (thickness, arrows,
// colours), so the strip is left out of the comparison with the browser.
constexpr int scrollbar_strip = 16;

// Paints the strip white in a copy, so that it is equal in both pictures. For a width of 640 these
// are columns 624 to 639; the max keeps the start at 0 for a picture narrower than the strip.
rgb_picture without_scrollbar_strip(const rgb_picture& p) {
  rgb_picture out = p;
  for (int y = 0; y < out.height; ++y)
    for (int x = std::max(0, out.width - scrollbar_strip); x < out.width; ++x) {
      uint8_t* px = out.at(x, y);
      px[0] = px[1] = px[2] = 255;
    }
  return out;
}

}  // namespace

::testing::AssertionResult matches_browser(const rgb_picture& got_whole, const rgb_picture& browser_whole,
                                           const std::string& name, const picture_tolerance& tolerance) {
  // Applied to pages without a scrollbar too, so a difference in the last 16 columns is never
  // found here. The pictures kept on disk are these whitened ones.
  const rgb_picture got = without_scrollbar_strip(got_whole), browser = without_scrollbar_strip(browser_whole);
  const picture_difference d = compare_pictures(got, browser, tolerance);
  // Printed for a pass as well, which shows how close to the tolerance a page is.
  std::printf("%s: %s from the browser's picture\n", name.c_str(), d.describe().c_str());
  // DRAVIN_KEEP_PICTURES=1 leaves the pictures of a passing comparison as
  // well, to be looked at.
  const char* keep = std::getenv("DRAVIN_KEEP_PICTURES");
  if (d.matches && keep && std::string(keep) == "1")
    std::printf("%s\n", keep_pictures(name + "-browser", got, browser, d).c_str());
  if (d.matches) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name << ": " << d.describe() << " from the browser's picture"
                                       << keep_pictures(name + "-browser", got, browser, d);
}

}  // namespace dravin_test
