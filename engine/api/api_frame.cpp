/*
 * Turns host handles into nodes, elements and views, and carries an entry's work to the thread
 * that owns the view. An entry resolves its handle first, gets an error code if that fails, and
 * otherwise has its closure run through run_on_view. The reading helpers call the work directly
 * when there is no view or the caller is already on its thread. One process-wide flag, set by
 * shut_engine, makes the lookups here come back empty from then on.
 */
#include "engine/api/api_frame.h"

#include "engine/tool/shandles/tl_safe_handles.h"

#include "engine/d2d/d2d_application.h"
#include "engine/win/win_application.h"
#include "engine/xgl/xgl_application.h"

namespace dravin::api {

namespace {

std::atomic<bool> shut{false};

// The handles the host holds uses of (api_use_element, new elements and
// nodes), gathered while the table is walked.
bool gather_used(uint32_t handle, uintptr_t user) {
  if (sh::use_count(handle) > 0) reinterpret_cast<tool::array<uint32_t>*>(user)->push(handle);
  return true;
}

}  // namespace

bool engine_shut() { return shut.load(); }

int32_t shut_engine() {
  // The exchange lets one caller through; a later or concurrent call gets 0 at once. Setting the
  // flag first also stops new lookups while windows are closing.
  if (shut.exchange(true)) return 0;
  bool all = true;
  // Each window ends on its own thread, with its documents and scripts; a
  // window a closed one owned has gone with it.
  for (const tool::handle<html::view>& v : html::view::live_views()) {
    if (!v->get_hwnd()) continue;
    // Both the initial and the failure value are 0, so only a closure that ran counts as done.
    const int32_t done = run_on_view<int32_t>(
        v, 0,
        [v]() {
          // Asked again because the window may have gone between the check above and this run on
          // its own thread.
          if (v->get_hwnd()) v->destroy_window();
          return int32_t(1);
        },
        0);
    if (!done) all = false;
  }
  // What the host still holds goes: elements it made or kept end here.
  tool::array<uint32_t> used;
  sh::enumerate(&gather_used, reinterpret_cast<uintptr_t>(&used));
  sh::set_frozen(false);
  // Released after the walk, not during it. A handle with three uses is released three times,
  // unless unuse reports false earlier.
  for (uint32_t h : used)
    while (sh::use_count(h) > 0 && sh::unuse(h)) {
    }
  return all ? 1 : 0;
}

html::node* node_of(uint32_t h) { return engine_shut() ? nullptr : sh::shandle<html::node>::resolve(h); }

html::element* element_of(uint32_t h) {
  html::node* n = node_of(h);
  return n && n->is_element() ? static_cast<html::element*>(n) : nullptr;
}

mswin::application* engine_app() {
  if (engine_shut()) return nullptr;
  if (mswin::application* a = mswin::app()) return a;
  // "dravin-gfx=d2d" and "d2d-warp" draw and print through Direct2D; any
  // other choice, or a Direct2D application that cannot be made, keeps
  // the vector back end.
  mswin::set_application_factories(&d2d::application_factory, &xgl::application_factory);
  return mswin::app();
}

tool::handle<html::view> view_of_window(DV_HWINDOW w) {
  if (!w || engine_shut()) return tool::handle<html::view>();
  return html::view::find_view(reinterpret_cast<uintptr_t>(w));
}

// With need_view false, a frame without a view is no error, so the caller must test v itself
// before using it.
element_frame frame_of(DV_HELEMENT h, bool need_view) {
  element_frame f;
  f.e = element_of(h);
  if (!f.e) {
    f.code = DV_BAD_HANDLE;
    return f;
  }
  f.v = f.e->get_view();
  if (need_view && !f.v) f.code = DV_NO_VIEW;
  return f;
}

element_frame::~element_frame() { release_on_view(v, e); }

void release_on_view(html::view* v, tool::handle<html::node>& held) {
  if (!held || !v || v->is_ui_thread() || !v->get_hwnd()) return;
  v->exec_on_ui_thread(
      [held]() mutable {
        held = nullptr;
        return true;
      },
      false);
  held = nullptr;
}

int32_t read_element(DV_HELEMENT h, std::function<int32_t(html::element*)> work) {
  element_frame f = frame_of(h, false);
  if (f.code != DV_OK) return f.code;
  if (!f.v || f.v->is_ui_thread()) return work(f.e);
  return run_on_view<int32_t>(
      f.v, DV_FAILED, [e = f.e, fn = std::move(work)]() { return fn(e); }, DV_FAILED);
}

// The out pointer is only tested here, before the handle is resolved; the work writes through its
// own captures.
int32_t read_node(DV_HNODE h, const void* out, std::function<int32_t(html::node*)> work) {
  if (!h || !out) return DV_BAD_PARAMETER;
  tool::handle<html::node> n(node_of(h));
  if (!n) return DV_BAD_HANDLE;
  // Taken before the work runs, so the release below still has this view if the work detaches the
  // node.
  const tool::handle<html::view> v(n->get_view());
  int32_t code;
  if (!v || v->is_ui_thread())
    code = work(n);
  else
    code = run_on_view<int32_t>(
        v, DV_FAILED, [n, fn = std::move(work)]() { return fn(n); }, DV_FAILED);
  release_on_view(v, n);
  return code;
}

int32_t run_element_work(DV_HELEMENT h, int32_t initial, std::function<int32_t(html::view*, html::element*)> work) {
  element_frame f = frame_of(h, true);
  if (f.code != DV_OK) return f.code;
  html::view* v = f.v;
  return run_on_view<int32_t>(
      v, initial, [v = f.v, e = f.e, fn = std::move(work)]() { return fn(v, e); }, DV_FAILED);
}

int32_t run_window_work(DV_HWINDOW w, int32_t initial, std::function<int32_t(html::view*)> work) {
  const tool::handle<html::view> v = view_of_window(w);
  if (!v) return DV_BAD_WINDOW;
  return run_on_view<int32_t>(
      v, initial, [v, fn = std::move(work)]() { return fn(v); }, DV_FAILED);
}

uint32_t wide_length(const dv_wchar* s) {
  if (!s) return 0;
  uint32_t n = 0;
  while (s[n]) ++n;
  return n;
}

// The capacity test comes before the read: four units with no terminator and capacity 4 give 4,
// and s[4] is not touched.
uint32_t wide_length(const dv_wchar* s, uint32_t capacity) {
  if (!s) return 0;
  uint32_t n = 0;
  while (n < capacity && s[n]) ++n;
  return n;
}

}  // namespace dravin::api
