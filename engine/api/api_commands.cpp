// The application commands (api_app_exec) and the window commands
// (api_window_command). Window commands run on the window's thread,
// carried there from any other; application command 1 runs the message
// loop of the calling thread (the one that made the windows it serves), and
// commands 5 to 7 give a host that keeps its own loop the same loop's
// descriptor, wait and step.
#include <functional>

#include "engine/api/api_entries.h"
#include "engine/api/api_frame.h"
#include "engine/html/resources/html_pump.h"
#include "engine/tool/tl_mm_file.h"
#include "engine/tool/tl_url.h"
#include "engine/tool/tl_ustring.h"
#include "engine/win/win_application.h"
#include "engine/xdomjs/xdoc_context.h"
#include "engine/xdomjs/xidle.h"
#include "platform/window/pl_window.h"
#include "sdk/include/dravin_vulkan.h"

namespace dravin::api {

namespace {

// The host's resource loader behind the view's built-in resource handling:
// (URL, cell for the bytes, cell for their count), bytes copied before the
// call returns.
html::builtin_resource_loader host_loader(dv_resource_loader fn) {
  return [fn](const tool::string& url) {
    tool::array<unsigned char> out;
    if (!fn) return out;
    const tool::ustring wide(url);
    const uint8_t* data = nullptr;
    uint32_t count = 0;
    fn(wide.c_str(), &data, &count);
    if (data && count) out.push(data, count);
    return out;
  };
}

}  // namespace

int32_t api_app_exec(uint32_t command, uintptr_t arg1, uintptr_t arg2) {
  // After the end every command fails: there is no loop to run, no
  // script to start, nothing left to end.
  if (engine_shut()) return DV_APP_SHUT_DOWN;
  if (command == DV_APP_SHUTDOWN) return shut_engine();
  switch (command) {
    case DV_APP_QUIT:
      if (mswin::application* a = mswin::app()) a->post_quit(int(intptr_t(arg1)));
      return 0;
    case DV_APP_RUN: {
      mswin::application* a = engine_app();
      return a ? a->run() : 0;
    }
    case DV_APP_START: {
      tool::array<tool::ustring> args;
      const dv_wchar* const* texts = reinterpret_cast<const dv_wchar* const*>(arg2);
      const uint32_t count = texts ? uint32_t(arg1) : 0;
      for (uint32_t i = 0; i < count; ++i) args.push(tool::ustring(wide_slice(texts[i])));
      mswin::application* a = mswin::app();
      return a && a->start(args) ? 1 : 0;
    }
    case DV_APP_RUN_SCRIPT: {
      const tool::string url = url_of_load_name(wide_slice(reinterpret_cast<const dv_wchar*>(arg1)));
      html::builtin_resource_hook = host_loader(reinterpret_cast<dv_resource_loader>(arg2));
      if (!url.length()) return 0;
      // the application exists before the script asks for its loop
      // ("application.run"), as it does once a window is made
      engine_app();
      // the script's bytes from the host's loader, else from the file it names
      return dvjs::exec_script_file(url.chars(), [](tool::array<unsigned char>& out, tool::slice<char> name) {
        if (html::builtin_resource_hook) out = html::builtin_resource_hook(tool::string(name));
      });
    }
    case DV_APP_LOOP_DESCRIPTOR: {
      // Another thread than the host loop's is refused; -1 is a descriptor
      // that could not be made.
      mswin::application* a = engine_app();
      if (!a || !a->attach_host_loop()) return DV_APP_LOOP_REFUSED;
      return a->host_loop_descriptor();
    }
    case DV_APP_LOOP_TIMEOUT: {
      mswin::application* a = engine_app();
      if (!a || !a->attach_host_loop()) return DV_APP_LOOP_REFUSED;
      return a->host_loop_wait_ms();
    }
    case DV_APP_LOOP_STEP: {
      mswin::application* a = engine_app();
      int code = 0;
      const mswin::host_step step = a ? a->host_loop_step(&code) : mswin::host_step::refused;
      if (step == mswin::host_step::quit && arg1) *reinterpret_cast<int32_t*>(arg1) = code;
      return step == mswin::host_step::quit      ? DV_APP_LOOP_QUIT
             : step == mswin::host_step::goes_on ? DV_APP_LOOP_GOES_ON
                                                 : DV_APP_LOOP_REFUSED;
    }
    default: return 0;
  }
}

namespace {

// The window's place and size as the placement commands give them: on the
// screen for a top-level window, in its parent's coordinates for a child
// (another program's window's too), as the frame it was made with.
html::recti placement_of(html::view* v) {
  if (v->is_child_type()) {
    WINDOWPLACEMENT wp{sizeof(WINDOWPLACEMENT), 0, 0, {}, {}, {}};
    if (GetWindowPlacement(reinterpret_cast<HWND>(v->get_hwnd()), &wp))
      return html::recti(html::pointi(wp.rcNormalPosition.left, wp.rcNormalPosition.top),
                         html::sizei(wp.rcNormalPosition.right - wp.rcNormalPosition.left,
                                     wp.rcNormalPosition.bottom - wp.rcNormalPosition.top));
  }
  return html::recti(v->get_window_position(), v->get_window_size());
}

// One window command on the window's thread.
int32_t window_command_now(html::view* v, uint32_t command, uintptr_t arg1, uintptr_t arg2) {
  switch (command) {
    case DV_WINDOW_SET_STATE: {
      const int state = int(arg1);
      if (state) return v->show_window(state) ? 1 : 0;
      if (arg2) return v->destroy_window() ? 1 : 0;
      if (!v->doc() || !v->get_hwnd()) return 0;
      // A child window is not closed this way; the answer is still true.
      if (v->is_child_type()) return 1;
      return v->request_close() ? 1 : 0;
    }
    case DV_WINDOW_GET_STATE: return v->get_window_state();
    case DV_WINDOW_ACTIVATE: return v->activate(arg1 != 0) ? 1 : 0;
    case DV_WINDOW_SET_PLACEMENT: {
      const dv_point* at = reinterpret_cast<const dv_point*>(arg1);
      const dv_size* size = reinterpret_cast<const dv_size*>(arg2);
      if (!at && !size) return 0;
      const html::recti now = placement_of(v);
      const html::pointi pos = at ? html::pointi(at->x, at->y) : now.p1;
      const html::sizei sz = size ? html::sizei(size->cx, size->cy) : now.size();
      if (v->is_child_type()) {
        // A child is placed in its parent's coordinates, as it was made.
        HWND h = reinterpret_cast<HWND>(v->get_hwnd());
        return h && SetWindowPos(h, nullptr, pos.x, pos.y, sz.x, sz.y, SWP_NOZORDER | SWP_NOACTIVATE) ? 1 : 0;
      }
      return v->move_window(html::recti(pos, sz)) ? 1 : 0;
    }
    case DV_WINDOW_GET_PLACEMENT: {
      const html::recti r = placement_of(v);
      if (dv_point* at = reinterpret_cast<dv_point*>(arg1)) *at = dv_point{r.left(), r.top()};
      if (dv_size* size = reinterpret_cast<dv_size*>(arg2)) *size = dv_size{r.width(), r.height()};
      return 0;
    }
    case DV_WINDOW_NATIVE_HANDLE: {
      uint32_t* cell = reinterpret_cast<uint32_t*>(arg1);
      if (!cell) return DV_WINDOW_BAD_ARGUMENT;
      if (arg2 != sizeof(uint32_t)) return DV_WINDOW_REFUSED;
      return v->query_native_handle(cell) ? 1 : 0;
    }
    case DV_WINDOW_NATIVE_INFO: {
      void* record = reinterpret_cast<void*>(arg1);
      if (!record) return DV_WINDOW_BAD_ARGUMENT;
      // The drawing device's state record (sdk/include/dravin_vulkan.h).
      if (arg2 != sizeof(vulkan_window_state)) return DV_WINDOW_REFUSED;
      return v->query_native_info(record) ? 1 : 0;
    }
    case DV_WINDOW_HOST_GPU_DEVICE: return v->set_host_gpu_device(reinterpret_cast<void*>(arg1)) ? 1 : 0;
    default: return DV_WINDOW_BAD_ARGUMENT;
  }
}

}  // namespace

int32_t api_window_command(DV_HWINDOW w, uint32_t command, uintptr_t arg1, uintptr_t arg2) {
  const tool::handle<html::view> v = view_of_window(w);
  if (!v) return DV_WINDOW_REFUSED;
  // The window's own thread runs it, from any caller: the window's
  // documents and scripts end there when it is destroyed.
  return run_on_view<int32_t>(
      v, DV_WINDOW_NOT_TAKEN, [v, command, arg1, arg2]() { return window_command_now(v, command, arg1, arg2); },
      DV_WINDOW_NOT_TAKEN);
}

}  // namespace dravin::api
