#include "engine/html/view/html_view_callback.h"

#include <cstring>

#include "engine/html/resources/html_request.h"
#include "engine/html/view/html_window.h"
#include "engine/tool/tl_url.h"

namespace html {

namespace {

// Where the data of a request without bytes points: never null.
const uint8_t no_bytes[1] = {0};

// The request's address as an entry of the offered list, removed on every
// way out of the notification.
class offer_scope {
 public:
  offer_scope(tool::array<request*>& list, request* rq) : _list(list), _rq(rq) { _list.push(rq); }
  ~offer_scope() {
    for (int i = _list.length() - 1; i >= 0; --i)
      if (_list[i] == _rq) {
        _list.remove(i, 1);
        break;
      }
  }
  offer_scope(const offer_scope&) = delete;
  offer_scope& operator=(const offer_scope&) = delete;

 private:
  tool::array<request*>& _list;
  request* _rq;
};

bool same_bytes(const tool::array<unsigned char>& a, const tool::array<unsigned char>& b) {
  return a.length() == b.length() && (a.length() == 0 || std::memcmp(a.head(), b.head(), size_t(a.length())) == 0);
}

}  // namespace

DV_HWINDOW view_callback::window_handle() const {
  return window ? reinterpret_cast<DV_HWINDOW>(window->get_hwnd()) : nullptr;
}

void view_callback::before_finalize() {
  if (proc) {
    dv_notification n{DV_ENGINE_DESTROYED, window_handle()};
    call(&n);
  }
  tool::resource::before_finalize();
}

bool view_callback::is_offered(const request* rq) const {
  for (request* r : offered)
    if (r == rq) return true;
  return false;
}

bool view_callback::on_load_data(request* rq) {
  if (!rq) return false;
  // The host may close the window from its answer, and with the window the
  // view lets this object go: it lives until its offer has ended.
  const tool::handle<view_callback> self(this);
  const tool::handle<request> held(rq);
  offer_scope scope(offered, rq);
  const tool::ustring url = tool::url::unescape(rq->url.chars());
  const tool::array<unsigned char> before = rq->data;
  dv_load_data r{};
  r.code = DV_LOAD_DATA;
  r.window = window_handle();
  r.url = url.c_str();
  r.data = rq->data.length() ? rq->data.head() : nullptr;
  r.data_size = uint32_t(rq->data.length());
  r.data_type = uint32_t(rq->data_type);
  r.request = rq;
  r.principal = handle_of(rq->dst.ptr());
  r.initiator = handle_of(rq->source_element.ptr());
  uint32_t answer = 0;
  if (proc) {
    served_empty = nullptr;
    answer = call(&r);
    const bool empty_content = served_empty == rq;
    served_empty = nullptr;
    if (answer == DV_LOAD_MYSELF) {
      rq->delayed = true;
      return false;
    }
    // bytes the host gave through the engine's API during the call
    if (rq->data.length() && !same_bytes(rq->data, before)) return true;
    if (empty_content && !rq->data.length()) return true;
  }
  if (r.data && r.data_size && r.data != (rq->data.length() ? rq->data.head() : nullptr)) {
    rq->data.push(r.data, r.data_size);
    return true;
  }
  switch (answer) {
    case DV_LOAD_DISCARD: rq->delivery_stopped = true; return true;
    case DV_LOAD_DELAYED:
      rq->add_ref();  // the host's: released when it completes the request
      rq->host_reference = true;
      rq->delayed = true;
      return false;
    case DV_LOAD_DEFAULT: return false;
    default: return r.data_size > 0;
  }
}

bool view_callback::on_data_loaded(request* rq) {
  if (!proc || !rq) return false;
  const tool::ustring url = tool::url::unescape(rq->url.chars());
  dv_data_loaded r{};
  r.code = DV_DATA_LOADED;
  r.window = window_handle();
  r.url = url.c_str();
  r.data = rq->data.length() ? rq->data.head() : no_bytes;
  r.data_size = uint32_t(rq->data.length());
  r.data_type = uint32_t(rq->data_type);
  r.status = uint32_t(rq->status);
  call(&r);
  return false;
}

void view_callback::on_posted_notification(uintptr_t first, uintptr_t second) {
  if (!proc) return;
  dv_posted_notification r{DV_POSTED_NOTIFICATION, window_handle(), first, second};
  call(&r);
}

bool view_callback::on_keyboard_request(const tool::string& text) {
  if (!proc) return false;
  dv_keyboard_request r{DV_KEYBOARD_REQUEST, window_handle(), text.c_str()};
  call(&r);
  return true;
}

void view_callback::on_invalidate(const gool::recti& rc) {
  if (!proc) return;
  dv_invalidate_rect r{DV_INVALIDATE_RECT, window_handle(), rc.left(), rc.top(), rc.right(), rc.bottom()};
  call(&r);
}

void view_callback::on_value_and_text(uint32_t value, const tool::string& text) {
  if (!proc) return;
  dv_value_and_text r{DV_VALUE_AND_TEXT, window_handle(), value, text.length() ? text.c_str() : nullptr};
  call(&r);
}

void view_callback::on_child_close_request() {
  if (!proc) return;
  dv_notification r{DV_CHILD_CLOSE_REQUEST, window_handle()};
  call(&r);
}

bool view_callback::on_child_focus_leaving(bool forward) {
  if (!proc) return false;
  dv_child_focus_leaving r{DV_CHILD_FOCUS_LEAVING, window_handle(), forward ? 1u : 0u};
  return call(&r) != 0;
}

int view_callback::on_graphics_failure() {
  if (!proc) return 0;
  dv_notification r{DV_GRAPHICS_CRITICAL_FAILURE, window_handle()};
  return int(call(&r));
}

ctl* window_callback::on_attach_behavior(element* e, const tool::string& name) {
  if (!proc) return nullptr;
  dv_attach_behavior r{};
  r.code = DV_ATTACH_BEHAVIOR;
  r.window = window_handle();
  r.element = handle_of(e);
  r.behavior_name = name.c_str();
  call(&r);
  if (!r.element_proc) return nullptr;
  return make_host_handler(name, r.element_proc, r.element_tag, 0xFFFF);
}

}  // namespace html
