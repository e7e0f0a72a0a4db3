// Object proxies: live script objects inside tool::value.
#include "engine/xdomjs/xproxy.h"

#include <mutex>

#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xconv.h"

namespace dvjs {

namespace {

// What one posted operation owns: its result, the proxy (kept alive by a
// counted reference until the operation is gone) and the cancel flag its
// caller sets when it stops waiting.
template <class R> struct op_state : tool::resource {
  // Guards cancelled and is held while an operation works. A caller giving up in the middle of one
  // therefore blocks in cancel() until that work ends, and after cancel() returns no work starts.
  std::mutex lock;
  bool cancelled = false;
  R result{};
  tool::handle<object_proxy> proxy;
  // True while the caller still waits; the lock is held until `done`.
  bool enter() {
    // When this answers true the lock stays held, and the operation must reach done(); when it
    // answers false the lock is already released.
    lock.lock();
    if (!cancelled) return true;
    lock.unlock();
    return false;
  }
  void done() { lock.unlock(); }
  void cancel() {
    std::lock_guard<std::mutex> g(lock);
    cancelled = true;
  }
};

// JS_UNINITIALIZED marks a proxy whose script object has been let go; operations test for it
// before touching the object.
bool is_void(JSValue v) { return v == JS_UNINITIALIZED; }

// A failed conversion inside an operation leaves no error behind: the
// operation answers its default.
template <class F> void guarded(JSContext* ctx, F&& f) {
  // Clears the engine's pending exception, which would otherwise surface in unrelated script
  // later. Only these two exception types are caught; others pass through.
  try {
    f();
  } catch (om::error&) {
    JS_FreeValue(ctx, JS_GetException(ctx));
  } catch (exec_exception&) {
    JS_FreeValue(ctx, JS_GetException(ctx));
  }
}

// Reading the length can run a script getter. If the read or the conversion fails, n keeps its 0
// and callers see an empty array.
int length_of(JSContext* ctx, JSValueConst obj) {
  int n = 0;
  guarded(ctx, [&] {
    hvalue len(JS_GetPropertyStr(ctx, obj, "length"));
    n = from_js<int>(ctx, len);
  });
  return n;
}

// An element or a property, converted; its read's exception becomes the
// value's error text or, from a failed conversion, undefined.
template <class Read> tool::value read_converted(JSContext* ctx, Read&& read) {
  // The read value is owned by an hvalue inside the guarded call, so its reference is released
  // even when the conversion throws.
  tool::value item;
  guarded(ctx, [&] {
    hvalue v(read());
    item = from_js<tool::value>(ctx, v);
  });
  return item;
}
tool::value read_index(JSContext* ctx, JSValueConst obj, uint32_t i) {
  return read_converted(ctx, [&] { return JS_GetPropertyUint32(ctx, obj, i); });
}
tool::value read_key(JSContext* ctx, JSValueConst obj, JSAtom atom) {
  return read_converted(ctx, [&] { return JS_GetProperty(ctx, obj, atom); });
}

tool::value key_value(JSContext* ctx, JSAtom atom) {
  atom_name name(ctx, atom);
  return tool::value(tool::utf8_to_ustring(name.text));
}

}  // namespace

// Takes one reference on the object and links the proxy in directly after the ring's head. The old
// first entry's prev is set before ring->next is overwritten, since that pointer is the only way
// to reach it here. A context without a ring leaves the proxy unlinked.
object_proxy::object_proxy(JSContext* ctx, JSValueConst obj) : _ctx(ctx), _obj(JS_DupValue(ctx, obj)) {
  xcontext c(ctx);
  if (tool::l2elem<tool::object_proxy>* ring = c.proxy_ring()) {
    TOOL_ASSERT(is_empty());
    next = ring->next;
    prev = ring;
    ring->next->prev = this;
    ring->next = this;
  }
}

// The last reference went: the script side, the ring and the context
// reference are let go on the UI thread (queued there, never waited for).
void object_proxy::finalize() {
  // With no context there is no script object to free and no thread to go to, so the proxy is
  // deleted on the spot.
  if (_ctx.is_empty()) {
    delete this;
    return;
  }
  xcontext c(_ctx);
  // A plain pointer, not a counted handle: the count has already run out, and a handle dropped by
  // the closure would finalize the proxy again.
  object_proxy* self = this;
  // Must come before the post, because the proxy may be deleted as soon as the closure is queued.
  // The release order pairs with the acquire in release_queued().
  _release_queued.store(true, std::memory_order_release);
  c.exec_on_ui_thread(
      [self]() {
        delete self;
        return true;
      },
      false);
}

object_proxy::~object_proxy() {
  // Leaves the ring first, so that a walk over the context's proxies does not meet one whose
  // object is already freed. The void test keeps an object already let go by detach() or
  // drop_object() from being freed twice.
  unlink();
  if (!_ctx.is_empty() && !is_void(_obj)) JS_FreeValue(_ctx, _obj);
  _obj = JS_UNINITIALIZED;
}

// Posts one operation and waits for it. The work writes to the result inside the shared state,
// never to the caller's variable, so a late run cannot touch a stack frame that is gone. On
// failure out is left alone, which is why callers set their default beforehand.
template <class R, class Work> bool run_op(object_proxy* p, R& out, Work&& work) {
  JSContext* ctx = p->context();
  if (!ctx) return false;
  tool::handle<op_state<R>> st(new op_state<R>());
  st->proxy = p;
  // The closure holds the state and the state holds the proxy, so both last until the queue drops
  // the closure, even if the caller has long returned.
  std::function<bool()> fn = [st, work]() mutable -> bool {
    if (!st->enter()) return false;
    object_proxy* proxy = st->proxy.ptr();
    // Tested when the operation runs, not when it is posted: the object may have been let go while
    // the closure was waiting.
    const bool live = !is_void(proxy->object());
    if (live) work(proxy->context(), proxy->object(), st->result);
    st->done();
    return live;
  };
  xcontext c(ctx);
  if (c.run_on_ui_thread(fn)) {
    out = st->result;
    return true;
  }
  // Also reached when the closure itself answered false, where setting the flag changes nothing.
  st->cancel();
  return false;
}

tool::ustring object_proxy::to_string() {
  tool::ustring r;
  run_op(this, r, [](JSContext* ctx, JSValue obj, tool::ustring& out) { out = from_js<tool::ustring>(ctx, obj); });
  return r;
}

int object_proxy::size() {
  int r = 0;
  run_op(this, r, [](JSContext* ctx, JSValue obj, int& out) { out = length_of(ctx, obj); });
  return r;
}

tool::value object_proxy::get_item(int index) {
  tool::value r;
  run_op(this, r,
         [index](JSContext* ctx, JSValue obj, tool::value& out) { out = read_index(ctx, obj, uint32_t(index)); });
  return r;
}

bool object_proxy::set_item(int index, const tool::value& v) {
  bool r = false;
  // Copied before posting, since the caller's value may be gone by the time of a late run.
  tool::value copy = v;
  run_op(this, r, [index, copy](JSContext* ctx, JSValue obj, bool& out) {
    JSValue sv = to_js<tool::value>(ctx, copy);
    // The set call consumes the reference in sv whether it succeeds or not, so sv is not freed
    // here. It answers 1 for success, 0 for a refused write and -1 for an exception; only the
    // first counts as true.
    out = !JS_IsException(sv) && JS_SetPropertyUint32(ctx, obj, uint32_t(index), sv) > 0;
  });
  return r;
}

tool::value object_proxy::get_by_key(const tool::value& key) {
  tool::value r;
  // The key becomes UTF-8 text on the calling thread, and the closure carries its own copy of that
  // text.
  const tool::string name = tool::to_utf8(key.to_string());
  run_op(this, r, [name](JSContext* ctx, JSValue obj, tool::value& out) {
    guarded(ctx, [&] {
      hvalue v(JS_GetPropertyStr(ctx, obj, name.c_str()));
      out = from_js<tool::value>(ctx, v);
    });
  });
  return r;
}

bool object_proxy::set_by_key(const tool::value& key, const tool::value& v) {
  bool r = false;
  const tool::string name = tool::to_utf8(key.to_string());
  tool::value copy = v;
  run_op(this, r, [name, copy](JSContext* ctx, JSValue obj, bool& out) {
    JSValue sv = to_js<tool::value>(ctx, copy);
    // As in set_item, sv is consumed by the call and only a positive answer is success.
    out = !JS_IsException(sv) && JS_SetPropertyStr(ctx, obj, name.c_str(), sv) > 0;
  });
  return r;
}

// Compares identity, not content: two arrays with equal items are different unless both proxies
// hold the same object in the same context. The class test comes first because the static_cast
// below relies on it.
bool object_proxy::equals(const tool::object_proxy* other) {
  if (!other || !other->is_of_type(class_id())) return false;
  const object_proxy* o = static_cast<const object_proxy*>(other);
  return o->_obj == _obj && static_cast<JSContext*>(o->_ctx) == static_cast<JSContext*>(_ctx);
}

namespace {

// The defaults describe a plain buffer, read as unsigned single bytes; only a typed array or
// DataView changes them.
struct typed_bytes {
  bool found = false;
  tool::slice<unsigned char> bytes;
  int element_size = 1;
  bool is_signed = false, is_float = false;
};

// The bytes a buffer, typed array or DataView views; its own memory, not a
// copy (the proxy keeps the object, and so the buffer, alive).
void find_typed_bytes(JSContext* ctx, JSValueConst obj, typed_bytes& out) {
  uint8_t* data = nullptr;
  size_t size = 0;
  // Tried first because a plain buffer has no view kind; its whole length is handed out.
  if (JS_TryGetArrayBuffer(ctx, obj, &data, &size)) {
    out.found = true;
    out.bytes = tool::slice<unsigned char>(data, uint32_t(size));
    return;
  }
  uint8_t kind = 0;
  if (!JS_GetTypedArrayType(ctx, obj, &kind)) return;
  size_t offset = 0, length = 0, per_element = 0;
  // Offset and length are in bytes. A Float32Array of 3 elements starting at byte 4 gives offset 4
  // and length 12, so the buffer must have at least 16 bytes, and the slice is those 12 bytes with
  // an element size of 4. The call returns a new reference, which the hvalue releases; the view
  // itself still holds the buffer.
  hvalue buffer(JS_GetTypedArrayBuffer(ctx, obj, &offset, &length, &per_element));
  if (JS_IsException(buffer)) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return;
  }
  // A view reaching past the current end of its buffer counts as not found.
  if (!JS_TryGetArrayBuffer(ctx, buffer, &data, &size) || offset + length > size) return;
  // kinds: 0 DataView, 1 Uint8Clamped, 2 Int8, 3 Uint8, 4 Int16, 5 Uint16,
  // 6 Int32, 7 Uint32, 8 BigInt64, 9 BigUint64, 10 Float32, 11 Float64
  static const struct {
    int size;
    bool is_signed, is_float;
  } kinds[] = {{1, false, false}, {1, false, false}, {1, true, false}, {1, false, false},
               {2, true, false},  {2, false, false}, {4, true, false}, {4, false, false},
               {8, true, false},  {8, false, false}, {4, true, true},  {8, true, true}};
  // The kind indexes the table directly, so the rows must stay in the order listed above. A kind
  // beyond the table is read as unsigned bytes.
  const auto& k = kinds[kind < 12 ? kind : 0];
  out.found = true;
  out.bytes = tool::slice<unsigned char>(data + offset, uint32_t(length));
  out.element_size = k.size;
  out.is_signed = k.is_signed;
  out.is_float = k.is_float;
}

}  // namespace

// The engine's buffer records are read where the runtime runs, like every
// other operation, so a caller on another thread never races the UI thread.
bool object_proxy::get_typed_bytes(tool::slice<unsigned char>& bytes, int& element_size, bool& is_signed,
                                   bool& is_float) {
  typed_bytes r;
  run_op(this, r, [](JSContext* ctx, JSValue obj, typed_bytes& out) { find_typed_bytes(ctx, obj, out); });
  // False covers both an operation that did not run and an object without bytes; the output
  // arguments are untouched in either case. On success the slice points into the script buffer and
  // is good only as long as that memory is.
  if (!r.found) return false;
  bytes = r.bytes;
  element_size = r.element_size;
  is_signed = r.is_signed;
  is_float = r.is_float;
  return true;
}

bool object_proxy::get_bytes(tool::slice<unsigned char>& bytes) {
  int size = 0;
  bool s = false, f = false;
  return get_typed_bytes(bytes, size, s, f);
}

tool::value object_proxy::invoke(const tool::value& self, int argc, const tool::value* argv) {
  tool::value r;
  // the operation owns copies of its arguments: a late run never reads the
  // caller's array
  tool::array<tool::value> args;
  // A negative count is taken as no arguments; the copy loop then does not run either.
  args.size(argc < 0 ? 0 : argc);
  for (int i = 0; i < argc; ++i) args[i] = argv[i];
  tool::value receiver = self;
  run_op(this, r, [args, receiver](JSContext* ctx, JSValue fn, tool::value& out) {
    // For anything but a function the result stays an undefined value, with no error.
    if (!JS_IsFunction(ctx, fn)) return;
    constexpr int inline_count = 8;
    hvalue inline_args[inline_count];
    tool::array<hvalue> more;
    hvalue* held = inline_args;
    // Up to 8 arguments fit in the local arrays; with 9, both held and raw switch to heap arrays
    // of 9.
    if (args.size() > inline_count) {
      more.size(args.size());
      held = more.head();
    }
    JSValue raw_inline[inline_count];
    tool::array<JSValue> raw_more;
    JSValue* raw = raw_inline;
    if (args.size() > inline_count) {
      raw_more.size(args.size());
      raw = raw_more.head();
    }
    // held owns the references and raw is the plain array the engine call needs. The call does not
    // take over its arguments, so held has to outlive it.
    for (int i = 0; i < args.size(); ++i) raw[i] = held[i] = hvalue(to_js<tool::value>(ctx, args[i]));
    hvalue self_js(to_js<tool::value>(ctx, receiver));
    hvalue res(JS_Call(ctx, fn, self_js, args.size(), raw));
    // A thrown exception is taken off the context and comes back as a string with its text, so the
    // caller gets an ordinary string value rather than an error.
    if (JS_IsException(res)) {
      hvalue e(JS_GetException(ctx));
      xcontext c(ctx);
      out = tool::value::make_string(tool::utf8_to_ustring(c.exception_text(e).chars()));
      return;
    }
    guarded(ctx, [&] { out = from_js<tool::value>(ctx, res); });
  });
  return r;
}

// Walks an array's items or an object's own enumerable properties, reading each value just before
// its callback. The length or key list is taken once at the start, so items added during the walk
// are not visited, while changed values are seen.
bool object_proxy::visit(visitor cb, void* cb_ctx) {
  bool r = false;
  JSContext* ctx0 = context();
  if (!ctx0) return false;
  tool::handle<op_state<bool>> st(new op_state<bool>());
  st->proxy = this;
  // The callback is the caller's: it is only called while the caller waits
  // (the state's lock is held across each call).
  std::function<bool()> fn = [st, cb, cb_ctx]() -> bool {
    if (!st->enter()) return false;
    object_proxy* p = st->proxy.ptr();
    JSContext* ctx = p->context();
    JSValue obj = p->object();
    bool ok = false;
    // An object already let go leaves ok false, as does a value that is neither array nor object.
    if (is_void(obj)) {
    } else if (JS_IsArray(ctx, obj) > 0) {
      const int n = length_of(ctx, obj);
      // Set before the loop: a callback that stops the walk early still makes the visit a success,
      // and so does an empty array.
      ok = true;
      for (int i = 0; i < n; ++i)
        if (!cb(cb_ctx, tool::value(i), read_index(ctx, obj, uint32_t(i)))) break;
    } else if (JS_IsObject(obj)) {
      JSPropertyEnum* tab = nullptr;
      uint32_t len = 0;
      if (JS_GetOwnPropertyNames(ctx, &tab, &len, obj, JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK | JS_GPN_ENUM_ONLY) ==
          0) {
        ok = true;
        for (uint32_t i = 0; i < len; ++i)
          if (!cb(cb_ctx, key_value(ctx, tab[i].atom), read_key(ctx, obj, tab[i].atom))) break;
        // Frees the key table and its atoms, also after an early stop, since the break leaves only
        // the loop.
        JS_FreePropertyEnum(ctx, tab, len);
      } else {
        JS_FreeValue(ctx, JS_GetException(ctx));
      }
    }
    st->result = ok;
    st->done();
    // True says that the operation ran; whether anything could be walked travels in the result.
    return true;
  };
  xcontext c(ctx0);
  if (c.run_on_ui_thread(fn))
    r = st->result;
  else
    st->cancel();
  return r;
}

// Builds a new array or map from the object's items. Arrays are tested first because they are
// objects too; any other object, a function included, becomes a map of its own enumerable
// properties.
bool object_proxy::isolate(tool::value& out) {
  struct copy {
    bool made = false;
    tool::value v;
  };
  copy r;
  run_op(this, r, [](JSContext* ctx, JSValue obj, copy& out) {
    if (JS_IsArray(ctx, obj) > 0) {
      out.made = true;
      out.v = tool::value::make_array(0);
      const int n = length_of(ctx, obj);
      for (int i = 0; i < n; ++i) {
        tool::value item = read_index(ctx, obj, uint32_t(i));
        // A nested object can itself come back as a proxy, so each item is resolved before it is
        // stored.
        item.resolve_proxies();
        out.v.push(item);
      }
    } else if (JS_IsObject(obj)) {
      out.made = true;
      out.v = tool::value::make_map();
      JSPropertyEnum* tab = nullptr;
      uint32_t len = 0;
      if (JS_GetOwnPropertyNames(ctx, &tab, &len, obj, JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK | JS_GPN_ENUM_ONLY) !=
          0) {
        // The copy is already marked as made, so a failed key listing yields an empty map.
        JS_FreeValue(ctx, JS_GetException(ctx));
        return;
      }
      for (uint32_t i = 0; i < len; ++i) {
        tool::value item = read_key(ctx, obj, tab[i].atom);
        item.resolve_proxies();
        out.v.set_item(key_value(ctx, tab[i].atom), item);
      }
      JS_FreePropertyEnum(ctx, tab, len);
    }
  });
  if (!r.made) return !_ctx.is_empty();
  out = r.v;
  return true;
}

// The context reference stays, and the void mark makes queued operations answer their defaults and
// the destructor skip the free.
void object_proxy::drop_object() {
  if (!_ctx.is_empty() && !is_void(_obj)) JS_FreeValue(_ctx, _obj);
  _obj = JS_UNINITIALIZED;
}

void object_proxy::detach() {
  if (_ctx.is_empty()) return;
  xcontext c(_ctx);
  // The closure owns a reference, so the proxy survives until it has run. There is no cancel flag
  // here: a late run still frees the object, which is what is wanted.
  tool::handle<object_proxy> keep(this);
  c.run_on_ui_thread([keep]() {
    object_proxy* p = keep.ptr();
    if (!is_void(p->_obj)) JS_FreeValue(p->_ctx, p->_obj);
    p->_obj = JS_UNINITIALIZED;
    return true;
  });
}

tool::value proxy_value(JSContext* ctx, JSValueConst obj, uint32_t units) {
  return tool::value::make_object_proxy(new object_proxy(ctx, obj), units);
}

tool::value resource_value(tool::resource* r, uint32_t units) {
  tool::value v;
  v.set_resource(r, units);
  return v;
}

}  // namespace dvjs
