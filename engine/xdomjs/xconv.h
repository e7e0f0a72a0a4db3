// The conversion family between script values and native types, shared by
// every binding: `from_js<T>` (a borrowed script value to T), `from_arg<T>`
// (the first of the remaining arguments; array types and points take more
// of them) and `to_js<T>` (T to a new script value the caller owns).
//
// Each type has one explicit specialisation, defined out of line
// (xconv.cpp, xconv_value.cpp), so a binding compiles a call, not a body.
// Failures throw `om::type_error` with fixed texts; text conversion never
// fails ("[object]"), and the optional types answer their marker instead.
//
// Native classes that later bindings register keep their class ids in the
// variables below; a conversion to or from a class whose id is still 0 (not
// registered in this process) treats values as not of that class.
#pragma once

#include <cstdint>
#include <limits>

#include "engine/gool/gool_geom.h"
#include "engine/gool/gool_types.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_datetime.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_tvalue.h"
#include "engine/tool/tl_value.h"
#include "engine/xdomjs/xjs_errors.h"
#include "engine/xdomjs/xjs_handles.h"

namespace html {
class node;
class element;
class document;
class length_v;
}  // namespace html

namespace gool {
class image;
class brush;
class path;
}  // namespace gool

namespace dvjs {

// --- native records of the value classes ---------------------------------------------------
using point_f = gool::geom::point_t<float>;
using size_f = gool::geom::size_t<float>;
using rect_f = gool::geom::rect_t<float>;

// An int that may be missing: undefined, void or null give -1.
using optional_int = tool::t_value<int, 0, -1, -1>;
// A truth value that may be missing (255).
using optional_bool = tool::byte_v;
// A double that may be missing (+infinity).
struct optional_double {
  double v = std::numeric_limits<double>::infinity();
  bool is_defined() const { return v != std::numeric_limits<double>::infinity(); }
};

// The record of a "Duration" object: whole milliseconds and the unit it is
// shown in (0 seconds, 1 milliseconds).
struct duration_value {
  uint32_t milliseconds = 0;
  uint32_t unit = 1;
};
// The record of an "Angle" object: radians and the unit it is shown in
// (0 rad, 1 deg, 2 grad, 3 turn).
struct angle_value {
  float radians = 0;
  uint32_t unit = 0;
};

// The native part of a "GraphicsPath": a counted handle to the path.
class xpath : public tool::resource {
 public:
  explicit xpath(gool::path* p);
  ~xpath() override;
  tool::handle<gool::path> path;
};

// The bytes an ArrayBuffer holds or a typed array covers in its buffer,
// borrowed from the engine; false for any other value.
bool bytes_of(JSContext* ctx, JSValueConst v, tool::slice<unsigned char>& out);

// The instant of a script Date as an engine date (UTC, offset 0): false
// for a value that is no Date and for an invalid one (NaN); a valid Date
// outside the engine's range (about years -27627 to 30828, the reach of
// its 64-bit tick count) throws `om::range_error` naming the date and the
// range, so no date is ever cut short or wrapped.
bool date_of_script(JSContext* ctx, JSValueConst v, tool::date_time& out);
// The same for a script date's number (milliseconds since 1970): `out`
// is set (ticks and a zero offset) or the range error thrown.
void date_of_script_millis(double ms, tool::date_time& out);

// --- class ids of the native classes ---------------------------------------------------------
// Filled by each class's registration (0 until then). DOM classes keep the
// node (with one reference) as their native part; the value classes
// (Point, Size, Rect, Color, Length, Duration, Angle) a copy of their record
// (`box<T>`); Image, Brush, Signal and Request their resource (one reference);
// GraphicsPath an `xpath`.
struct class_ids {
  static JSClassID node, element, svg_element, template_element, fragment, document, text, comment;
  static JSClassID element_state, style, class_list, attribute_list, node_list, element_list, selection;
  static JSClassID point, size, rect, color, length, duration, angle;
  static JSClassID image, brush, path, signal, request, event;
};

// A copy of a record as the native part of an object of a value class.
template <class T> T* unbox(JSValueConst v, JSClassID id) {
  return id ? static_cast<T*>(JS_GetOpaque(v, id)) : nullptr;
}
// A new object of the class holding a copy; null (script null) when the
// class is not registered in the context.
template <class T> JSValue box(JSContext* ctx, JSClassID id, const T& v) {
  if (!id) return JS_NULL;
  JSValue obj = JS_NewObjectClass(ctx, int(id));
  if (JS_IsException(obj)) return obj;
  JS_SetOpaque(obj, new T(v));
  return obj;
}
// The finalizer of a value class: frees the copy.
template <class T> void box_finalizer(JSRuntime*, JSValue obj) {
  void* p = nullptr;
  JS_GetClassID(obj, &p);
  delete static_cast<T*>(p);
}
// The finalizer of a class whose native part is a counted resource.
void resource_finalizer(JSRuntime*, JSValue obj);
// A new object of the class whose native part is the resource (one
// reference added); null for a null resource or an unregistered class.
JSValue wrap_resource(JSContext* ctx, JSClassID id, tool::resource* r);

// A script value's text as UTF-8, the same that from_js<tool::string>
// gives ("[object]" for a value that will not convert), read where the
// script engine keeps it when the value is a string of plain characters:
// an argument that a call reads and lets go needs no copy of its own. A
// default one is empty; one over a native slice borrows that slice.
class script_text {
 public:
  script_text() = default;
  script_text(JSContext* ctx, JSValueConst v);
  explicit script_text(tool::slice<char> borrowed) : text_(borrowed) {}
  ~script_text();
  script_text(script_text&& t) noexcept;
  script_text& operator=(script_text&& t) noexcept;
  script_text(const script_text&) = delete;
  script_text& operator=(const script_text&) = delete;

  tool::slice<char> chars() const { return text_; }

 private:
  JSContext* ctx_ = nullptr;
  const char* held_ = nullptr;  // given back with JS_FreeCString
  tool::slice<char> text_;
};

// --- the family --------------------------------------------------------------------------------
template <class T> T from_js(JSContext* ctx, JSValueConst v);
template <class T> JSValue to_js(JSContext* ctx, const T& v);
template <class T> T from_arg(JSContext* ctx, JSValueConst* argv, int argc) { return from_js<T>(ctx, argv[0]); }

template <> bool from_js<bool>(JSContext*, JSValueConst);
template <> int from_js<int>(JSContext*, JSValueConst);
template <> int64_t from_js<int64_t>(JSContext*, JSValueConst);
template <> float from_js<float>(JSContext*, JSValueConst);
template <> double from_js<double>(JSContext*, JSValueConst);
template <> tool::int_v from_js<tool::int_v>(JSContext*, JSValueConst);
template <> optional_int from_js<optional_int>(JSContext*, JSValueConst);
template <> optional_bool from_js<optional_bool>(JSContext*, JSValueConst);
template <> tool::float_v from_js<tool::float_v>(JSContext*, JSValueConst);
template <> optional_double from_js<optional_double>(JSContext*, JSValueConst);
template <> tool::string from_js<tool::string>(JSContext*, JSValueConst);
template <> script_text from_js<script_text>(JSContext*, JSValueConst);
template <> tool::ustring from_js<tool::ustring>(JSContext*, JSValueConst);
template <> hvalue from_js<hvalue>(JSContext*, JSValueConst);
template <> JSValue from_js<JSValue>(JSContext*, JSValueConst);
template <> hatom from_js<hatom>(JSContext*, JSValueConst);
template <> tool::value from_js<tool::value>(JSContext*, JSValueConst);
template <> tool::array<tool::value> from_js<tool::array<tool::value>>(JSContext*, JSValueConst);
template <> tool::array<float> from_js<tool::array<float>>(JSContext*, JSValueConst);
template <> html::element* from_js<html::element*>(JSContext*, JSValueConst);
template <> tool::handle<html::element> from_js<tool::handle<html::element>>(JSContext*, JSValueConst);
template <> html::node* from_js<html::node*>(JSContext*, JSValueConst);
template <> tool::handle<html::node> from_js<tool::handle<html::node>>(JSContext*, JSValueConst);
template <> html::document* from_js<html::document*>(JSContext*, JSValueConst);
template <> point_f from_js<point_f>(JSContext*, JSValueConst);
template <> gool::argb from_js<gool::argb>(JSContext*, JSValueConst);
template <> gool::color_v from_js<gool::color_v>(JSContext*, JSValueConst);
template <> html::length_v from_js<html::length_v>(JSContext*, JSValueConst);

template <> tool::array<tool::value> from_arg<tool::array<tool::value>>(JSContext*, JSValueConst*, int);
// The remaining arguments, each as text.
template <> tool::array<tool::ustring> from_arg<tool::array<tool::ustring>>(JSContext*, JSValueConst*, int);
template <>
tool::array<tool::handle<html::node>> from_arg<tool::array<tool::handle<html::node>>>(JSContext*, JSValueConst*, int);
template <> point_f from_arg<point_f>(JSContext*, JSValueConst*, int);

template <> JSValue to_js<bool>(JSContext*, const bool&);
template <> JSValue to_js<int>(JSContext*, const int&);
template <> JSValue to_js<unsigned>(JSContext*, const unsigned&);
template <> JSValue to_js<int64_t>(JSContext*, const int64_t&);
template <> JSValue to_js<float>(JSContext*, const float&);
template <> JSValue to_js<double>(JSContext*, const double&);
template <> JSValue to_js<tool::string>(JSContext*, const tool::string&);
template <> JSValue to_js<tool::ustring>(JSContext*, const tool::ustring&);
template <> JSValue to_js<tool::slice<char>>(JSContext*, const tool::slice<char>&);
template <> JSValue to_js<tool::slice<unsigned char>>(JSContext*, const tool::slice<unsigned char>&);
template <> JSValue to_js<tool::slice<float>>(JSContext*, const tool::slice<float>&);
template <> JSValue to_js<hvalue>(JSContext*, const hvalue&);
template <> JSValue to_js<JSValue>(JSContext*, const JSValue&);
template <> JSValue to_js<tool::value>(JSContext*, const tool::value&);
template <> JSValue to_js<tool::array<tool::value>>(JSContext*, const tool::array<tool::value>&);
template <> JSValue to_js<tool::array<tool::string>>(JSContext*, const tool::array<tool::string>&);
template <> JSValue to_js<html::element*>(JSContext*, html::element* const&);
template <> JSValue to_js<tool::handle<html::element>>(JSContext*, const tool::handle<html::element>&);
template <> JSValue to_js<tool::handle<html::node>>(JSContext*, const tool::handle<html::node>&);
template <>
JSValue to_js<tool::array<tool::handle<html::element>>>(JSContext*, const tool::array<tool::handle<html::element>>&);
// A new array of the nodes' objects (node_object: null for a null handle).
template <>
JSValue to_js<tool::array<tool::handle<html::node>>>(JSContext*, const tool::array<tool::handle<html::node>>&);
template <> JSValue to_js<point_f>(JSContext*, const point_f&);
template <> JSValue to_js<size_f>(JSContext*, const size_f&);
template <> JSValue to_js<rect_f>(JSContext*, const rect_f&);
template <> JSValue to_js<gool::argb>(JSContext*, const gool::argb&);

// The name of a value's type for diagnostics ("integer", "float", "big int",
// an object's class name ...).
tool::string type_name(JSContext* ctx, JSValueConst v);

// The script object of a node: the one cached on the node, or a new one of
// its kind's class, which the node then keeps; null for a null node.
JSValue node_object(JSContext* ctx, html::node* n);

}  // namespace dvjs
