#include "engine/win/win_frame.h"

#include <cstdio>

#include "engine/tool/tl_debug_output.h"
#include "engine/win/win_application.h"
#include "platform/kernel/pl_resource.h"

namespace mswin {

HICON frame_icon(const char16_t* name) {
  HMODULE program = GetModuleHandleW(nullptr);
  if (HICON i = LoadIconW(program, name)) return i;
  return LoadIconW(program, MAKEINTRESOURCEW(107));
}

void report_create_failure(DWORD error) {
  // The system has no text of its own for these codes here.
  const char* text = error == 1407 ? "Cannot find window class." : "The window could not be created.";
  std::fprintf(stderr, "%s failed with error %d: %s\n", "CreateWindowEx", int(error), text);
  std::fflush(stderr);
}

tool::handle<window> application::create_frame_window(const window_params& p) {
  tool::handle<frame<window>> w(new frame<window>(p));
  w->create(p);
  return w.ptr();
}

tool::handle<window> application::create_dialog_window(const window_params& p) {
  tool::handle<dialog<window>> w(new dialog<window>(p));
  w->create(p);
  return w.ptr();
}

template class frame<window>;
template class dialog<window>;

} // namespace mswin
