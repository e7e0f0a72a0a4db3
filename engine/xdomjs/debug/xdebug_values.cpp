// "@debug": value descriptions - plain records a front end can show
// without keeping the values, references that keep the described objects
// reachable for a later look, console-style argument lists, variables and
// the frames of the script stack.
//
// A description is the value itself for strings, numbers, big numbers,
// booleans, null and undefined. An array becomes {type "Array", length,
// reference, and when expanded elements}; anything else {type (its class
// name), reference, caption (its text, "[object X]" shortened to "X"), and
// when expanded properties (its own enumerable properties), length (their
// count)}. Nested values are always described without expansion. Describing
// runs getters and string conversions, so it may run script code: a getter
// that throws is reported and its property described as the error's text,
// and nothing stays pending for the caller.
#include <cstring>

#include "engine/xdomjs/debug/xdebug.h"
#include "engine/xdomjs/debug/xdebug_members.h"
#include "engine/xdomjs/xdoc_context.h"
#include "engine/xdomjs/xformat.h"

namespace dvjs {

namespace {

context* debugged(xcontext& c) { return dynamic_cast<context*>(xcontext::host_of(c)); }

// A held value as an argument: the empty value reads as undefined.
JSValue raw(const hvalue& v) { return JS_IsUninitialized(v) ? JS_UNDEFINED : JSValue(v); }

bool is_simple(JSValueConst v) {
  switch (JS_VALUE_GET_TAG(v)) {
    case JS_TAG_STRING:
    case JS_TAG_INT:
    case JS_TAG_FLOAT64:
    case JS_TAG_BIG_INT:
    case JS_TAG_BIG_FLOAT:
    case JS_TAG_BOOL:
    case JS_TAG_NULL:
    case JS_TAG_UNDEFINED: return true;
    default: return false;
  }
}

JSValue reference_value(xcontext& c, JSValueConst v) {
  context* dc = debugged(c);
  return JS_NewBigInt64(c, int64_t(dc ? dc->reference_of(v) : 0));
}

// The class name of a value: an object's class, and for the two kinds that
// are neither simple nor objects a name of their own.
tool::ustring class_name(xcontext& c, JSValueConst v) {
  if (JS_VALUE_GET_TAG(v) == JS_TAG_SYMBOL) return tool::ustring(u"Symbol");
  if (JS_VALUE_GET_TAG(v) == JS_TAG_BIG_DECIMAL) return tool::ustring(u"BigDecimal");
  if (!JS_IsObject(v)) return tool::ustring();
  const hvalue name(JS_GetClassName(c, JS_GetClassID(v, nullptr)));
  return JS_IsString(name) ? c.from_js<tool::ustring>(name) : tool::ustring();
}

// A property's value for a description: a getter that throws is reported,
// and the property shows its error's text.
hvalue property_value(xcontext& c, JSValueConst obj, JSAtom key) {
  hvalue v(JS_GetProperty(c, obj, key));
  if (!JS_IsException(v)) return v;
  const hvalue error(JS_GetException(c));
  c.report_exception(error);
  return hvalue(c.to_js(c.from_js<tool::ustring>(error)));
}

// Calls `each(key text, value)` for every own enumerable string- or
// symbol-keyed property, in the engine's key order; answers their count.
template <class F> int each_own_property(xcontext& c, JSValueConst obj, F&& each) {
  JSPropertyEnum* tab = nullptr;
  uint32_t n = 0;
  if (JS_GetOwnPropertyNames(c, &tab, &n, obj, JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK | JS_GPN_ENUM_ONLY) < 0) {
    JS_FreeValue(c, JS_GetException(c));
    return 0;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const char* name = JS_AtomToCString(c, tab[i].atom);
    if (!name) {
      JS_FreeValue(c, JS_GetException(c));
      continue;
    }
    const hvalue v = property_value(c, obj, tab[i].atom);
    each(name, v);
    JS_FreeCString(c, name);
  }
  JS_FreePropertyEnum(c, tab, n);
  return int(n);
}

void put(xcontext& c, JSValueConst obj, const char* name, JSValue v) {
  JS_DefinePropertyValueStr(c, obj, name, v, JS_PROP_C_W_E);
}

int array_length(xcontext& c, JSValueConst a) {
  const hvalue len(JS_GetPropertyStr(c, a, "length"));
  int32_t n = 0;
  if (JS_IsException(len) || JS_ToInt32(c, &n, len) < 0) JS_FreeValue(c, JS_GetException(c));
  return n < 0 ? 0 : n;
}

// The descriptions of an array's elements, as a new array.
JSValue described_elements(xcontext& c, JSValueConst a, int n) {
  JSValue out = JS_NewArray(c);
  for (int i = 0; i < n; ++i) {
    hvalue e(JS_GetPropertyUint32(c, a, uint32_t(i)));
    if (JS_IsException(e)) {
      const hvalue error(JS_GetException(c));
      c.report_exception(error);
      e = hvalue(c.to_js(c.from_js<tool::ustring>(error)));
    }
    JS_SetPropertyUint32(c, out, uint32_t(i), debug_module::sublimated_value(c, e, false));
  }
  return out;
}

// The caption of a value: its text, "[object X]" shortened to "X".
tool::string caption_of(xcontext& c, JSValueConst v) {
  tool::string text = c.from_js<tool::string>(v);
  const tool::slice<char> s = text.chars();
  if (s.length >= 9 && memcmp(s.start, "[object ", 8) == 0) text = tool::string(s.start + 8, s.length - 9);
  return text;
}

}  // namespace

namespace debug_module {

JSValue sublimated_value(xcontext& c, JSValueConst v, bool expand) {
  if (JS_IsUninitialized(v)) return JS_UNDEFINED;
  if (is_simple(v)) return JS_DupValue(c, v);
  JSValue d = JS_NewObject(c);
  if (JS_IsException(d)) return d;
  if (JS_IsArray(c, v) > 0) {
    const int n = array_length(c, v);
    put(c, d, "type", JS_NewString(c, "Array"));
    put(c, d, "length", JS_NewInt32(c, n));
    put(c, d, "reference", reference_value(c, v));
    if (expand) put(c, d, "elements", described_elements(c, v, n));
    return d;
  }
  put(c, d, "type", c.to_js(class_name(c, v)));
  put(c, d, "reference", reference_value(c, v));
  put(c, d, "caption", c.to_js(caption_of(c, v)));
  int count = 0;
  if (JS_IsObject(v)) {
    if (expand) {
      JSValue props = JS_NewObject(c);
      count = each_own_property(
          c, v, [&](const char* name, const hvalue& pv) { put(c, props, name, sublimated_value(c, pv, false)); });
      put(c, d, "properties", props);
    } else {
      JSPropertyEnum* tab = nullptr;
      uint32_t n = 0;
      if (JS_GetOwnPropertyNames(c, &tab, &n, v, JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK | JS_GPN_ENUM_ONLY) < 0) {
        JS_FreeValue(c, JS_GetException(c));
      } else {
        count = int(n);
        JS_FreePropertyEnum(c, tab, n);
      }
    }
  } else if (expand) {
    put(c, d, "properties", JS_NewObject(c));
  }
  put(c, d, "length", JS_NewInt32(c, count));
  return d;
}

JSValue sublimated_value_member(xcontext& c, hvalue v, bool expand) { return sublimated_value(c, v, expand); }

JSValue sublimated_value_elements(xcontext& c, int64_t reference) {
  context* dc = debugged(c);
  const hvalue v = dc ? dc->referenced_value(uint64_t(reference)) : hvalue();
  if (!JS_IsObject(v)) return JS_UNDEFINED;
  if (JS_IsArray(c, v) > 0) return described_elements(c, v, array_length(c, v));
  JSValue out = JS_NewObject(c);
  each_own_property(c, v,
                    [&](const char* name, const hvalue& pv) { put(c, out, name, sublimated_value(c, pv, false)); });
  return out;
}

tool::ustring object_kind(xcontext& c, hvalue v) { return class_name(c, v); }

namespace {

// The console-style formatter of sublimatedPrint: texts gather in a buffer,
// and each "%O" (and each value past the format's conversions) adds a
// description of its own to the parts.
class print_parts final : public format_directives {
 public:
  print_parts(xcontext& c, tool::array<hvalue>& args) : c_(c), args_(args), out_(JS_NewArray(c)) {}

  // The parts as a new array; a conversion that fails throws its om::error
  // and the parts go.
  JSValue run() {
    if (!args_.size()) return JS_DupValue(c_, out_);
    if (!JS_IsString(args_[0]) || args_.size() == 1) {
      for (const hvalue& a : args_) part(sublimated_value(c_, a, false));
      return JS_DupValue(c_, out_);
    }
    const tool::ustring fmt = c_.from_js<tool::ustring>(args_[0]);
    scan_format(text_, fmt.chars(), *this);
    flush();
    for (; next_ < args_.size(); ++next_) part(sublimated_value(c_, args_[next_], false));
    return JS_DupValue(c_, out_);
  }

 private:
  // The next argument; past the end, the empty value.
  hvalue take() { return next_ < args_.size() ? args_[next_++] : hvalue(); }

  void part(JSValue v) { JS_SetPropertyUint32(c_, out_, uint32_t(parts_++), v); }
  void flush() {
    if (!text_.size()) return;
    part(c_.to_js(tool::ustring(text_.head(), uint32_t(text_.size()))));
    text_.clear();
  }
  void append(const tool::ustring& s) {
    for (char16_t ch : s.chars()) text_.push(ch);
  }
  int int_of(const hvalue& v) { return c_.from_js<int>(raw(v)); }

  int32_t star() override { return int_of(take()); }
  // Writes into the text buffer (the scanner's output is text_).
  bool convert(tool::array<char16_t>&, const tool::ustring& spec_so_far, char16_t k) override {
    const tool::ustring bounded = bounded_conversion(spec_so_far);
    switch (k) {
      case u's':
      case u'S': {
        const hvalue a = take();
        tool::ustring s = c_.from_js<tool::ustring>(raw(a));
        if (k == u'S') {
          tool::array<char16_t> esc;
          html_escape(esc, s.chars());
          s = tool::ustring(esc.head(), uint32_t(esc.size()));
        }
        append(tool::ustring::format((bounded + tool::ustring(u"s")).c_str(), s.c_str()));
        return true;
      }
      case u'c':
      case u'C': append(tool::ustring::format((bounded + tool::ustring(u"c")).c_str(), int_of(take()))); return true;
      case u'd':
      case u'i':
      case u'o':
      case u'x':
      case u'X':
      case u'b':
      case u'u': {
        const char16_t letter[2] = {k, 0};
        append(tool::ustring::format((bounded + tool::ustring(letter, 1)).c_str(), int_of(take())));
        return true;
      }
      case u'f':
      case u'g':
      case u'G':
      case u'e':
      case u'E': {
        const hvalue a = take();
        double d = 0;
        if (JS_ToFloat64(c_, &d, raw(a)) < 0) throw om::type_error("number expected");
        const char16_t letter[2] = {k, 0};
        append(tool::ustring::format((bounded + tool::ustring(letter, 1)).c_str(), d));
        return true;
      }
      case u'v':
      case u'V': {
        const hvalue a = take();
        tool::ustring json;
        c_.to_json(json, raw(a), k == u'V' ? 2 : 0);
        append(json);
        return true;
      }
      case u'O': {
        flush();
        part(sublimated_value(c_, take(), false));
        return true;
      }
      // no conversion: the scanner writes it as it stands, using no argument
      default: return false;
    }
  }

  xcontext& c_;
  tool::array<hvalue>& args_;
  hvalue out_;
  int parts_ = 0;
  int next_ = 1;
  tool::array<char16_t> text_;
};

}  // namespace

JSValue sublimated_print(xcontext& c, JSValue list) {
  if (JS_IsArray(c, list) <= 0) throw om::type_error("Array expected");
  tool::array<hvalue> args;
  const int n = c.get<int>("length", list);
  for (int i = 0; i < n; ++i) {
    hvalue item(JS_GetPropertyUint32(c, list, uint32_t(i)));
    if (JS_IsException(item)) throw om::js_error(static_cast<hvalue&&>(item));
    args.push(item);
  }
  print_parts p(c, args);
  return p.run();
}

JSValue frame_variables(xcontext& c, int level) {
  JSValue r = JS_NewObject(c);
  const hvalue local(JS_GetLocalVariables(c, level));
  const hvalue closure(JS_GetClosureVariables(c, level));
  const hvalue global = c.global_object();
  put(c, r, "local", sublimated_value(c, local, true));
  put(c, r, "closure", sublimated_value(c, closure, true));
  put(c, r, "global", sublimated_value(c, global, false));
  return r;
}

JSValue call_stack_at(xcontext& c, int level) {
  JSStackFrameInfo info = {0, JS_UNDEFINED, 0, JS_UNDEFINED, 0};
  // one level more: level 0 is the function that called callStackAt
  JS_GetStackFrameInfo(c, level + 1, &info);
  JSValue r = JS_NewObject(c);
  put(c, r, "isNative", JS_NewBool(c, info.is_native));
  put(c, r, "functionName", info.function_name);
  put(c, r, "functionLineNo", JS_NewInt32(c, info.first_line));
  put(c, r, "fileName", info.file_name);
  put(c, r, "lineNo", JS_NewInt32(c, info.current_line));
  return r;
}

}  // namespace debug_module
}  // namespace dvjs
