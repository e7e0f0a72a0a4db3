// The script side of the WebGL canvas: the argument kinds of its methods,
// converted on the UI thread from the values the script host made, the
// byte views of script buffers, and the passport of the class "WebGL"
// (169 methods in their order, the properties "canvas",
// "drawingBufferWidth" and "drawingBufferHeight", and 379 integer
// constants, "dravin" first).
//
// Conversions never fail: a value of the wrong kind gives the kind's
// default (0, 0.0, false, "", an empty list, a null object). A WebGL object
// converts only when it is of the asked class and was made by the same
// canvas; anything else is null. Byte views are taken on the UI thread,
// where the script's buffers live; the pointers stay valid while the
// script waits for its command.
#pragma once

#include <cstdint>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_value.h"
#include "engine/webgl/webgl_canvas.h"

namespace webgl {

// The bytes a value carries: a script ArrayBuffer, typed array or DataView
// (live memory, writable), or a byte string (a copy, read-only).
struct byte_view {
  uint8_t* start = nullptr;
  size_t length = 0;
  int element_size = 1;
  bool is_signed = false;
  bool is_float = false;
  bool found = false;
  bool writable = false;
  tool::array<unsigned char> copy;
};
byte_view bytes_of(const tool::value& v);

// The integer kinds of the conversions.
int32_t integer_of(const tool::value& v);
int64_t integer64_of(const tool::value& v);
float float_of(const tool::value& v);
bool boolean_of(const tool::value& v);
tool::string string_of(const tool::value& v);
tool::array<int32_t> integer_list_of(const tool::value& v);
tool::array<uint32_t> unsigned_list_of(const tool::value& v);
tool::array<float> float_list_of(const tool::value& v);
tool::array<tool::string> string_list_of(const tool::value& v);

// The arguments of one call, read by position (missing ones are undefined).
class arguments {
 public:
  arguments(WebGL& g, uint32_t argc, const tool::value* argv) : _g(g), _argc(argc), _argv(argv) {}
  const tool::value& any(uint32_t i) const;
  int32_t i(uint32_t n) const { return integer_of(any(n)); }
  uint32_t u(uint32_t n) const { return uint32_t(integer_of(any(n))); }
  int64_t i64(uint32_t n) const { return integer64_of(any(n)); }
  float f(uint32_t n) const { return float_of(any(n)); }
  bool b(uint32_t n) const { return boolean_of(any(n)); }
  tool::string s(uint32_t n) const { return string_of(any(n)); }
  template <class T> T* object(uint32_t n) const { return T::from_value(any(n), _g.objects()); }
  uint32_t count() const { return _argc; }
  const tool::value* values() const { return _argv; }

 private:
  WebGL& _g;
  uint32_t _argc;
  const tool::value* _argv;
};

// One method of the passport: its name, parameter count and the member call.
struct method_entry {
  const char* name;
  uint32_t params;
  tool::value (*call)(WebGL& g, const arguments& a);
};
extern const method_entry webgl_methods[169];

// One integer constant.
struct constant_entry {
  const char* name;
  int32_t value;
};
extern const constant_entry webgl_constants[379];

const dravin::om::passport* webgl_passport();

// The plain object describing an active variable: "size", "type" and
// "name" (UTF-8 of at most 1,024 bytes, up to the first zero).
tool::value active_info(int32_t size, uint32_t type, const char* name);

}  // namespace webgl
