// dvjs::object_proxy: a live script object (array, object, function, typed
// array or buffer) carried inside a tool::value. Native code on any thread
// reads, writes, calls, walks and copies it through the tool::object_proxy
// operations; the operations that touch script run on the UI thread of the
// context's view (xcontext::run_on_ui_thread), waiting at most the view's
// call limit.
//
// Each posted operation owns its state: copies of its arguments, its result
// slot, a counted reference to the proxy and a cancel flag. A caller that
// stops waiting sets the flag and returns its default; a late run then does
// nothing, and whatever it could still reach stays alive through the state
// it owns. The byte operations hand out the buffer's own memory, read on the
// UI thread like the rest. Without a view the operations run at once on the
// calling thread, which must then be the runtime's.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/tool/tl_value.h"
#include "engine/xdomjs/xjs_handles.h"

namespace dvjs {

class object_proxy : public tool::object_proxy {
  TOOL_CLASS_ID("dvjs::object_proxy", tool::object_proxy)

 public:
  // Holds the context and the value (one reference each) and joins the
  // context's proxy list.
  object_proxy(JSContext* ctx, JSValueConst obj);
  ~object_proxy() override;

  tool::ustring to_string() override;
  int size() override;
  tool::value get_item(int index) override;
  bool set_item(int index, const tool::value& v) override;
  tool::value get_by_key(const tool::value& key) override;
  bool set_by_key(const tool::value& key, const tool::value& v) override;
  bool get_native_object(void** out) override { return false; }
  bool set_bytes(const void* data) override { return false; }
  bool equals(const tool::object_proxy* other) override;
  bool get_typed_bytes(tool::slice<unsigned char>& bytes, int& element_size, bool& is_signed, bool& is_float) override;
  bool get_bytes(tool::slice<unsigned char>& bytes) override;
  tool::value invoke(const tool::value& self, int argc, const tool::value* argv) override;
  bool visit(visitor cb, void* cb_ctx) override;
  bool isolate(tool::value& out) override;
  void detach() override;

  // The last reference went: the script side is let go on the UI thread.
  void finalize() override;

  // Owned by the UI thread: read the object only there.
  JSContext* context() const { return _ctx; }
  JSValue object() const { return _obj; }
  // The last reference went and the deletion waits in the UI thread's
  // queue: nothing may hold the proxy again (a new hold would finalize it
  // a second time). Set on any thread, read on the UI thread.
  bool release_queued() const { return _release_queued.load(std::memory_order_acquire); }
  // Lets go of the script object now; UI thread only (a context closing
  // while the proxy's deletion is still queued).
  void drop_object();

 private:
  hcontext _ctx;
  JSValue _obj;
  std::atomic<bool> _release_queued{false};
};

// The units of the proxy value a script object converts to: 0 array, 1
// object, 4 function, 6 typed array, DataView or buffer.
tool::value proxy_value(JSContext* ctx, JSValueConst obj, uint32_t units);
// A native resource inside a value (kind 15), with one more reference.
tool::value resource_value(tool::resource* r, uint32_t units);

}  // namespace dvjs
