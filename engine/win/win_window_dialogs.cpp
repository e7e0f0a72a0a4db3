// The services of a window that hand control away for a while: the file
// and folder dialogs and the view's nested message loop.
//
// A file dialog is the desktop's: its portal's file chooser where a portal
// runs (win_desktop_portal.h), else zenity, else kdialog, each program run
// as a program of its own with an argument vector (never a shell line), the
// owner disabled and the window's queue running meanwhile. Where none of
// them is there, the dialog answers nothing, the window notes it
// (`file_dialogs_missing`, so the script side can tell the user in a
// message box) and the debug output says which programs would do.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/tool/tl_async_io.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_ustring.h"
#include "engine/win/win_application.h"
#include "engine/win/win_atspi_bridge.h"
#include "engine/win/win_desktop_portal.h"
#include "engine/win/win_printers.h"
#include "engine/win/win_window.h"
#include "engine/xdomjs/xidle.h"
#include "platform/base/pl_child_signals.h"
#include "platform/display/pl_display.h"

extern char** environ;

namespace mswin {

namespace {

std::string narrow(const tool::ustring& s) { return std::string(tool::to_utf8(s.chars()).c_str()); }

// Handles one message as every mode does: a quit goes back on the queue
// (false), a message the filter hooks take is dropped.
bool handle_message(MSG& m, bool got) {
  if (!got || m.message == WM_QUIT) {
    PostQuitMessage(int(m.wParam));
    return false;
  }
  if (CallMsgFilterW(&m, 0)) return true;
  if (!pre_translate_message(&m)) TranslateMessage(&m);
  DispatchMessageW(&m);
  return true;
}

enum class run_outcome { NOT_STARTED, DONE, CANCELLED };

// Runs the program (no shell) while the window's queue keeps running; its
// standard output, at most max_dialog_output bytes, and whether it ended
// with 0 (DONE) or otherwise (CANCELLED); NOT_STARTED when it cannot start
// (not installed).
run_outcome run_program_dialog(const tool::array<tool::string>& args, std::string& out) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return run_outcome::NOT_STARTED;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> copy;
  for (const tool::string& a : args) copy.emplace_back(a.c_str(), size_t(a.length()));
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  posix_spawnattr_t attr;
  const bool attributes = platform::child_spawn_attributes(&attr);
  const int spawned = posix_spawnp(&pid, argv[0], &actions, attributes ? &attr : nullptr, argv.data(), environ);
  if (attributes) posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
    return run_outcome::NOT_STARTED;
  }
  fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
  int status = 0;
  bool ended = false, quit = false;
  constexpr size_t max_dialog_output = 1u << 20;
  while (!ended) {
    char buf[4096];
    ssize_t n;
    while ((n = read(pipe_fds[0], buf, sizeof buf)) > 0)
      if (out.size() < max_dialog_output) out.append(buf, size_t(n));
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      while ((n = read(pipe_fds[0], buf, sizeof buf)) > 0)
        if (out.size() < max_dialog_output) out.append(buf, size_t(n));
      break;
    }
    MSG m;
    if (!quit && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (!handle_message(m, true)) {
        // The program is ending: the dialog goes with it.
        quit = true;
        kill(pid, SIGTERM);
      }
      continue;
    }
    pollfd f{pipe_fds[0], POLLIN, 0};
    poll(&f, 1, 16);
  }
  close(pipe_fds[0]);
  // The exec of a program that is not there fails in the child.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127 && out.empty()) return run_outcome::NOT_STARTED;
  return !quit && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? run_outcome::DONE : run_outcome::CANCELLED;
}

bool run_dialog(const tool::array<tool::string>& args, std::string& out) {
  return run_program_dialog(args, out) == run_outcome::DONE;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// The owner is disabled while its dialog runs.
struct disabled_owner {
  HWND h;
  bool was_enabled;
  explicit disabled_owner(HWND w) : h(w), was_enabled(w && IsWindowEnabled(w)) {
    if (was_enabled) EnableWindow(h, FALSE);
  }
  ~disabled_owner() {
    if (was_enabled) EnableWindow(h, TRUE);
  }
};

// One round of the window's queue for a wait on the portal; false once a
// quit was met (it goes back on the queue).
bool pump_queue() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
    if (!handle_message(m, true)) return false;
  return true;
}

std::vector<std::string> split_filter(const std::string& f) {
  std::vector<std::string> parts;
  size_t at = 0;
  for (;;) {
    const size_t bar = f.find('|', at);
    parts.push_back(f.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
    if (bar == std::string::npos) break;
    at = bar + 1;
  }
  return parts;
}

}  // namespace

std::vector<std::pair<std::string, std::vector<std::string>>> file_dialog_filters(const tool::ustring& filter) {
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  const std::vector<std::string> parts = split_filter(narrow(filter));
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::vector<std::string> patterns;
    size_t at = 0;
    const std::string& list = parts[i + 1];
    while (at <= list.size()) {
      size_t end = list.find(';', at);
      if (end == std::string::npos) end = list.size();
      if (end > at) patterns.push_back(list.substr(at, end - at));
      at = end + 1;
    }
    out.emplace_back(parts[i], patterns);
  }
  return out;
}

tool::array<tool::string> kdialog_arguments(int mode, const tool::ustring& caption, const tool::ustring& initial,
                                            const tool::ustring& filter) {
  tool::array<tool::string> args;
  auto arg = [&](const std::string& a) { args.push(tool::string(a.c_str(), uint32_t(a.size()))); };
  arg("kdialog");
  if (caption.length()) {
    arg("--title");
    arg(narrow(caption));
  }
  if (mode == 3) {
    arg("--getexistingdirectory");
    arg(initial.length() ? narrow(initial) : std::string("."));
    return args;
  }
  arg(mode == 2 ? "--getsavefilename" : "--getopenfilename");
  if (mode == 1) {
    arg("--multiple");
    arg("--separate-output");
  }
  arg(initial.length() ? narrow(initial) : std::string("."));
  // "patterns|label" lines, the patterns separated by spaces.
  std::string lines;
  for (const auto& [label, patterns] : file_dialog_filters(filter)) {
    if (!lines.empty()) lines += "\n";
    for (size_t i = 0; i < patterns.size(); ++i) lines += (i ? " " : "") + patterns[i];
    lines += "|" + label;
  }
  if (!lines.empty()) arg(lines);
  return args;
}

const char missing_dialog_text[] =
    "No file dialog can be shown: the desktop runs no portal (xdg-desktop-portal) and neither zenity nor kdialog is "
    "installed.";

std::vector<std::string> run_file_dialog(HWND owner_window, int mode, const tool::ustring& caption,
                                         const tool::ustring& initial, const tool::ustring& filter, bool& missing) {
  std::vector<std::string> paths;
  missing = false;
  disabled_owner owner(owner_window);
  file_request r;
  r.kind = mode == 1   ? file_request::OPEN_MULTIPLE
           : mode == 2 ? file_request::SAVE
           : mode == 3 ? file_request::FOLDER
                       : file_request::OPEN;
  r.title = narrow(caption);
  r.initial = narrow(initial);
  r.filters = file_dialog_filters(filter);
  const portal_answer a = ask_portal(r, paths, &pump_queue);
  if (a != portal_answer::UNAVAILABLE) return paths;
  std::string answer;
  tool::array<tool::string> zenity = mode == 3 ? file_dialog_arguments(0, caption, tool::ustring(), tool::ustring())
                                               : file_dialog_arguments(mode, caption, initial, filter);
  if (mode == 3) {
    zenity.push(tool::string("--directory"));
    // A trailing slash opens the folder itself rather than selecting it in
    // its parent.
    if (initial.length()) {
      std::string start = narrow(initial);
      if (start.back() != '/') start += '/';
      start = "--filename=" + start;
      zenity.push(tool::string(start.c_str(), uint32_t(start.size())));
    }
  }
  run_outcome ran = run_program_dialog(zenity, answer);
  if (ran == run_outcome::NOT_STARTED)
    ran = run_program_dialog(kdialog_arguments(mode, caption, initial, filter), answer);
  if (ran == run_outcome::NOT_STARTED) {
    missing = true;
    tool::debug_output_printf(tool::DEBUG_ENGINE, tool::DEBUG_WARNING, "%s\n", missing_dialog_text);
    return paths;
  }
  if (ran == run_outcome::DONE) paths = lines_of(answer);
  return paths;
}

tool::array<tool::string> file_dialog_arguments(int mode, const tool::ustring& caption, const tool::ustring& initial,
                                                const tool::ustring& filter) {
  tool::array<tool::string> args;
  auto arg = [&](const std::string& a) { args.push(tool::string(a.c_str(), uint32_t(a.size()))); };
  arg("zenity");
  arg("--file-selection");
  if (mode == 1) {
    arg("--multiple");
    arg("--separator=\n");
  }
  if (mode == 2) {
    arg("--save");
    arg("--confirm-overwrite");
  }
  if (caption.length()) arg("--title=" + narrow(caption));
  if (initial.length()) arg("--filename=" + narrow(initial));
  // "label|pattern|label|pattern": each pair one filter, its patterns
  // separated by ";" as the original lists write them.
  const std::vector<std::string> parts = split_filter(narrow(filter));
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string patterns = parts[i + 1];
    for (char& c : patterns)
      if (c == ';') c = ' ';
    arg("--file-filter=" + parts[i] + " | " + patterns);
  }
  return args;
}

tool::array<tool::ustring> window::ask_file_name(int mode, const tool::ustring& caption, const tool::ustring& initial,
                                                 const char16_t* default_extension, const tool::ustring& filter) {
  tool::array<tool::ustring> out;
  if (mode < 0 || mode > 2) return out;
  std::vector<std::string> paths = run_file_dialog(handle(), mode, caption, initial, filter, file_dialogs_missing_);
  if (mode != 1 && paths.size() > 1) paths.resize(1);
  for (std::string& p : paths) {
    // A saved name without an extension takes the default one.
    if (mode == 2 && default_extension && *default_extension) {
      const size_t slash = p.rfind('/');
      const std::string name = p.substr(slash == std::string::npos ? 0 : slash + 1);
      if (name.find('.') == std::string::npos) p += "." + narrow(tool::ustring(default_extension));
    }
    out.push(tool::ustring(tool::string(p.c_str())));
  }
  return out;
}

bool window::ask_folder(const tool::ustring& caption, tool::ustring& path) {
  const std::vector<std::string> lines =
      run_file_dialog(handle(), 3, caption, path, tool::ustring(), file_dialogs_missing_);
  if (lines.empty()) return false;
  path = tool::ustring(tool::string(lines[0].c_str()));
  return true;
}

tool::array<tool::string> printer_chooser_arguments(const std::vector<std::u16string>& names) {
  tool::array<tool::string> args;
  for (const char* a :
       {"zenity", "--list", "--title=Print Setup", "--text=Printer", "--column=Printer", "--hide-header", "--"})
    args.push(tool::string(a));
  for (const std::u16string& n : names) {
    const tool::string u = tool::to_utf8(tool::slice<char16_t>(n.data(), uint32_t(n.size())));
    args.push(u);
  }
  return args;
}

bool choose_printer(HWND owner, const std::vector<std::u16string>& names, int& chosen) {
  std::string answer;
  {
    disabled_owner off(owner);
    if (!run_dialog(printer_chooser_arguments(names), answer)) return false;
  }
  const std::vector<std::string> lines = lines_of(answer);
  if (lines.empty()) return false;
  for (size_t i = 0; i < names.size(); ++i) {
    const tool::string u = tool::to_utf8(tool::slice<char16_t>(names[i].data(), uint32_t(names[i].size())));
    if (lines[0] == std::string(u.c_str(), size_t(u.length()))) {
      chosen = int(i);
      return true;
    }
  }
  return false;
}

bool window::run_event_loop(int mode, bool& ok) {
  HWND h = handle();
  if (!h || !IsWindow(h) || !doc() || (closing.is_defined() && closing.val())) return false;
  ok = true;
  if (mode < 0 || mode > 4) return false;
  MSG m;
  switch (mode) {
    case 0:
      // The wait ends with a message or with completed asynchronous I/O
      // (a pipe's read, say), which then runs as the loop's idle step runs
      // it: a script waiting here for what a read brings gets it.
      if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        // Work an idle step leaves (the next of a burst's tasks) runs
        // without a wait; otherwise the wait lasts until something comes or
        // the dispatcher's next timer is due.
        if (!dvjs::idle_step()) {
          tool::async::dispatch* d = tool::async::dispatch::current();
          const int limit = d ? d->wait_limit_ms() : -1;
          MsgWaitForMultipleObjects(0, nullptr, FALSE, limit < 0 ? INFINITE : DWORD(limit), QS_ALLEVENTS);
          dvjs::idle_step();
        }
        atspi::step();
        if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) return true;
      }
      return handle_message(m, m.message != WM_QUIT);
    case 1:
      if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) return handle_message(m, true);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return true;
    case 2:
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
        if (!handle_message(m, true)) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return true;
    case 3: {
      const tool::handle<html::element> held = get_capture();
      const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
      const UINT up = swapped ? WM_RBUTTONUP : WM_LBUTTONUP;
      const int button = swapped ? VK_RBUTTON : VK_LBUTTON;
      SetCapture(h);
      for (;;) {
        const bool got = GetMessageW(&m, nullptr, 0, 0) > 0;
        if (!got || m.message == WM_QUIT) {
          ReleaseCapture();
          handle_message(m, false);
          return false;
        }
        handle_message(m, true);
        bool end = m.message == up;
        if (!end && m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) end = true, ok = false;
        if (!end && !(GetAsyncKeyState(button) & 0x8000)) end = true;
        if (!end && held && (get_capture() != held.ptr() || held->get_view() != this)) end = true, ok = false;
        if (end) {
          ReleaseCapture();
          return true;
        }
      }
    }
    default: return run_async_work();
  }
}

}  // namespace mswin
