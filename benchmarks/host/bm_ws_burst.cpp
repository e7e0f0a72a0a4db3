// A burst of WebSocket messages delivered by the application's own loop to
// a page in a real window on a private X server (Xvfb): a loopback server
// writes N messages at once, each handler takes the given time and shows
// the message, and the loop paints, runs the page's 16 ms interval and
// takes its input between slices of messages. Per case: the time from the
// first message to the last, per message, the handler's own share, the
// frames the page was given (requestAnimationFrame callbacks) and the
// longest gap of the interval. Cases: handlers of 0 ms and 2 ms showing the
// message in one line, and of 2 ms appending it to a log that grows to N
// lines (the paint and layout of a growing page in every frame).
//
// Arguments: the messages per burst (4000). Release build; Xvfb must be
// installed.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/html/resources/html_request.h"
#include "engine/tool/tl_ustring.h"
#include "engine/win/win_application.h"
#include "engine/win/win_window.h"
#include "engine/xdomjs/xmodules.h"
#include "tests/support/recording_window.h"
#include "tests/support/ws_burst_server.h"
#include "tests/support/x11_screen.h"

namespace {

using steady = std::chrono::steady_clock;

// The completion value of a script in the window's document, as text.
std::string eval_in(html::view* v, const std::string& code) {
  tool::value out;
  if (!dvjs::eval_in_view(v, tool::slice<char>(code.c_str(), uint32_t(code.size())), &out)) return "<none>";
  return tool::to_utf8(out.to_string().chars()).c_str();
}

void load_markup(html::view* v, const char* url, const std::string& markup) {
  tool::handle<html::request> rq(new html::request(tool::string(url), html::REQUEST_DOCUMENT));
  rq->data = tool::array<unsigned char>(
      tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(markup.data()), uint32_t(markup.size())));
  v->load_document_from_request(rq);
}

// The application's loop until `done` holds or the time passes.
template <class F> bool run_until(F done, std::chrono::seconds limit) {
  struct state {
    F* done;
    steady::time_point end;
    bool met = false;
  } st{&done, steady::now() + limit};
  const uintptr_t timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, uintptr_t, DWORD) {});
  mswin::app()->run_nested(
      [](void* d) {
        state& s = *static_cast<state*>(d);
        s.met = (*s.done)();
        return !s.met && steady::now() < s.end;
      },
      &st);
  KillTimer(nullptr, timer);
  return st.met;
}

struct burst_case {
  const char* name;
  int handler_ms;
  bool growing_log;
};

void run_case(Display* own, const burst_case& c, int count) {
  dravin_test::ws_burst_server peer;
  HWND h = mswin::create_window(0, WS_OVERLAPPEDWINDOW, 20, 20, 400, 300, nullptr, u"burst");
  tool::handle<mswin::window> w = mswin::window_from_hwnd(h);
  load_markup(w, "file:///app/burst.htm", "<html><body><p id=line>none</p><div id=log></div></body></html>");
  ShowWindow(h, SW_SHOWNORMAL);
  run_until(
      [&] {
        XWindowAttributes a{};
        return XGetWindowAttributes(own, platform::x_window(h), &a) && a.map_state == IsViewable;
      },
      std::chrono::seconds(10));
  const std::string n = std::to_string(count);
  eval_in(w,
          "globalThis.r = {got: 0, frames: 0, gap: 0, busy: 0, t0: 0, t1: 0};"
          "let last = 0;"
          "setInterval(() => { const t = Date.now(); if (last && r.got && !r.t1)"
          "  r.gap = Math.max(r.gap, t - last); last = t }, 16);"
          "const frame = () => { if (r.got && !r.t1) ++r.frames; requestAnimationFrame(frame) };"
          "requestAnimationFrame(frame);"
          "const line = document.getElementById('line'), log = document.getElementById('log');"
          "const finish = () => { r.t1 = Date.now(); r.gap = Math.max(r.gap, r.t1 - Math.max(last, r.t0));"
          "  ws.close() };"
          "const ws = new WebSocket('" +
              peer.url() + "');" + "ws.onopen = () => ws.send('burst " + n +
              "');"
              "ws.onmessage = e => {"
              "  const s = Date.now(); if (!r.got) r.t0 = s;"
              "  while (Date.now() - s < " +
              std::to_string(c.handler_ms) + ") {}" +
              (c.growing_log ? "  const p = document.createElement('p'); p.textContent = e.data;"
                               "  log.append(p);"
                             : "  line.textContent = e.data;") +
              "  r.busy += Date.now() - s;"
              "  if (++r.got == " +
              n +
              ") finish()"
              "};'ok'");
  const bool done = run_until([&] { return eval_in(w, "r.t1 > 0") == "true"; }, std::chrono::seconds(600));
  const std::string figures = eval_in(w, "[r.t1 - r.t0, r.busy, r.frames, r.gap].join(' ')");
  long total = 0, busy = 0, frames = 0, gap = 0;
  std::sscanf(figures.c_str(), "%ld %ld %ld %ld", &total, &busy, &frames, &gap);
  if (!done)
    std::printf("%-26s did not finish (%s)\n", c.name, figures.c_str());
  else
    std::printf("%-26s %8ld ms %8.0f us/msg %7ld ms handlers %6ld frames %6ld ms longest gap\n", c.name, total,
                count ? total * 1000.0 / count : 0.0, busy, frames, gap);
  std::fflush(stdout);
  DestroyWindow(h);
  run_until([] { return false; }, std::chrono::seconds(1));
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 4000;
  dravin_test::xvfb_server* server = nullptr;
  Display* own = dravin_test::start_suite_display(server, 640, 480);
  if (!own) {
    std::fprintf(stderr, "bm_ws_burst: no X server (is Xvfb installed?)\n");
    return 1;
  }
  // the engine's windows, as the tests make them
  dravin_test::use_recording_application();
  std::printf("%d messages written at once by a loopback WebSocket server\n", count);
  const burst_case cases[] = {
      {"0 ms handler, one line", 0, false},
      {"2 ms handler, one line", 2, false},
      {"2 ms handler, growing log", 2, true},
  };
  for (const burst_case& c : cases) run_case(own, c, count);
  return 0;
}
