// The calling frame every entry of the engine's C tables shares: from a
// window handle or an element handle to the engine object it names, and
// work carried to the thread of the view that shows it.
//
// Handles (the safe-handle table, engine/tool/shandles): element and node
// handles are the nodes' own table handles of the node kind; a handle of
// another kind, a stale one or 0 converts to null. The same node always
// gives the same handle.
//
// Work on the view's thread: an entry's work runs at once when the caller
// is on that thread; otherwise it is posted and the caller waits until it
// ran, or until the view's thread did not take it (html::view::
// run_on_ui_thread: the limit html::view::call_limit_ms, the window's end,
// or that thread waiting for the caller's). The work and the result it
// stores live in a record shared by the caller and the queued item; the
// caller that stops waiting marks the record cancelled, and an item that
// reaches the view later runs nothing, so it never writes to what the
// caller let go of. The caller's own holds on elements and nodes end on
// the view's thread too (element_frame, release_on_view): the work may
// have taken them out of the tree, and their end belongs where their
// scripts run.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_node.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_handle.h"
#include "sdk/include/dravin_api.h"

namespace mswin {
class application;
}

namespace dravin::api {

// --- the engine's end ----------------------------------------------------------------------------
// Whether the host ended the engine (DV_APP_SHUTDOWN): from then on no
// handle names anything, no window or element is made, and the entries
// that need the engine answer their failure.
bool engine_shut();
// Ends the engine (application command DV_APP_SHUTDOWN): every window is
// destroyed on its own thread, the host's uses of handles are given back.
// 1 when every window closed; 0 when one's thread did not take its close
// (that window stays).
int32_t shut_engine();

// --- handles ------------------------------------------------------------------------------------
// The node a node handle names; null for 0, a stale handle or another kind.
html::node* node_of(uint32_t h);
// As node_of, and only when the node is an element.
html::element* element_of(uint32_t h);
// The handle of a node (made on the first request and kept); 0 for null.
using html::handle_of;
// Objects of the graphics layer (graphics, images, paths) and their
// handles, with the same rules.
template <class T> T* object_of(uint32_t h) { return engine_shut() ? nullptr : sh::shandle<T>::resolve(h); }
template <class T> uint32_t handle_of_object(T* o) { return o ? o->handle() : 0; }

// --- windows ------------------------------------------------------------------------------------
// The view registered for a native window handle, held; null when none.
// The process's application object; when the program installed no back
// end, the vector back end's (the one this platform draws with).
mswin::application* engine_app();
tool::handle<html::view> view_of_window(DV_HWINDOW w);
inline DV_HWINDOW window_of(uintptr_t native) { return reinterpret_cast<DV_HWINDOW>(native); }

// --- work on the view's thread ------------------------------------------------------------------
template <class R> class work_state : public tool::resource {
 public:
  explicit work_state(R initial) : result(initial) {}
  R result;
  std::atomic<bool> cancelled{false};
};

// Runs `work` on the view's thread and answers what it returned; `initial`
// without a view, `timed_out` when the view's thread did not take the work
// in time (nothing was done: an entry answers its failure, never success).
// The work's captures are released on the thread that ran it.
template <class R> R run_on_view(html::view* v, R initial, std::function<R()> work, R timed_out) {
  if (!v) return initial;
  const tool::handle<work_state<R>> state(new work_state<R>(initial));
  const tool::handle<html::view> held(v);
  const bool ran = v->run_on_ui_thread([state, held, fn = std::move(work)]() mutable {
    if (state->cancelled.load()) return false;
    state->result = fn();
    fn = nullptr;
    return true;
  });
  if (!ran) {
    state->cancelled.store(true);
    return timed_out;
  }
  return state->result;
}
// The same for entries whose initial answer is a failure already.
template <class R> R run_on_view(html::view* v, R initial, std::function<R()> work) {
  return run_on_view<R>(v, initial, std::move(work), initial);
}

// Lets go of a hold on the view's thread: at once there, else carried
// (without waiting) while the view has its window.
void release_on_view(html::view* v, tool::handle<html::node>& held);
template <class N> void release_on_view(html::view* v, tool::handle<N>& held) {
  tool::handle<html::node> node(held.ptr());
  held = nullptr;
  release_on_view(v, node);
}

// Runs a changing entry's work on the view's thread (DV_FAILED when it did
// not take it), then gives up the entry's own holds on its elements there:
// the work may have taken them out of the tree for good.
template <class... H> int32_t run_then_release(html::view* v, std::function<int32_t()> work, H&... holds) {
  const int32_t code = run_on_view<int32_t>(v, DV_FAILED, std::move(work), DV_FAILED);
  (release_on_view(v, holds), ...);
  return code;
}

// The element frame: the element of a handle and the view that shows it.
// A frame that ends on another thread than the view's hands its hold on
// the element to the view's thread: the element may have left the tree
// meanwhile (the work deleted it), and its end, with the script objects it
// lets go of, belongs to the thread of their runtime.
struct element_frame {
  element_frame() = default;
  element_frame(element_frame&&) = default;
  element_frame(const element_frame&) = delete;
  element_frame& operator=(const element_frame&) = delete;
  element_frame& operator=(element_frame&& o) noexcept {
    release_on_view(v, e);
    e = std::move(o.e);
    v = std::move(o.v);
    code = o.code;
    return *this;
  }
  ~element_frame();
  tool::handle<html::element> e;
  tool::handle<html::view> v;
  // DV_OK, DV_BAD_HANDLE or DV_NO_VIEW.
  int32_t code = DV_OK;
};
// Resolves the handle; with `need_view`, an element in no view gives
// DV_NO_VIEW.
element_frame frame_of(DV_HELEMENT h, bool need_view);

// Runs a reading entry's work on the element's thread: at once for an
// element in no view or a caller on the view's thread, else carried there
// (DV_FAILED when that thread did not take it). DV_BAD_HANDLE for a handle
// that names no element.
int32_t read_element(DV_HELEMENT h, std::function<int32_t(html::element*)> work);
// The same for a node of any kind; DV_BAD_PARAMETER for handle 0 or a
// missing `out` (checked first), DV_BAD_HANDLE for one that names nothing.
int32_t read_node(DV_HNODE h, const void* out, std::function<int32_t(html::node*)> work);

// Runs element work on the element's view: DV_BAD_HANDLE or
// DV_NO_VIEW without running it, else the work's answer (`initial` when
// the view's thread did not take it in time).
int32_t run_element_work(DV_HELEMENT h, int32_t initial, std::function<int32_t(html::view*, html::element*)> work);
// Runs window work on the window's view: DV_BAD_WINDOW without a view.
int32_t run_window_work(DV_HWINDOW w, int32_t initial, std::function<int32_t(html::view*)> work);

// --- text ---------------------------------------------------------------------------------------
// The length of a zero-terminated UTF-16 text; 0 for null.
uint32_t wide_length(const dv_wchar* s);
// The same read no further than `capacity` units: `capacity` when none of
// them is the terminator.
uint32_t wide_length(const dv_wchar* s, uint32_t capacity);
inline tool::slice<char16_t> wide_slice(const dv_wchar* s) { return tool::slice<char16_t>(s, wide_length(s)); }
// Hands units to a receiver with the zero after them that the count does
// not hold.
template <class T, class R> void hand_out(R rcv, void* param, tool::slice<T> text) {
  tool::array<T> buf(text);
  buf.push(T(0));
  buf.size(buf.size() - 1);
  rcv(buf.head(), uint32_t(text.length), param);
}

// --- document names -----------------------------------------------------------------------------
// The URL a document name of api_load_file stands for: a name beginning "/"
// is an absolute path; "../" is read as "./../"; "./" names resolve against
// the process's current directory; "*://*", and "*:*" without a backslash,
// are URLs (escaped); anything else is a file path. Empty when the current
// directory cannot be read.
tool::string url_of_load_name(tool::slice<char16_t> name);

}  // namespace dravin::api
