// The typed members of the conversion family (xconv.h): numbers, texts,
// held values, DOM nodes, points and colours. tool::value and the values
// that depend on it are in xconv_value.cpp.
#include "engine/xdomjs/xconv.h"

#include <cmath>

#include "engine/gool/gool_color_text.h"
#include "engine/gool/gool_graphics.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_length.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/document/xnode.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/values/xcolor.h"
#include "engine/xdomjs/values/xgeometry.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xparty.h"

namespace dvjs {

// Statics, so each id is zero until its class is registered. wrap_resource and the document
// conversion test for that zero before they use an id.
JSClassID class_ids::node, class_ids::element, class_ids::svg_element, class_ids::template_element, class_ids::fragment,
    class_ids::document, class_ids::text, class_ids::comment;
JSClassID class_ids::element_state, class_ids::style, class_ids::class_list, class_ids::attribute_list,
    class_ids::node_list, class_ids::element_list, class_ids::selection;
JSClassID class_ids::point, class_ids::size, class_ids::rect, class_ids::color, class_ids::length, class_ids::duration,
    class_ids::angle;
JSClassID class_ids::image, class_ids::brush, class_ids::path, class_ids::signal, class_ids::request, class_ids::event;

xpath::xpath(gool::path* p) : path(p) {}
xpath::~xpath() = default;

// Gives back the reference wrap_resource took. The opaque pointer is read whatever the object's
// class, so one finalizer can serve every class whose objects hold a tool::resource; an object
// that never got its pointer is skipped.
void resource_finalizer(JSRuntime*, JSValue obj) {
  void* p = nullptr;
  JS_GetClassID(obj, &p);
  if (p) static_cast<tool::resource*>(p)->release();
}

// The new object owns one reference to the resource and the caller owns the object. No resource or
// an unregistered class gives script null, not an error. The pointer is stored as a
// tool::resource*, so whoever reads it back must cast to that type first.
JSValue wrap_resource(JSContext* ctx, JSClassID id, tool::resource* r) {
  if (!r || !id) return JS_NULL;
  JSValue obj = JS_NewObjectClass(ctx, int(id));
  // Left before add_ref: with no object there is no finalizer to release the reference.
  if (JS_IsException(obj)) return obj;
  r->add_ref();
  JS_SetOpaque(obj, r);
  return obj;
}

namespace {

[[noreturn]] void fail(const char* text) { throw om::type_error(text); }

}  // namespace

// --- numbers and truth ---------------------------------------------------------------------

template <> bool from_js<bool>(JSContext* ctx, JSValueConst v) { return JS_ToBool(ctx, v) > 0; }

// Follows script ToInt32 for what is not already an int: 3.9 gives 3, NaN and undefined give 0,
// and 4294967301 wraps to 5. Only a value whose conversion throws, such as a symbol, fails. The
// engine's exception is not cleared here, unlike in the int_v form.
template <> int from_js<int>(JSContext* ctx, JSValueConst v) {
  if (JS_VALUE_GET_TAG(v) == JS_TAG_INT) return JS_VALUE_GET_INT(v);
  int32_t r = 0;
  if (JS_ToInt32(ctx, &r, v) < 0) fail("int expected");
  return r;
}

template <> int64_t from_js<int64_t>(JSContext* ctx, JSValueConst v) {
  int64_t r = 0;
  // Numbers must be taken first, because JS_ToBigInt64 refuses a plain number: 5 is read here, 5n
  // by the call below. Fractions are cut off, so 1.9 gives 1.
  if (JS_IsNumber(v) && JS_ToInt64(ctx, &r, v) == 0) return r;
  if (JS_ToBigInt64(ctx, &r, v) < 0) fail("int64 expected");
  return r;
}

// Strings are parsed ("12.5" gives 12.5) and undefined becomes NaN; neither counts as a failure.
template <> double from_js<double>(JSContext* ctx, JSValueConst v) {
  if (JS_VALUE_GET_TAG(v) == JS_TAG_INT) return JS_VALUE_GET_INT(v);
  double d = 0;
  if (JS_ToFloat64(ctx, &d, v) < 0) fail("number expected");
  return d;
}

template <> float from_js<float>(JSContext* ctx, JSValueConst v) { return float(from_js<double>(ctx, v)); }

// Never throws: undefined or a value that cannot be converted gives the empty int_v. Null is not
// empty here, it converts to 0; optional_int below treats it as empty.
template <> tool::int_v from_js<tool::int_v>(JSContext* ctx, JSValueConst v) {
  if (JS_IsUndefined(v) || JS_IsUninitialized(v)) return tool::int_v();
  int32_t r = 0;
  if (JS_ToInt32(ctx, &r, v) < 0) {
    // JS_GetException clears the pending exception and hands over a reference, which has to be
    // freed. Without this the swallowed failure would stay pending in the context.
    JS_FreeValue(ctx, JS_GetException(ctx));
    return tool::int_v();
  }
  return tool::int_v(r);
}

template <> optional_int from_js<optional_int>(JSContext* ctx, JSValueConst v) {
  if (JS_IsUndefined(v) || JS_IsUninitialized(v) || JS_IsNull(v)) return optional_int();
  int32_t r = 0;
  if (JS_ToInt32(ctx, &r, v) < 0) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return optional_int();
  }
  return optional_int(r);
}

// Three outcomes: undefined is unset, a truthy value 1, all else 0. Null is therefore a set false,
// and so is a conversion that fails, since JS_ToBool then answers below zero.
template <> optional_bool from_js<optional_bool>(JSContext* ctx, JSValueConst v) {
  if (JS_IsUndefined(v) || JS_IsUninitialized(v)) return optional_bool();
  return optional_bool(JS_ToBool(ctx, v) > 0 ? 1u : 0u);
}

// Strict where int_v is lenient: the string "12" gives an empty float_v, as nothing but a real
// number is accepted.
template <> tool::float_v from_js<tool::float_v>(JSContext* ctx, JSValueConst v) {
  if (!JS_IsNumber(v)) return tool::float_v();
  return tool::float_v(float(JS_VALUE_GET_TAG(v) == JS_TAG_INT ? JS_VALUE_GET_INT(v) : JS_VALUE_GET_FLOAT64(v)));
}

// Undefined has no test of its own: it converts to NaN, which is stored as the value, and null is
// stored as 0. The default-made result is answered only when the conversion throws.
template <> optional_double from_js<optional_double>(JSContext* ctx, JSValueConst v) {
  optional_double r;
  double d = 0;
  if (JS_ToFloat64(ctx, &d, v) < 0) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return r;
  }
  r.v = d;
  return r;
}

// --- texts -----------------------------------------------------------------------------------

script_text::script_text(JSContext* ctx, JSValueConst v) : ctx_(ctx) {
  size_t n = 0;
  // The length comes back separately, so text with embedded zero characters keeps its full length.
  // The buffer belongs to the engine until JS_FreeCString.
  held_ = JS_ToCStringLen2(ctx, &n, v, false);
  if (!held_) {
    // the failed conversion's exception is not the caller's
    JS_FreeValue(ctx, JS_GetException(ctx));
    // held_ stays null on this path, so the destructor has nothing to free and text_ points at the
    // literal.
    text_ = tool::make_slice("[object]");
    return;
  }
  // text_ only borrows the engine's buffer: a slice taken from chars() must not outlive this
  // object.
  text_ = tool::slice<char>(held_, uint32_t(n));
}

script_text::~script_text() {
  if (held_) JS_FreeCString(ctx_, held_);
}

// The slice can be copied as it is, because the bytes lie in the engine's buffer and not inside
// the object. Clearing the source's held_ leaves a single owner to free it.
script_text::script_text(script_text&& t) noexcept : ctx_(t.ctx_), held_(t.held_), text_(t.text_) {
  t.held_ = nullptr;
  t.text_ = tool::slice<char>();
}

script_text& script_text::operator=(script_text&& t) noexcept {
  if (this == &t) return *this;
  // The old buffer goes back through the old ctx_, so this must come before ctx_ is overwritten.
  if (held_) JS_FreeCString(ctx_, held_);
  ctx_ = t.ctx_;
  held_ = t.held_;
  text_ = t.text_;
  t.held_ = nullptr;
  t.text_ = tool::slice<char>();
  return *this;
}

template <> script_text from_js<script_text>(JSContext* ctx, JSValueConst v) { return script_text(ctx, v); }

template <> tool::string from_js<tool::string>(JSContext* ctx, JSValueConst v) {
  // The temporary script_text, and the bytes it holds, last until the end of this expression. No
  // failure reaches the caller: a symbol, for one, becomes "[object]".
  return tool::string(script_text(ctx, v).chars());
}

template <> tool::ustring from_js<tool::ustring>(JSContext* ctx, JSValueConst v) {
  // Named so that the bytes stay valid while they are decoded.
  const script_text s(ctx, v);
  return tool::utf8_to_ustring(s.chars());
}

template <> hvalue from_js<hvalue>(JSContext* ctx, JSValueConst v) { return hvalue(ctx, v); }
// Adds no reference: the result is borrowed and good only as long as the caller's value. Duplicate
// it before handing it to anything that frees it.
template <> JSValue from_js<JSValue>(JSContext*, JSValueConst v) { return v; }
template <> hatom from_js<hatom>(JSContext* ctx, JSValueConst v) { return hatom(JS_ValueToAtom(ctx, v)); }

template <> tool::array<float> from_js<tool::array<float>>(JSContext* ctx, JSValueConst v) {
  // JS_IsArray can also answer below zero for an exception, so the test is not simply for 0.
  if (JS_IsArray(ctx, v) <= 0) fail("Array expected");
  hvalue len(JS_GetPropertyStr(ctx, v, "length"));
  const int n = from_js<int>(ctx, len);
  tool::array<float> r;
  r.size(n);
  for (int i = 0; i < n; ++i) {
    // Holes read as undefined and become NaN: [1, , "3"] gives 1, NaN, 3. The holder frees the
    // element even when its conversion throws and ends the whole conversion.
    hvalue e(JS_GetPropertyUint32(ctx, v, uint32_t(i)));
    r[i] = from_js<float>(ctx, e);
  }
  return r;
}

// --- DOM nodes -------------------------------------------------------------------------------

template <>
tool::array<tool::ustring> from_arg<tool::array<tool::ustring>>(JSContext* ctx, JSValueConst* argv, int argc) {
  tool::array<tool::ustring> r;
  for (int i = 0; i < argc; ++i) r.push(from_js<tool::ustring>(ctx, argv[i]));
  return r;
}

// Null is a valid "no element", but undefined is refused, unlike in the node form below.
template <> html::element* from_js<html::element*>(JSContext* ctx, JSValueConst v) {
  if (JS_IsNull(v)) return nullptr;
  if (html::element* e = element_of(ctx, v); e && may_act_on_node(ctx, e)) return e;
  // An element object fails as "deleted" both when its element is gone and when this context may
  // not act on it; other values get the second text.
  fail(is_element_object(ctx, v) ? "Element was deleted" : "Element expected");
}

template <> tool::handle<html::element> from_js<tool::handle<html::element>>(JSContext* ctx, JSValueConst v) {
  return tool::handle<html::element>(from_js<html::element*>(ctx, v));
}

template <> html::node* from_js<html::node*>(JSContext* ctx, JSValueConst v) {
  // Undefined passes as null here, so an omitted node argument reads as no node. Any other value
  // that yields no usable node fails with the one text below.
  if (JS_IsNull(v) || JS_IsUndefined(v)) return nullptr;
  if (html::node* n = node_of(ctx, v); n && may_act_on_node(ctx, n)) return n;
  fail("Node was deleted");
}

template <> tool::handle<html::node> from_js<tool::handle<html::node>>(JSContext* ctx, JSValueConst v) {
  return tool::handle<html::node>(from_js<html::node*>(ctx, v));
}

template <> html::document* from_js<html::document*>(JSContext* ctx, JSValueConst v) {
  if (JS_IsNull(v)) return nullptr;
  // JS_GetOpaque answers null for an object of another class, so a plain element object ends in
  // the failure below.
  void* p = class_ids::document && JS_IsObject(v) ? JS_GetOpaque(v, class_ids::document) : nullptr;
  // Retraces the cast made when the pointer was stored: void* back to tool::resource*, then down
  // to the document. A direct cast would skip any base class offset.
  auto* d = static_cast<html::document*>(static_cast<tool::resource*>(p));
  if (d && may_act_on_node(ctx, d)) return d;
  fail("Document was deleted");
}

template <> tool::array<tool::handle<html::node>> from_arg<tool::array<tool::handle<html::node>>>(JSContext* ctx,
                                                                                                  JSValueConst* argv,
                                                                                                  int argc) {
  tool::array<tool::handle<html::node>> r;
  // Null and undefined arguments become empty handles in their place, so indexes match the
  // arguments; the first bad one throws and drops the list.
  for (int i = 0; i < argc; ++i) r.push(from_js<tool::handle<html::node>>(ctx, argv[i]));
  return r;
}

// One object per node: the first call makes and stores it, later calls answer the same one, so
// scripts can compare nodes by identity and keep properties on them. The reach test comes before
// the stored object is looked at, so a context without reach never receives it. The caller owns
// the reference answered.
JSValue node_object(JSContext* ctx, html::node* n) {
  if (!n) return JS_NULL;
  switch (reach_of_node(ctx, n)) {
    case node_reach::none: return JS_NULL;
    case node_reach::visiting: return visiting_object(ctx, n);
    case node_reach::own: break;
  }
  if (!n->script_object.is_void() && !n->script_object.is_undefined())
    return JS_DupValue(ctx, JSValue(n->script_object.word()));
  JSValue obj = wrap_resource(ctx, class_for_node(n), n);
  // Null (class not registered) and exceptions are passed on without being stored, so a later call
  // tries again.
  if (!JS_IsObject(obj)) return obj;
  // The node now holds its object while the object holds the node, a cycle that reference counts
  // alone do not end. note_bound_node below tells the context, which breaks it at shutdown.
  n->script_object.set(JS_DupValue(ctx, obj));
  n->script_party = party_of(ctx);
  if (xcontext* host = xcontext::host_of(ctx)) host->note_bound_node(n);
  return obj;
}

template <> JSValue to_js<html::element*>(JSContext* ctx, html::element* const& e) { return element_object(ctx, e); }
template <> JSValue to_js<tool::handle<html::element>>(JSContext* ctx, const tool::handle<html::element>& e) {
  return element_object(ctx, e.ptr());
}
template <> JSValue to_js<tool::handle<html::node>>(JSContext* ctx, const tool::handle<html::node>& n) {
  return node_object(ctx, n.ptr());
}
template <> JSValue to_js<tool::array<tool::handle<html::element>>>(JSContext* ctx,
                                                                    const tool::array<tool::handle<html::element>>& a) {
  tool::array<JSValue> objects;
  objects.reserve(a.size());
  for (int i = 0; i < a.size(); ++i) objects.push(element_object(ctx, a[i].ptr()));
  // The references collected above pass to the new array, so none is freed here.
  return JS_NewArrayFrom(ctx, uint32_t(objects.size()), objects.head());
}

template <>
JSValue to_js<tool::array<tool::handle<html::node>>>(JSContext* ctx, const tool::array<tool::handle<html::node>>& a) {
  tool::array<JSValue> objects;
  objects.reserve(a.size());
  // A node out of reach becomes a null entry rather than being left out, so the array keeps the
  // length of the list.
  for (int i = 0; i < a.size(); ++i) objects.push(node_object(ctx, a[i].ptr()));
  return JS_NewArrayFrom(ctx, uint32_t(objects.size()), objects.head());
}

// --- points and colours -----------------------------------------------------------------------

// Points convert as the geometry classes define (xgeometry.cpp).
template <> point_f from_js<point_f>(JSContext* ctx, JSValueConst v) { return point_from_value(ctx, v); }
template <> point_f from_arg<point_f>(JSContext* ctx, JSValueConst* argv, int argc) {
  return point_from_args(ctx, argv, argc);
}

// Never answers "no color": unknown color text and values of other kinds come out as gray. Callers
// that must tell the difference use the color_v form.
template <> gool::argb from_js<gool::argb>(JSContext* ctx, JSValueConst v) {
  if (JS_IsString(v)) {
    const tool::string text = from_js<tool::string>(ctx, v);
    const gool::color_v c = gool::parse_color(text.chars());
    if (c.is_defined()) return c.to_argb();
    return gool::argb::gray();
  }
  gool::argb c;
  if (color_of_object(v, c)) return c;
  // Goes through a signed int and back without losing bits: 0xFF000000 is 4278190080, wraps to
  // -16777216, and the cast to uint32_t restores 0xFF000000.
  if (JS_IsNumber(v)) return gool::argb(gool::color(uint32_t(from_js<int>(ctx, v))));
  return gool::argb::gray();
}

template <> gool::color_v from_js<gool::color_v>(JSContext* ctx, JSValueConst v) {
  if (JS_IsUndefined(v)) return gool::color_v();
  const gool::argb c = from_js<gool::argb>(ctx, v);
  const gool::argb gray = gool::argb::gray();
  // Gray is what the argb conversion answers for input it cannot read, so gray, alpha included, is
  // turned into the undefined color.
  if (c.r == gray.r && c.g == gray.g && c.b == gray.b && c.a == gray.a) return gool::color_v();
  return gool::color_v(c);
}

template <> JSValue to_js<point_f>(JSContext* ctx, const point_f& p) { return box(ctx, class_ids::point, p); }
template <> JSValue to_js<size_f>(JSContext* ctx, const size_f& s) { return box(ctx, class_ids::size, s); }
template <> JSValue to_js<rect_f>(JSContext* ctx, const rect_f& r) { return box(ctx, class_ids::rect, r); }
template <> JSValue to_js<gool::argb>(JSContext* ctx, const gool::argb& c) { return new_color_object(ctx, c); }

// --- simple results ---------------------------------------------------------------------------

template <> JSValue to_js<bool>(JSContext* ctx, const bool& b) { return JS_NewBool(ctx, b); }
template <> JSValue to_js<int>(JSContext* ctx, const int& i) { return JS_NewInt32(ctx, i); }
// Values above 2147483647 stay positive in script; through the int form 4000000000 would turn
// negative.
template <> JSValue to_js<unsigned>(JSContext* ctx, const unsigned& i) { return JS_NewUint32(ctx, i); }
// A BigInt keeps all 64 bits, where a script number is exact only up to 2^53. Scripts must not mix
// it with plain numbers in arithmetic.
template <> JSValue to_js<int64_t>(JSContext* ctx, const int64_t& i) { return JS_NewBigInt64(ctx, i); }
template <> JSValue to_js<float>(JSContext* ctx, const float& f) { return JS_NewFloat64(ctx, f); }
template <> JSValue to_js<double>(JSContext* ctx, const double& d) { return JS_NewFloat64(ctx, d); }
template <> JSValue to_js<tool::string>(JSContext* ctx, const tool::string& s) {
  return JS_NewStringLen(ctx, s.c_str(), size_t(s.length()));
}
template <> JSValue to_js<tool::ustring>(JSContext* ctx, const tool::ustring& s) {
  // Short ASCII text (most attribute values and names) is its own UTF-8:
  // narrowed on the stack instead of encoded into a new string.
  char narrow[256];
  const tool::slice<char16_t> units = s.chars();
  // Up to 256 units fit, since the length is passed on and no terminator is written.
  if (units.length <= sizeof(narrow)) {
    uint32_t i = 0;
    for (; i < units.length && units.start[i] < 0x80; ++i) narrow[i] = char(units.start[i]);
    // Reached the end, so all units were ASCII; empty text also leaves here. For "café" the loop
    // stops at 3 of 4, the narrowed part is dropped and the whole text is encoded below.
    if (i == units.length) return JS_NewStringLen(ctx, narrow, i);
  }
  return to_js<tool::string>(ctx, tool::to_utf8(s));
}
template <> JSValue to_js<tool::slice<char>>(JSContext* ctx, const tool::slice<char>& s) {
  // An empty slice may have a null start, so a real pointer is passed in its place.
  return JS_NewStringLen(ctx, s.length ? s.start : "", s.length);
}
template <> JSValue to_js<tool::slice<unsigned char>>(JSContext* ctx, const tool::slice<unsigned char>& s) {
  // The bytes are copied, so the slice need not outlive the call. Scripts get a bare ArrayBuffer
  // and need a typed array over it to read bytes.
  return JS_NewArrayBufferCopy(ctx, s.start, s.length);
}
template <> JSValue to_js<tool::slice<float>>(JSContext* ctx, const tool::slice<float>& s) {
  JSValue arr = JS_NewArray(ctx);
  if (JS_IsException(arr)) return arr;
  // JS_SetPropertyUint32 takes over the value it is given, so the new numbers need no freeing.
  for (uint32_t i = 0; i < s.length; ++i) JS_SetPropertyUint32(ctx, arr, i, JS_NewFloat64(ctx, s.start[i]));
  return arr;
}
// The holder keeps its own reference and the caller gets a second one.
template <> JSValue to_js<hvalue>(JSContext* ctx, const hvalue& v) { return JS_DupValue(ctx, v); }
// Passes the caller's reference through instead of adding one: the value must be owned, and after
// xcontext::call, which frees its converted arguments, it is used up.
template <> JSValue to_js<JSValue>(JSContext*, const JSValue& v) { return v; }
template <> JSValue to_js<tool::array<tool::string>>(JSContext* ctx, const tool::array<tool::string>& a) {
  JSValue arr = JS_NewArray(ctx);
  if (JS_IsException(arr)) return arr;
  for (int i = 0; i < a.size(); ++i) JS_SetPropertyUint32(ctx, arr, uint32_t(i), to_js<tool::string>(ctx, a[i]));
  return arr;
}

// --- diagnostics -------------------------------------------------------------------------------

tool::string type_name(JSContext* ctx, JSValueConst v) {
  static const char* const names[16] = {"void",      "integer",   "bool",    "null",       "undefined", "internal",
                                        "exception", "float",     nullptr,   "bytecode",   "module",    "string",
                                        "symbol",    "big float", "big int", "big decimal"};
  const int tag = JS_VALUE_GET_TAG(v);
  // The mask keeps the index within the sixteen entries even for a negative tag: -3 & 15 is 13.
  if (tag != JS_TAG_OBJECT) return tool::string(names[tag & 15]);
  // All objects share one tag, so they are told apart by class name: an array answers "Array".
  hvalue name(JS_GetClassName(ctx, JS_GetClassID(v, nullptr)));
  return from_js<tool::string>(ctx, name);
}

}  // namespace dvjs
