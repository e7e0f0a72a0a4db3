/*
 * Turns script values into the bytes, numbers, strings and lists that GL calls take, and offers
 * the canvas's members to scripts. A script call enters through method_thunk, which finds the
 * canvas, wraps the arguments and calls the matching row of webgl_methods; a runtime error becomes
 * an error value. The numeric list conversions read an array item by item and otherwise fall back
 * to the bytes of bytes_of. A value of an unsuited kind converts to zero, false or empty rather
 * than failing. webgl_passport builds the member tables once, and canvases share them.
 */
#include "engine/webgl/webgl_script.h"

#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "engine/html/dom/html_element.h"
#include "engine/tool/tl_ustring.h"
#include "engine/webgl/webgl_gl_api.h"

namespace webgl {

namespace {

// The items of a script array (an object proxy of an array) or of a native
// array; false for other values.
template <class F> bool each_item(const tool::value& v, F&& take) {
  if (v.type() == tool::value::t_array) {
    for (const tool::value& item : v.get_array()->elements) take(item);
    return true;
  }
  // Units 0 marks a proxy of an array; bytes_of takes units 6 for typed bytes. True is answered
  // even for an empty or null one, so list_of does not go on to look for bytes.
  if (v.type() == tool::value::t_object_proxy && v.units() == 0) {
    tool::object_proxy* p = v.get_object_proxy();
    const int n = p ? p->size() : 0;
    for (int i = 0; i < n; ++i) take(p->get_item(i));
    return true;
  }
  return false;
}

template <class T> T element_as(const uint8_t* p, const byte_view& b) {
  if (b.is_float) {
    double d = 0;
    if (b.element_size == 4) {
      float f;
      memcpy(&f, p, 4);
      d = f;
    } else {
      memcpy(&d, p, 8);
    }
    // A cast of an out-of-range double to an integer is undefined, so both integer targets are
    // guarded first. For uint32_t, 3.9 gives 3, while -1.0, NaN and 4294967296.0 give 0.
    if constexpr (std::is_same_v<T, float>)
      return float(d);
    else if constexpr (std::is_same_v<T, int32_t>)
      return std::isfinite(d) ? tool::truncate_to_int32(d) : 0;
    else
      return std::isfinite(d) && d >= 0 && d < 4294967296.0 ? uint32_t(d) : 0u;
  }
  int64_t n = 0;
  switch (b.element_size) {
    case 1: n = b.is_signed ? int64_t(int8_t(p[0])) : int64_t(p[0]); break;
    case 2: {
      int16_t s;
      memcpy(&s, p, 2);
      n = s;
      break;
    }
    case 4: {
      int32_t s;
      memcpy(&s, p, 4);
      n = b.is_signed || !std::is_same_v<T, float> ? int64_t(s) : int64_t(uint32_t(s));
      if constexpr (std::is_same_v<T, float>) n = s;
      break;
    }
    default: memcpy(&n, p, 8); break;
  }
  // The low 32 bits are kept: a signed byte -1 gives 4294967295 as uint32_t and -1 as int32_t, and
  // an 8 byte 4294967297 gives 1.
  if constexpr (std::is_same_v<T, float>)
    return float(n);
  else
    return T(uint32_t(uint64_t(n)));
}

template <class T, class Conv> tool::array<T> list_of(const tool::value& v, Conv&& conv) {
  tool::array<T> out;
  if (each_item(v, [&](const tool::value& item) { out.push(conv(item)); })) return out;
  byte_view b = bytes_of(v);
  if (!b.found || b.element_size <= 0) return out;
  // Bytes that do not fill an element are dropped: 10 bytes of 4 byte elements give 2.
  const size_t n = b.length / size_t(b.element_size);
  for (size_t i = 0; i < n; ++i) out.push(element_as<T>(b.start + i * size_t(b.element_size), b));
  return out;
}

}  // namespace

// For a typed view `start` points into the script's own memory, so writes reach the script; for a
// byte string it points into `copy`, and holds only as long as the view keeps that. Only the first
// is marked writable here.
byte_view bytes_of(const tool::value& v) {
  byte_view r;
  if (v.type() == tool::value::t_object_proxy && v.units() == 6) {
    tool::object_proxy* p = v.get_object_proxy();
    tool::slice<unsigned char> s;
    if (p && p->get_typed_bytes(s, r.element_size, r.is_signed, r.is_float)) {
      r.start = const_cast<uint8_t*>(s.start);
      r.length = s.length;
      r.found = r.writable = true;
    }
  } else if (v.type() == tool::value::t_bytes) {
    r.copy = v.get_bytes();
    r.start = r.copy.head();
    r.length = size_t(r.copy.size());
    // The units pack the element: the low four bits its size, 0x10 float, 0x20 signed. 0x14 is a 4
    // byte float, 0x22 a signed 2 byte integer, and 0 reads as unsigned single bytes.
    const uint32_t size = v.units() & 0xF;
    r.element_size = size ? int(size) : 1;
    r.is_signed = (v.units() & 0x20) != 0;
    r.is_float = (v.units() & 0x10) != 0;
    r.found = true;
  }
  if (r.element_size <= 0) r.element_size = 1;
  return r;
}

int32_t integer_of(const tool::value& v) {
  switch (v.type()) {
    case tool::value::t_bool:
    case tool::value::t_int:
    case tool::value::t_color:
    case tool::value::t_enum:
    case tool::value::t_string: return v.get_int(0);
    case tool::value::t_float: {
      const double d = v.get_double(0);
      // Negated so that NaN lands here too. The cast truncates, so 2147483647.9 still fits and
      // gives 2147483647, while 2147483648.0 gives INT32_MIN.
      if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
      return int32_t(d);
    }
    case tool::value::t_length: return v.get_int(0);
    default: return 0;
  }
}

int64_t integer64_of(const tool::value& v) {
  switch (v.type()) {
    case tool::value::t_int:
    case tool::value::t_int64:
    case tool::value::t_date: return v.get_int64();
    case tool::value::t_float: {
      // other kinds than the integer ones: a number truncated, in range
      const double d = v.get_double(0);
      // The limits lie a little inside the 64 bit range, so the cast is defined; NaN fails the
      // comparisons and gives 0.
      return d > -9.2e18 && d < 9.2e18 ? int64_t(d) : 0;
    }
    default: return 0;
  }
}

float float_of(const tool::value& v) {
  switch (v.type()) {
    case tool::value::t_bool:
    case tool::value::t_int:
    case tool::value::t_float:
    case tool::value::t_duration:
    case tool::value::t_string: return float(v.get_double(0));
    case tool::value::t_length: return float(v.get_double(0));
    default: return 0.0f;
  }
}

bool boolean_of(const tool::value& v) {
  switch (v.type()) {
    case tool::value::t_bool: return v.get_bool(false);
    case tool::value::t_int: return v.get_int(0) != 0;
    case tool::value::t_length: return v.get_double(0) != 0;
    case tool::value::t_float:
    case tool::value::t_duration: {
      const double d = v.get_double(0);
      // The fraction is cut first: 0.5 is false and 1.5 true. Infinity is true, NaN false.
      return std::isfinite(d) ? std::trunc(d) != 0 : !std::isnan(d);
    }
    case tool::value::t_string: {
      const tool::ustring s = v.get_string();
      // The text "false" counts as false, while "0" is true.
      return !(s.length() == 0 || s == tool::ustring(u"false"));
    }
    case tool::value::t_array: return v.get_array()->elements.size() > 0;
    case tool::value::t_map: return v.get_map()->params.size() > 0;
    case tool::value::t_object_proxy:
      if (v.units() == 0) {
        tool::object_proxy* p = v.get_object_proxy();
        return p && p->size() > 0;
      }
      return false;
    default: return false;
  }
}

tool::string string_of(const tool::value& v) {
  if (v.type() != tool::value::t_string) return tool::string();
  return tool::to_utf8(v.get_string());
}

tool::array<int32_t> integer_list_of(const tool::value& v) { return list_of<int32_t>(v, integer_of); }
tool::array<uint32_t> unsigned_list_of(const tool::value& v) {
  // A negative item wraps, so -1 becomes 4294967295.
  return list_of<uint32_t>(v, [](const tool::value& i) { return uint32_t(integer_of(i)); });
}
tool::array<float> float_list_of(const tool::value& v) { return list_of<float>(v, float_of); }
tool::array<tool::string> string_list_of(const tool::value& v) {
  tool::array<tool::string> out;
  each_item(v, [&](const tool::value& item) { out.push(string_of(item)); });
  return out;
}

const tool::value& arguments::any(uint32_t i) const {
  // A missing argument reads as this one shared empty value; being static, it outlives the
  // reference returned.
  static const tool::value none;
  return i < _argc && _argv ? _argv[i] : none;
}

#include "engine/webgl/webgl_tables.inc"

namespace {

WebGL* canvas_of(vom_asset_t* a) { return html::behavior_of_asset<WebGL>(a); }

// A member call: the canvas held for the call, a runtime error's message
// becoming an error value.
template <size_t I> int32_t method_thunk(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  WebGL* g = canvas_of(a);
  tool::value& out = html::passport_value(result);
  if (!g) return 0;
  // Keeps the canvas alive even if the call drops the last other reference to it.
  const tool::handle<html::ctl> hold(g);
  const method_entry& m = webgl_methods[I];
  try {
    out = m.call(*g, arguments(*g, argc, html::passport_values(argv)));
  } catch (const std::runtime_error& e) {
    out = error_value(e.what());
  }
  return 1;
}

// A plain function pointer carries no row number, so each row of the method table gets its own
// instance of method_thunk, in table order.
template <size_t... I> constexpr auto thunks(std::index_sequence<I...>) {
  return std::array<decltype(vom_method_def_t::func), sizeof...(I)>{&method_thunk<I>...};
}

int32_t canvas_property(vom_asset_t* a, dv_value* out) {
  WebGL* g = canvas_of(a);
  if (!g) return 0;
  tool::value& r = html::passport_value(out);
  if (html::element* e = g->element.ptr())
    r.set_resource(e);
  else
    r = tool::value::make_null();
  return 1;
}

template <int Axis> int32_t buffer_size_property(vom_asset_t* a, dv_value* out) {
  WebGL* g = canvas_of(a);
  if (!g) return 0;
  const tool::handle<html::ctl> hold(g);
  html::passport_value(out) = Axis == 0 ? g->drawingBufferWidth() : g->drawingBufferHeight();
  return 1;
}

int32_t lookup(vom_asset_t* a, uint64_t name, uint32_t* index, int32_t* is_method) {
  WebGL* g = canvas_of(a);
  uint32_t i = 0;
  bool m = false;
  if (!g || !g->find_member(name, i, m)) return 0;
  if (index) *index = i;
  if (is_method) *is_method = m ? 1 : 0;
  return 1;
}

}  // namespace

const dravin::om::passport* webgl_passport() {
  static const dravin::om::passport* p = [] {
    // Static, because the passport keeps pointers to these arrays. 382 is the 3 accessors and the
    // 379 constants, so constant 0 goes to slot 3 and constant 378 to slot 381. The counts must
    // match the rows of the tables.
    static vom_method_def_t methods[169];
    static vom_property_def_t properties[382];
    static const auto fns = thunks(std::make_index_sequence<169>());
    for (size_t i = 0; i < 169; ++i)
      methods[i] = {nullptr, dravin::om::atom_of(webgl_methods[i].name), webgl_methods[i].params, fns[i]};
    properties[0] = html::passport_accessor("canvas", &canvas_property, nullptr);
    properties[1] = html::passport_accessor("drawingBufferWidth", &buffer_size_property<0>, nullptr);
    properties[2] = html::passport_accessor("drawingBufferHeight", &buffer_size_property<1>, nullptr);
    for (size_t i = 0; i < 379; ++i) {
      vom_property_def_t& c = properties[3 + i];
      c = vom_property_def_t{};
      c.kind = VOM_PROP_INT32;
      c.name = dravin::om::atom_of(webgl_constants[i].name);
      c.u.i32 = webgl_constants[i].value;
    }
    static dravin::om::passport r{};
    r.flags = 3;
    r.name = dravin::om::atom_of("WebGL");
    r.methods = methods;
    r.n_methods = 169;
    r.properties = properties;
    r.n_properties = 382;
    r.member_lookup = &lookup;
    return &r;
  }();
  return p;
}

const dravin::om::passport* WebGL::asset_get_passport() { return webgl_passport(); }

}  // namespace webgl
