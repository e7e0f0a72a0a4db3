// api_setup_debug_output: where diagnostics go. For a known window the
// view's primary sink becomes the host's procedure (or is cleared without
// one); otherwise the process-wide output is replaced, a null procedure
// silencing it.
#include "engine/api/api_entries.h"
#include "engine/api/api_frame.h"
#include "engine/tool/tl_debug_output.h"

namespace dravin::api {

namespace {

// A view's diagnostics handed to the host's procedure.
class window_debug_output : public html::view_debug_output {
 public:
  window_debug_output(void* param, dv_debug_output_proc proc) : param(param), proc(proc) {}
  void output(uint32_t subsystem, uint32_t severity, tool::slice<char16_t> text) override {
    proc(param, subsystem, severity, text.start, text.length);
  }

 private:
  void* param;
  dv_debug_output_proc proc;
};

}  // namespace

void api_setup_debug_output(DV_HWINDOW w, void* param, dv_debug_output_proc proc) {
  if (const tool::handle<html::view> v = view_of_window(w)) {
    tool::mutex_guard guard(&v->lock);
    v->primary_debug_sink = proc ? new window_debug_output(param, proc) : nullptr;
    return;
  }
  tool::set_debug_output(param, proc);
}

}  // namespace dravin::api
