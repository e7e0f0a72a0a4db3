// Owning handles through which native code keeps script things alive:
// `hvalue` (one value), `hcontext` (one engine context), `hatom` (one
// atom), and `atom_name`, a short-lived reader of an atom's UTF-8 text.
//
// Reference operations go through the runtime of the calling thread's
// holder (xjs_runtime.h): a handle is copied, assigned and destroyed only on
// the thread that owns its runtime. Results of engine calls that return a
// new reference are adopted (the JSValue and JSAtom constructors) without
// adding one.
#pragma once

#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace dvjs {

// The calling thread's runtime, or null when the thread has none yet.
JSRuntime* current_rt();

// One script value. The all-zero "void" value (what a default handle holds)
// differs from undefined. A value of tags 8..15 owns one reference.
class hvalue {
 public:
  hvalue() : _v(JS_UNINITIALIZED) {}
  // Adopts a value that already carries a reference for this holder.
  explicit hvalue(JSValue v) : _v(v) {}
  // Holds a borrowed value with a reference of its own.
  hvalue(JSContext* ctx, JSValueConst v) : _v(JS_DupValue(ctx, v)) {}
  hvalue(const hvalue& o) : _v(JS_DupValueRT(nullptr, o._v)) {}
  hvalue(hvalue&& o) noexcept : _v(o._v) { o._v = JS_UNINITIALIZED; }
  ~hvalue() { clear(); }
  hvalue& operator=(const hvalue& o) {
    if (_v != o._v) {
      clear();
      _v = JS_DupValueRT(nullptr, o._v);
    }
    return *this;
  }
  hvalue& operator=(hvalue&& o) noexcept {
    if (this != &o) {
      clear();
      _v = o._v;
      o._v = JS_UNINITIALIZED;
    }
    return *this;
  }

  // Drops the reference; the handle becomes void.
  void clear() {
    const JSValue v = _v;
    _v = JS_UNINITIALIZED;
    if (JS_VALUE_HAS_REF_COUNT(v)) drop(v);
  }
  // Hands the value and its reference to the caller; the handle becomes void.
  JSValue detach() {
    const JSValue v = _v;
    _v = JS_UNINITIALIZED;
    return v;
  }
  operator JSValue() const { return _v; }
  JSValue value() const { return _v; }

  // Neither void nor undefined.
  bool is_defined() const { return _v != JS_UNINITIALIZED && !JS_IsUndefined(_v); }
  explicit operator bool() const { return is_defined(); }
  bool is_undefined() const { return !is_defined(); }
  bool is_void() const { return _v == JS_UNINITIALIZED; }
  bool is_null() const { return JS_IsNull(_v); }
  bool operator!=(const hvalue& o) const { return _v != o._v; }
  bool operator==(const hvalue& o) const { return _v == o._v; }

 private:
  static void drop(JSValue v);
  JSValue _v;
};

// One engine context reference (null or owning one).
class hcontext {
 public:
  hcontext() : _c(nullptr) {}
  explicit hcontext(JSContext* c) : _c(c ? JS_DupContext(c) : nullptr) {}
  hcontext(const hcontext& o) : _c(o._c ? JS_DupContext(o._c) : nullptr) {}
  hcontext(hcontext&& o) noexcept : _c(o._c) { o._c = nullptr; }
  ~hcontext() { release(); }
  // The new context gains its reference before the old one loses its own,
  // so assigning the context already held never frees it.
  hcontext& operator=(const hcontext& o) {
    JSContext* n = o._c ? JS_DupContext(o._c) : nullptr;
    release();
    _c = n;
    return *this;
  }
  hcontext& operator=(hcontext&& o) noexcept {
    if (this != &o) {
      release();
      _c = o._c;
      o._c = nullptr;
    }
    return *this;
  }
  void release() {
    JSContext* c = _c;
    _c = nullptr;
    if (c) JS_FreeContext(c);
  }
  bool is_empty() const { return _c == nullptr; }
  operator JSContext*() const { return _c; }

 private:
  JSContext* _c;
};

// One atom reference (0: none).
class hatom {
 public:
  hatom() : _a(JS_ATOM_NULL) {}
  // Takes over the caller's reference.
  explicit hatom(JSAtom a) : _a(a) {}
  // The atom of a UTF-8 name, with a new reference.
  hatom(JSContext* ctx, const char* name, size_t length) : _a(JS_NewAtomLen(ctx, name, length)) {}
  hatom(const hatom& o);
  hatom(hatom&& o) noexcept : _a(o._a) { o._a = JS_ATOM_NULL; }
  ~hatom() { clear(); }
  hatom& operator=(const hatom& o);
  hatom& operator=(hatom&& o) noexcept {
    if (this != &o) {
      clear();
      _a = o._a;
      o._a = JS_ATOM_NULL;
    }
    return *this;
  }
  void clear();
  operator JSAtom() const { return _a; }

 private:
  JSAtom _a;
};

// An atom's UTF-8 text for the moment: an all-ASCII text is the atom's own
// characters (whole, valid while the atom lives); any other text is copied
// into the reader's buffer and cut before the first character that would
// start at byte 254 or later. A number atom gives its digits, atom 0
// "<null>".
class atom_name {
 public:
  static constexpr int buffer_size = 260;
  atom_name(JSContext* ctx, JSAtom atom);
  atom_name(const atom_name&) = delete;
  atom_name& operator=(const atom_name&) = delete;
  operator tool::slice<char>() const { return text; }
  const char* c_str() const { return text.start; }

  tool::slice<char> text;

  // The text of an atom under the reader's rules, for a buffer of `size`
  // bytes: ASCII texts whole into `whole`, others cut into `buf`.
  static tool::slice<char> read(JSContext* ctx, JSAtom atom, char* buf, int size, tool::string& whole);

 private:
  char _buf[buffer_size];
  tool::string _whole;
};

}  // namespace dvjs
