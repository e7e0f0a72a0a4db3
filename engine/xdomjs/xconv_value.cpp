// The general conversion between tool::value and script values. Script to
// engine is shallow for objects (they cross as live object proxies; only
// tagged arrays are copied, into function values); engine to script is deep
// (arrays and maps become new script arrays and objects), and a live object
// of another party's realm than the receiver's arrives as a copy of its data
// (xcrossing.h). Both directions
// stop at `max_depth` levels of nesting, so a value that contains itself
// fails with a TypeError instead of exhausting the stack.
#include <cmath>
#include <cstdio>

#include "engine/gool/gool_brush.h"
#include "engine/gool/gool_graphics.h"
#include "engine/gool/gool_image.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_length.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/uv/sys_module.h"
#include "engine/xdomjs/values/xcolor.h"
#include "engine/xdomjs/values/xduration.h"
#include "engine/xdomjs/values/xvalue_class.h"
#include "engine/xdomjs/xasset.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xcrossing.h"
#include "engine/xdomjs/xfunctor.h"
#include "engine/xdomjs/xparty.h"
#include "engine/xdomjs/xproxy.h"

namespace dvjs {

namespace {

// Depth counts from 0 at the outermost value and grows by one for each element. Towards the engine
// only `array_from_js` tests it, so an array at depth 256 converts and one at 257 throws, while a
// plain number at 257 still passes. Towards script `to_js_value` tests every value, scalars
// included.
constexpr int max_depth = 256;
constexpr const char* too_deep = "value nested too deeply";
tool::value from_js_value(JSContext* ctx, JSValueConst v, int depth);

// Text of a value through the engine; "[object]" when it has none.
tool::ustring text_of(JSContext* ctx, JSValueConst v) { return from_js<tool::ustring>(ctx, v); }

// The error text of a thrown value: an Error's message, then a line feed
// and its stack when that is truthy; "exception" for anything else.
tool::value error_text(JSContext* ctx, JSValueConst e) {
  // Reading `message` or `stack` can run a script getter that throws. Each such exception is taken
  // and freed here, so none stays pending in the context after the text is built. With the message
  // "bad" and the stack "at f" the result is "bad", a line feed, then "at f".
  if (!JS_IsError(ctx, e)) return tool::value::make_string("exception");
  binding_atoms& a = xruntime::of(ctx).atoms;
  hvalue msg(JS_GetProperty(ctx, e, a.message));
  tool::ustring text = JS_IsException(msg) ? tool::ustring(u"[object]") : text_of(ctx, msg);
  if (JS_IsException(msg)) JS_FreeValue(ctx, JS_GetException(ctx));
  hvalue stack(JS_GetProperty(ctx, e, a.stack));
  if (JS_IsException(stack)) {
    JS_FreeValue(ctx, JS_GetException(ctx));
  } else if (JS_ToBool(ctx, stack) > 0) {
    text = text + tool::ustring(u"\n") + text_of(ctx, stack);
  }
  return tool::value::make_string(text);
}

// Requires a real array and throws a TypeError for anything else. Elements are read one by one by
// index, so a getter on the array runs script during the walk.
tool::array<tool::value> array_from_js(JSContext* ctx, JSValueConst v, int depth) {
  if (depth > max_depth) throw om::type_error(too_deep);
  if (JS_IsArray(ctx, v) <= 0) throw om::type_error("Array expected");
  hvalue len(JS_GetPropertyStr(ctx, v, "length"));
  const int n = from_js<int>(ctx, len);
  tool::array<tool::value> r;
  // A negative length gives an empty result, and the loop below then does not run.
  r.size(n < 0 ? 0 : n);
  for (int i = 0; i < n; ++i) {
    hvalue e(JS_GetPropertyUint32(ctx, v, uint32_t(i)));
    // A getter that throws does not stop the walk: `e` is then the exception marker, which
    // `from_js_value` turns into the error's text, and that text becomes the element.
    r[i] = from_js_value(ctx, e, depth + 1);
  }
  return r;
}

// Turns an array that carries a tag into a function value named after the tag, its elements
// becoming the arguments. The depth is passed on unchanged because `array_from_js` already adds
// one for the elements, so each nested tagged array costs one level.
tool::value tagged_array(JSContext* ctx, JSValueConst v, int depth) {
  hvalue tag(JS_GetTagProperty(ctx, v));
  const tool::ustring name = text_of(ctx, tag);
  tool::array<tool::value> items = array_from_js(ctx, v, depth);
  // The tag "url" around exactly one plain string gives a URL string instead of a function value.
  // With two elements, or a string that already has units, it stays a function named "url".
  if (name == u"url" && items.size() == 1 && items[0].is_string() && items[0].units() == 0)
    return tool::value(items[0].get_string(), tool::value::string_url);
  tool::value f = tool::value::make_function(name);
  // The undefined key adds the item without a name, so the arguments keep their order and equal
  // ones do not replace each other.
  for (int i = 0; i < items.size(); ++i) f.set_item(tool::value(), items[i]);
  return f;
}

// Tries the kinds that have an engine value of their own first and leaves a live proxy as the last
// resort. The specific tests must stay above the generic `JS_GetClassID` part, which would
// otherwise hand a Length or a Duration over as a proxy.
tool::value object_from_js(JSContext* ctx, JSValueConst v) {
  tool::date_time when;
  // An invalid Date answers false and goes on to the tests below, while a valid one out of range
  // leaves this function with a range error.
  if (date_of_script(ctx, v, when)) return tool::value::make_date(when.time(), tool::date_time::DT_UTC);
  gool::argb color;
  if (color_of_object(v, color)) return tool::value::make_color(gool::color_v(color).word());
  if (html::length_v* l = unbox<html::length_v>(v, class_ids::length)) return l->to_value();
  // The engine value is in seconds whatever unit the record is shown in: 1500 milliseconds become
  // 1.5.
  if (duration_value* d = unbox<duration_value>(v, class_ids::duration))
    return tool::value::make_duration(double(d->milliseconds) / 1000.0, tool::value::unit_s, true);
  if (angle_value* a = unbox<angle_value>(v, class_ids::angle)) {
    // the number in its own unit, in single precision, then back to radians
    float n = a->radians;
    // Half a turn, about 3.14159 radians, gives 180 in degrees, 200 in grads and 0.5 in turns. An
    // unlisted unit keeps the number in radians.
    switch (a->unit) {
      case tool::value::unit_deg: n = a->radians * 57.29578f; break;
      case tool::value::unit_grad: n = a->radians / 0.015707962f; break;
      case tool::value::unit_turn: n = a->radians * 57.29578f / 360.0f; break;
      default: break;
    }
    return tool::value::make_angle(double(n), a->unit);
  }
  // a File of "@sys" stands for its path
  if (fs_is_file(ctx, v)) {
    // The path is a script value that `hvalue` releases; if it is no string, the result is an
    // empty string.
    hvalue path(fs_file_path(ctx, v));
    return tool::value(JS_IsString(path) ? text_of(ctx, path) : tool::ustring());
  }
  if (vom_asset_t* a = asset_of(v)) return tool::value::make_asset(a);
  void* native = nullptr;
  const JSClassID id = JS_GetClassID(v, &native);
  if (!native) return proxy_value(ctx, v, 1);
  // The cast below is valid only for classes whose native pointer was stored as a
  // `tool::resource`. A value class such as Point holds a bare record, so it must not join this
  // list and crosses as a proxy. Ids still 0 match nothing, as no object has class id 0.
  if (id == class_ids::node || id == class_ids::element || id == class_ids::svg_element ||
      id == class_ids::template_element || id == class_ids::fragment || id == class_ids::document ||
      id == class_ids::text || id == class_ids::comment || id == class_ids::style || id == class_ids::element_state ||
      id == class_ids::image || id == class_ids::signal || id == class_ids::request)
    return resource_value(static_cast<tool::resource*>(native), 0);
  return proxy_value(ctx, v, 1);
}

// Primitives are settled by their tag. Objects then go through tests from special to general, and
// only tagged arrays are walked, so an ordinary array that contains itself crosses as one proxy
// without recursion.
tool::value from_js_value(JSContext* ctx, JSValueConst v, int depth) {
  switch (JS_VALUE_GET_TAG(v)) {
    case JS_TAG_STRING: return tool::value(text_of(ctx, v));
    case JS_TAG_INT: return tool::value(int(JS_VALUE_GET_INT(v)));
    case JS_TAG_UNDEFINED:
    case JS_TAG_UNINITIALIZED: return tool::value();
    case JS_TAG_NULL: return tool::value::make_null();
    case JS_TAG_BOOL: return tool::value(JS_VALUE_GET_BOOL(v) != 0);
    case JS_TAG_BIG_INT: {
      int64_t i = 0;
      // Keeps the low 64 bits of a larger number: 2^64 + 5 arrives as 5.
      JS_ToBigInt64(ctx, &i, v);
      return tool::value::make_int64(i);
    }
    case JS_TAG_FLOAT64: return tool::value(JS_VALUE_GET_FLOAT64(v));
    case JS_TAG_EXCEPTION: {
      // `JS_GetException` also clears the pending exception, so the failure lives on only as the
      // returned text.
      hvalue e(JS_GetException(ctx));
      return error_text(ctx, e);
    }
    case JS_TAG_OBJECT: break;
    default: return tool::value(text_of(ctx, v));
  }
  const int is_tagged = JS_IsArrayWithTag(ctx, v);
  if (is_tagged > 0) return tagged_array(ctx, v, depth);
  // A failed tag test leaves an exception pending; it is dropped so that it does not surface in a
  // later, unrelated call.
  if (is_tagged < 0) JS_FreeValue(ctx, JS_GetException(ctx));
  if (JS_IsArray(ctx, v) > 0) return proxy_value(ctx, v, 0);
  if (JS_IsFunction(ctx, v)) return proxy_value(ctx, v, 4);
  uint8_t kind = 0;
  uint8_t* data = nullptr;
  size_t size = 0;
  if (JS_GetTypedArrayType(ctx, v, &kind) || JS_TryGetArrayBuffer(ctx, v, &data, &size)) return proxy_value(ctx, v, 6);
  // Must come before `object_from_js`, which would pass an Error on as a live proxy instead of its
  // text.
  if (JS_IsError(ctx, v)) return error_text(ctx, v);
  return object_from_js(ctx, v);
}

JSValue to_js_value(JSContext* ctx, const tool::value& v, int depth);

// Returns a new array the caller owns, or the exception marker with the partly filled array freed.
JSValue array_to_js(JSContext* ctx, const tool::array<tool::value>& items, int depth) {
  JSValue arr = JS_NewArray(ctx);
  if (JS_IsException(arr)) return arr;
  for (int i = 0; i < items.size(); ++i) {
    JSValue e = to_js_value(ctx, items[i], depth + 1);
    // `JS_SetPropertyUint32` takes over `e` even when it fails, so only `arr` is freed here.
    if (JS_IsException(e) || JS_SetPropertyUint32(ctx, arr, uint32_t(i), e) < 0) {
      JS_FreeValue(ctx, arr);
      return JS_EXCEPTION;
    }
  }
  return arr;
}

// A null map gives an empty object. Keys become text, so two keys with the same text end in one
// property holding the later value.
JSValue map_to_js(JSContext* ctx, const tool::function_value* map, int depth) {
  JSValue obj = JS_NewObject(ctx);
  if (JS_IsException(obj) || !map) return obj;
  for (int i = 0; i < map->params.size(); ++i) {
    const tool::string key = tool::to_utf8(map->params.key(i).to_string());
    // The value is converted before the atom is made, so a failure here has only `obj` to release.
    JSValue e = to_js_value(ctx, map->params.value(i), depth + 1);
    if (JS_IsException(e)) {
      JS_FreeValue(ctx, obj);
      return e;
    }
    JSAtom atom = JS_NewAtomLen(ctx, key.c_str(), size_t(key.length()));
    // The setter consumes `e` on success and on failure alike. Only when no atom could be made
    // does the setter not run, and then the branch below frees `e`.
    const int r = atom == JS_ATOM_NULL ? -1 : JS_SetPropertyInternal(ctx, obj, atom, e, obj, JS_PROP_THROW);
    if (atom != JS_ATOM_NULL)
      JS_FreeAtom(ctx, atom);
    else
      JS_FreeValue(ctx, e);
    if (r < 0) {
      JS_FreeValue(ctx, obj);
      return JS_EXCEPTION;
    }
  }
  return obj;
}

// Nodes keep their identity, since `node_object` answers the object cached on the node.
JSValue resource_to_js(JSContext* ctx, tool::resource* r) {
  if (!r) return JS_NULL;
  if (r->is_of_type(html::node::class_id())) return node_object(ctx, static_cast<html::node*>(r));
  if (r->is_of_type(gool::image::class_id())) return wrap_resource(ctx, class_ids::image, r);
  if (r->is_of_type(gool::path::class_id())) {
    if (!class_ids::path) return JS_NULL;
    // A path gets a new `xpath` on each conversion, so the same path yields distinct script
    // objects. The handle keeps the holder alive until `wrap_resource` has added its own
    // reference, and releases it if wrapping fails.
    tool::handle<xpath> holder(new xpath(static_cast<gool::path*>(r)));
    return wrap_resource(ctx, class_ids::path, holder.ptr());
  }
  if (r->is_of_type(gool::brush::class_id())) return wrap_resource(ctx, class_ids::brush, r);
  if (r->is_of_type(tool::native_functor_holder::class_id()))
    return native_functor_to_js(ctx, static_cast<tool::native_functor_holder*>(r));
  // nothing here knows the resource: it has no script form
  return JS_NULL;
}

// Returns a new reference the caller owns. Failures come back as the exception marker with the
// error pending in `ctx`, so callers must test the result.
JSValue to_js_value(JSContext* ctx, const tool::value& v, int depth) {
  if (depth > max_depth) return JS_ThrowTypeError(ctx, "%s", too_deep);
  switch (v.type()) {
    case tool::value::t_undefined: return JS_UNDEFINED;
    case tool::value::t_null:
      // A null can carry a keyword in its units; script then receives the word as a string, and
      // any other null stays null.
      switch (v.units()) {
        case 0xAFED: return JS_NewString(ctx, "cancel");
        case 0xAFEE: return JS_NewString(ctx, "none");
        case 0xAFEF: return JS_NewString(ctx, "auto");
        case tool::value::null_inherit: return JS_NewString(ctx, "inherit");
        default: return JS_NULL;
      }
    case tool::value::t_bool: return JS_NewBool(ctx, v._data != 0);
    case tool::value::t_int: return JS_NewInt32(ctx, v._i());
    case tool::value::t_float: return JS_NewFloat64(ctx, v._d());
    case tool::value::t_string:
      // An error string is raised in the receiver instead of being returned. The text goes through
      // "%s" so that a percent sign in it is not read as a format.
      if (v.units() == tool::value::string_error) {
        const tool::string text = tool::to_utf8(v.get_string());
        return JS_ThrowTypeError(ctx, "%s", text.c_str());
      }
      return to_js<tool::ustring>(ctx, v.to_string());
    case tool::value::t_date: return JS_NewDate(ctx, double(tool::date_time(v._i64()).unix_millis()));
    case tool::value::t_int64: return JS_NewBigInt64(ctx, v._i64());
    case tool::value::t_length: {
      // Without the Length class the text form is used, where `box` would have given null.
      if (!class_ids::length) return to_js<tool::ustring>(ctx, v.to_string());
      return box(ctx, class_ids::length, html::length_v(v));
    }
    case tool::value::t_array: {
      tool::array_value* a = v.get_array();
      if (!a) return JS_NewArray(ctx);
      return array_to_js(ctx, a->elements, depth);
    }
    case tool::value::t_map: return map_to_js(ctx, v.get_map(), depth);
    case tool::value::t_bytes: {
      const tool::array<unsigned char> bytes = v.get_bytes();
      // The engine copies the bytes, so the buffer does not depend on the local `bytes`.
      return JS_NewArrayBufferCopy(ctx, bytes.head(), size_t(bytes.size()));
    }
    case tool::value::t_object_proxy: {
      tool::object_proxy* p = v.get_object_proxy();
      object_proxy* own = p && p->is_of_type(object_proxy::class_id()) ? static_cast<object_proxy*>(p) : nullptr;
      // A proxy that is not one of this binding's, or whose object is gone, becomes undefined.
      if (!own || JS_IsUninitialized(own->object())) return JS_UNDEFINED;
      // an object of another party's realm arrives as a copy (xcrossing.h)
      if (party_of(own->context()) != party_of(ctx)) return copy_across(ctx, own->object(), own->context());
      return JS_DupValue(ctx, own->object());
    }
    case tool::value::t_resource: return resource_to_js(ctx, v.get_resource());
    case tool::value::t_asset: return asset_to_js(ctx, v.get_asset());
    case tool::value::t_duration: {
      return box(ctx, class_ids::duration, duration_of_seconds(v._d(), v.units()));
    }
    case tool::value::t_angle: {
      angle_value a;
      a.radians = narrow(v._d());
      a.unit = v.units();
      return box(ctx, class_ids::angle, a);
    }
    case tool::value::t_color: return to_js<gool::argb>(ctx, gool::color_v::from_word(v._data).to_argb());
    default: return to_js<tool::ustring>(ctx, v.to_string());
  }
}

}  // namespace

template <> tool::value from_js<tool::value>(JSContext* ctx, JSValueConst v) { return from_js_value(ctx, v, 0); }

template <> tool::array<tool::value> from_js<tool::array<tool::value>>(JSContext* ctx, JSValueConst v) {
  return array_from_js(ctx, v, 0);
}

// Takes each remaining argument as one element starting at depth 0, unlike the `from_js` form,
// which expects a single script array. No arguments give an empty array.
template <> tool::array<tool::value> from_arg<tool::array<tool::value>>(JSContext* ctx, JSValueConst* argv, int argc) {
  tool::array<tool::value> r;
  r.size(argc < 0 ? 0 : argc);
  for (int i = 0; i < argc; ++i) r[i] = from_js_value(ctx, argv[i], 0);
  return r;
}

// A string is parsed as a number with a unit, a Length object is copied and a bare number counts
// as pixels, so 12 means 12px. Anything else gives a default length without an error.
template <> html::length_v from_js<html::length_v>(JSContext* ctx, JSValueConst v) {
  if (JS_IsString(v)) {
    html::length_v l;
    const tool::ustring text = text_of(ctx, v);
    l.from_value(tool::parse_number(text.chars(), true), 1);
    return l;
  }
  if (html::length_v* l = unbox<html::length_v>(v, class_ids::length)) return *l;
  if (JS_IsNumber(v)) return html::length_v(double(from_js<float>(ctx, v)), html::unit_type::px);
  return html::length_v();
}

template <> JSValue to_js<tool::value>(JSContext* ctx, const tool::value& v) { return to_js_value(ctx, v, 0); }

template <> JSValue to_js<tool::array<tool::value>>(JSContext* ctx, const tool::array<tool::value>& a) {
  return array_to_js(ctx, a, 0);
}

void date_of_script_millis(double ms, tool::date_time& out) {
  if (tool::date_time::from_unix_millis(ms, out)) return;
  int64_t first = 0, last = 0;
  tool::date_time::unix_millis_range(first, last);
  char text[160];
  // The longest text needs about 120 characters (24 for the double, 20 for each bound and the
  // fixed words), so it fits the buffer.
  std::snprintf(text, sizeof text, "date %.17g is outside the engine's dates (%lld to %lld ms from 1970)", ms,
                static_cast<long long>(first), static_cast<long long>(last));
  throw om::range_error(text);
}

bool date_of_script(JSContext* ctx, JSValueConst v, tool::date_time& out) {
  double ms = 0;
  // NaN has to be turned away here, so that an invalid Date answers false instead of reaching the
  // range check.
  if (!JS_IsDate(ctx, v, &ms) || std::isnan(ms)) return false;
  date_of_script_millis(ms, out);
  return true;
}

}  // namespace dvjs
