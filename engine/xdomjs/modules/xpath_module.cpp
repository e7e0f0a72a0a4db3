#include "engine/xdomjs/modules/xpath_module.h"

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/xdomjs/modules/xmodule_gate.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xjs_errors.h"

namespace dvjs::path_module {

using tool::slice;
using tool::ustring;

namespace {

constexpr uint32_t part_limit = 255;  // longest folder, name or extension parse takes apart

bool ends_with_slash(const tool::array<char16_t>& a) { return a.size() && a.last() == u'/'; }

ustring text_arg(JSContext* ctx, int argc, JSValueConst* argv, int i) {
  return i < argc ? from_js<ustring>(ctx, argv[i]) : ustring();
}

}  // namespace

ustring normalize_segments(slice<char16_t> path) {
  const bool trailing = path.ends_with(u'/');
  tool::array<slice<char16_t>> kept;
  const bool absolute = path.length && path[0] == u'/';
  uint32_t from = 0;
  for (;;) {
    const int slash = path.index_of(u'/', from);
    const uint32_t end = slash < 0 ? path.length : uint32_t(slash);
    const slice<char16_t> seg(path.start + from, end - from);
    const bool last_piece = slash < 0;
    if (!(last_piece && seg.length == 0 && from > 0)) {
      const bool dot = seg == slice<char16_t>(u".", 1);
      const bool dotdot = seg == slice<char16_t>(u"..", 2);
      if (dot) {
      } else if (dotdot) {
        const int n = kept.size();
        const bool name_before =
            n > 0 && kept[n - 1] != slice<char16_t>(u"..", 2) && !(absolute && n == 1 && kept[0].length == 0);
        if (name_before)
          kept.pop();
        else if (n == 0)
          kept.push(seg);
        else
          kept.push(seg);
      } else {
        kept.push(seg);
      }
    }
    if (last_piece) break;
    from = end + 1;
  }
  tool::array<char16_t> out;
  for (int i = 0; i < kept.size(); ++i) {
    if (i) out.push(u'/');
    out.push(kept[i]);
  }
  if (trailing) out.push(u'/');
  return ustring(out.head(), uint32_t(out.size()));
}

ustring basename(slice<char16_t> path, slice<char16_t> ext, bool has_ext) {
  const int slash = path.last_index_of(u'/');
  slice<char16_t> base = slash < 0 ? path : path(uint32_t(slash + 1));
  if (has_ext && ext.length && base.ends_with(ext)) base.length -= ext.length;
  return ustring(base);
}

ustring dirname(slice<char16_t> path) {
  if (path.ends_with(u'/')) --path.length;
  const int slash = path.last_index_of(u'/');
  return slash < 0 ? ustring(path) : ustring(path.start, uint32_t(slash));
}

ustring extname(slice<char16_t> path) {
  const int dot = path.last_index_of(u'.');
  if (dot <= 0) return ustring();
  const slice<char16_t> after = path(uint32_t(dot + 1));
  if (!after.length) return ustring();
  return ustring(path(uint32_t(dot)));
}

ustring join(const tool::array<ustring>& parts) {
  if (!parts.size()) return ustring();
  tool::array<char16_t> out(parts[0].chars());
  for (int i = 1; i < parts.size(); ++i) {
    const slice<char16_t> p = parts[i].chars();
    if (!(p.length && p[0] == u'/') && !ends_with_slash(out)) out.push(u'/');
    out.push(p);
  }
  return normalize_segments(slice<char16_t>(out.head(), uint32_t(out.size())));
}

bool is_absolute(slice<char16_t> path) { return path.length && path[0] == u'/'; }

tool::string relative(slice<char> from, slice<char> to) {
  // the last place where both texts end or reach a separator, inside what they share
  uint32_t common = 0;
  while (common < from.length && common < to.length && from[common] == to[common]) ++common;
  uint32_t shared = 0;
  bool found = false;
  for (uint32_t k = common + 1; k-- > 0;) {
    const bool a_edge = k == from.length || from[k] == '/';
    const bool b_edge = k == to.length || to[k] == '/';
    if (a_edge && b_edge) {
      shared = k;
      found = true;
      break;
    }
  }
  if (!found || shared == 0) return tool::string(to);
  slice<char> rest_from = from(shared);
  slice<char> rest_to = to(shared);
  if (rest_from.length && rest_from[0] == '/') rest_from = rest_from(1u);
  if (rest_to.length && rest_to[0] == '/') rest_to = rest_to(1u);
  if (rest_from.ends_with('/')) --rest_from.length;
  tool::array<char> out;
  for (char c : rest_from)
    if (c == '/') out.push(tool::make_slice("../"));
  out.push(rest_to);
  if (out.size() && out.last() == '/') out.pop();
  if (!out.size()) return tool::string(".");
  return tool::string(out.head(), uint32_t(out.size()));
}

namespace {

JSValue js_basename(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    const ustring path = text_arg(ctx, argc, argv, 0);
    const bool has_ext = argc > 1 && JS_IsString(argv[1]);
    const ustring ext = has_ext ? from_js<ustring>(ctx, argv[1]) : ustring();
    return to_js<ustring>(ctx, basename(path.chars(), ext.chars(), has_ext));
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

template <ustring (*F)(slice<char16_t>)>
JSValue js_text_op(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    return to_js<ustring>(ctx, F(text_arg(ctx, argc, argv, 0).chars()));
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

JSValue js_is_absolute(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    return JS_NewBool(ctx, is_absolute(text_arg(ctx, argc, argv, 0).chars()));
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

JSValue js_join(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    tool::array<ustring> parts;
    for (int i = 0; i < argc; ++i) parts.push(from_js<ustring>(ctx, argv[i]));
    return to_js<ustring>(ctx, join(parts));
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

ustring property_text(JSContext* ctx, JSValueConst obj, const char* name) {
  JSValue v = JS_GetPropertyStr(ctx, obj, name);
  if (JS_IsException(v)) throw om::js_error(hvalue(v));
  hvalue held(v);
  if (JS_IsUndefined(v)) return ustring();
  return from_js<ustring>(ctx, v);
}

JSValue js_format(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    if (argc < 1 || !JS_IsObject(argv[0])) throw om::type_error("path object expected");
    const ustring dir = property_text(ctx, argv[0], "dir");
    const ustring root = property_text(ctx, argv[0], "root");
    const ustring base = property_text(ctx, argv[0], "base");
    const ustring name = property_text(ctx, argv[0], "name");
    const ustring ext = property_text(ctx, argv[0], "ext");
    tool::array<char16_t> out(dir.length() ? dir.chars() : root.chars());
    if (!ends_with_slash(out)) out.push(u'/');
    if (base.length()) {
      out.push(base.chars());
    } else {
      out.push(name.chars());
      if (ext.length()) {
        if (ext.chars()[0] != u'.') out.push(u'.');
        out.push(ext.chars());
      }
    }
    return to_js<ustring>(ctx, ustring(out.head(), uint32_t(out.size())));
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

JSValue js_parse(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    const ustring path = text_arg(ctx, argc, argv, 0);
    ustring drive, dir, name, ext;
    tool::split_path(path.c_str(), drive, dir, name, ext);
    if (uint32_t(dir.length()) > part_limit || uint32_t(name.length()) > part_limit ||
        uint32_t(ext.length()) > part_limit)
      drive = dir = name = ext = ustring();
    const ustring root = drive + ustring(u"/");
    const slice<char16_t> d = dir.chars();
    const ustring full_dir = root + ((d.length && d[0] == u'/') ? ustring(d(1u)) : dir);
    hvalue obj(JS_NewObject(ctx));
    if (JS_IsException(obj.value())) return JS_EXCEPTION;
    JS_SetPropertyStr(ctx, obj.value(), "root", to_js<ustring>(ctx, root));
    JS_SetPropertyStr(ctx, obj.value(), "dir", to_js<ustring>(ctx, full_dir));
    JS_SetPropertyStr(ctx, obj.value(), "base", to_js<ustring>(ctx, name + ext));
    JS_SetPropertyStr(ctx, obj.value(), "ext", to_js<ustring>(ctx, ext));
    JS_SetPropertyStr(ctx, obj.value(), "name", to_js<ustring>(ctx, name));
    return obj.detach();
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

JSValue js_relative(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    const tool::string from = argc > 0 ? from_js<tool::string>(ctx, argv[0]) : tool::string();
    const tool::string to = argc > 1 ? from_js<tool::string>(ctx, argv[1]) : tool::string();
    return to_js<tool::string>(ctx, relative(from.chars(), to.chars()));
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

int init_module(JSContext* ctx, JSModuleDef* m) {
  int n = 0;
  const JSCFunctionListEntry* list = functions(n);
  return init_listed_exports(ctx, m, list, n, true);
}

}  // namespace

const JSCFunctionListEntry* functions(int& count) {
  static const JSCFunctionListEntry list[] = {
      JS_PROP_STRING_DEF("delimeter", ":", JS_PROP_CONFIGURABLE),
      JS_PROP_STRING_DEF("sep", "/", JS_PROP_CONFIGURABLE),
      JS_CFUNC_DEF("basename", 2, js_basename),
      JS_CFUNC_DEF("dirname", 1, js_text_op<&dirname>),
      JS_CFUNC_DEF("extname", 1, js_text_op<&extname>),
      JS_CFUNC_DEF("format", 1, js_format),
      JS_CFUNC_DEF("isAbsolute", 1, js_is_absolute),
      JS_CFUNC_DEF("join", 1, js_join),
      JS_CFUNC_DEF("normalize", 1, js_text_op<&normalize_segments>),
      JS_CFUNC_DEF("parse", 1, js_parse),
      JS_CFUNC_DEF("relative", 2, js_relative),
  };
  count = int(sizeof list / sizeof *list);
  return list;
}

JSModuleDef* register_module(JSContext* ctx) {
  int n = 0;
  const JSCFunctionListEntry* list = functions(n);
  return register_gated_module(ctx, "@path", list, n, true, &init_module);
}

void register_slot(JSContext* ctx) { register_module(ctx); }

}  // namespace dvjs::path_module
