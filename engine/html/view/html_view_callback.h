// html::view_callback: what a view tells the program that embeds it (the
// host), through the one procedure the host installed for the window.
//
// Each notification builds its record (sdk/include/dravin_callbacks.h) on
// the stack and calls the procedure with the host's parameter; with no
// procedure installed every notification is skipped and answers false,
// null or 0. The last release of the object reports that the engine side
// is gone (code 5) once. All of it runs on the view's thread.
//
// The window pointer is not counted: the view owns the callback object and
// outlives it.
#pragma once

#include <cstdint>

#include "engine/gool/gool_geom.h"
#include "engine/html/base/html_host_call.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"
#include "sdk/include/dravin_callbacks.h"

namespace html {

class element;
class iwindow;
class request;

class view_callback : public tool::resource {
 public:
  view_callback() = default;
  view_callback(iwindow* w, dv_host_callback procedure, void* parameter)
      : window(w), proc(procedure), param(parameter) {}
  ~view_callback() override = default;

  // Code 5 to the host (when one is installed), then the base step.
  void before_finalize() override;

  // A command text for the host; true when the host handled it.
  virtual bool on_command(tool::slice<char16_t> command) { return false; }
  // A finished request the host may take: the data-loaded notification.
  virtual bool on_request(request* rq) { return on_data_loaded(rq); }

  // Code 1, before the view loads the request itself: true when the host
  // satisfied it (its own bytes, or a request it dropped); false to let
  // the view load it, or to wait when the host set the request's `delayed`
  // flag (answers 2 and 3).
  virtual bool on_load_data(request* rq);
  // Code 2: the request's data arrived; false.
  virtual bool on_data_loaded(request* rq);
  // Code 4: a behavior for a name no factory has; null here (the window's
  // callback asks the host).
  virtual ctl* on_attach_behavior(element* e, const tool::string& name) { return nullptr; }
  // Code 6: values the host posted to itself.
  virtual void on_posted_notification(uintptr_t first, uintptr_t second);
  // Code 8: true when a host procedure exists (after calling it).
  virtual bool on_keyboard_request(const tool::string& text);
  // Code 9; the answer is dropped.
  virtual void on_invalidate(const gool::recti& r);
  // Code 10 (an empty text goes as null); the answer is dropped.
  virtual void on_value_and_text(uint32_t value, const tool::string& text);
  // Code 7: the host's answer.
  virtual int on_graphics_failure();
  // Code 11: a child window's document asked to close it; the answer is
  // dropped.
  virtual void on_child_close_request();
  // Code 12: the focus is about to leave a child window's page past its
  // last element (forward) or before its first; true when the host answered
  // non-zero (it takes the keys back).
  virtual bool on_child_focus_leaving(bool forward);

  // Whether the request is being offered to the host right now (the
  // engine's API finds it while the host answers code 1).
  bool is_offered(const request* rq) const;
  // The request being offered to the host right now (the innermost when
  // offers nest); null when none is.
  request* offered_request() const { return offered.size() ? offered.last() : nullptr; }
  // The offered request the host served as empty content through the
  // engine's API (a file of no bytes is still a file); cleared as the
  // offer ends. Only compared, never followed.
  const request* served_empty = nullptr;

  iwindow* window = nullptr;
  dv_host_callback proc = nullptr;
  void* param = nullptr;

 protected:
  DV_HWINDOW window_handle() const;
  // The host's answer; 0 when its procedure threw (html::host_call).
  uint32_t call(void* record) {
    return host_call<uint32_t>("the window's host callback", 0, [&] { return proc(record, param); });
  }

 private:
  tool::array<request*> offered;
};

// The callback object the engine's API installs for a window: asks the host
// for the behaviors no factory has.
class window_callback : public view_callback {
 public:
  using view_callback::view_callback;
  // Code 4 with both answers 0 on entry: a non-null procedure written by the
  // host gives a host handler of the name, procedure and tag (every group
  // of 0xFFFF, make_host_handler); else null.
  ctl* on_attach_behavior(element* e, const tool::string& name) override;
};

}  // namespace html
