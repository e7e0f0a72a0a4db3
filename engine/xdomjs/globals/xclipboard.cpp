/*
 * Carries data between the system clipboard and script values in both directions. Every script
 * function asks access_of before it touches the clipboard, and that one answer decides whether the
 * call goes on and whether file lists take part. Reading fetches a native data set and turns its
 * items into properties of a plain object. Writing builds the complete set first and places it
 * last, so a value that fails to convert raises its error while the clipboard still has its old
 * content. The kind names appear in data_to_object, add_item and kind_name, which have to agree.
 */
#include "engine/xdomjs/globals/xclipboard.h"

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_clipboard.h"
#include "engine/html/events/html_clipboard_access.h"
#include "engine/html/markup/html_ostream.h"
#include "engine/html/resources/html_trust.h"
#include "engine/html/view/html_user_activation.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_url.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/graphics/xgraphics_image.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xjs_errors.h"

namespace dvjs::clipboard {

namespace {

namespace cb = html::clipboard;

// JS_SetPropertyUint32 takes over each new string, so nothing is freed here.
JSValue strings_array(JSContext* ctx, const tool::array<tool::ustring>& list) {
  JSValue arr = JS_NewArray(ctx);
  for (int i = 0; i < list.size(); ++i) JS_SetPropertyUint32(ctx, arr, uint32_t(i), to_js<tool::ustring>(ctx, list[i]));
  return arr;
}

// What the calling script may do with the system clipboard.
enum class access {
  refused,   // nothing: an untrusted document the person is not acting on
  no_files,  // everything but file lists: an untrusted document the person acts on
  full,      // a trusted document
};

// The clipboard holds what the person copied in any program, and file
// lists name the machine's files: a page from elsewhere reaches it only
// while the person acts on it (a key or a click it received, and the
// moment after: html_user_activation.h), and never with file lists.
access access_of(JSContext* ctx) {
  // The trust level is tested first, so activation matters only to the other documents. Activation
  // can end between two calls, so the answer is good for the current call and must not be kept.
  xcontext c(ctx);
  if (c.trust_level() == html::trust::trusted) return access::full;
  return html::has_user_activation(c.get_document()) ? access::no_files : access::refused;
}

JSValue data_to_object(JSContext* ctx, const cb::data* d, access a) {
  JSValue obj = JS_NewObjectProto(ctx, JS_NULL);
  // No data gives an empty object, which lets a script tell an empty clipboard from a refused
  // read, where it gets null.
  if (!d) return obj;
  for (int i = 0; i < d->items.size(); ++i) {
    const cb::item* it = d->items[i];
    // Skipped without a trace: the script sees the same object as if the clipboard had no files.
    if (it->format == cb::FORMAT_FILES && a != access::full) continue;
    switch (it->format) {
      case cb::FORMAT_TEXT:
        JS_SetPropertyStr(ctx, obj, "text", to_js<tool::ustring>(ctx, static_cast<const cb::text_item*>(it)->text));
        break;
      case cb::FORMAT_HTML: {
        const tool::string& h = static_cast<const cb::html_item*>(it)->html;
        JS_SetPropertyStr(ctx, obj, "html", to_js<tool::ustring>(ctx, tool::utf8_to_ustring(h.chars())));
        break;
      }
      case cb::FORMAT_LINK: {
        const auto* l = static_cast<const cb::link_item*>(it);
        JSValue link = JS_NewObjectProto(ctx, JS_NULL);
        JS_SetPropertyStr(ctx, link, "caption", to_js<tool::ustring>(ctx, l->caption));
        JS_SetPropertyStr(ctx, link, "url", to_js<tool::ustring>(ctx, l->url));
        JS_SetPropertyStr(ctx, obj, "link", link);
        break;
      }
      case cb::FORMAT_JSON: {
        const tool::array<uint8_t>& b = static_cast<const cb::json_item*>(it)->bytes;
        // JS_ParseJSON needs a zero byte just after the text, and the item's bytes are not relied
        // on to have one. The copy adds it, but the length passed leaves it out: {"a":1} makes a
        // buffer of 8 with length 7.
        tool::array<char> text;
        text.push(reinterpret_cast<const char*>(b.head()), uint32_t(b.size()));
        text.push(0);
        JSValue v = JS_ParseJSON(ctx, text.head(), size_t(b.size()), "<fromJSON>");
        if (JS_IsException(v)) {
          // text that does not parse reads as nothing
          JS_FreeValue(ctx, JS_GetException(ctx));
          // The "json" property is still set, with the value undefined, so a script can see that
          // the kind was there.
          v = JS_UNDEFINED;
        }
        JS_SetPropertyStr(ctx, obj, "json", v);
        break;
      }
      case cb::FORMAT_FILES: {
        // the data set carries "file://" URLs; scripts get paths
        tool::array<tool::ustring> paths;
        for (const tool::ustring& u : static_cast<const cb::file_item*>(it)->urls)
          paths.push(tool::url::file_url_to_path(u.chars()));
        JS_SetPropertyStr(ctx, obj, "file", strings_array(ctx, paths));
        break;
      }
      case cb::FORMAT_IMAGE:
        JS_SetPropertyStr(ctx, obj, "image", image_to_value(ctx, static_cast<const cb::image_item*>(it)->image));
        break;
      default: break;
    }
  }
  return obj;
}

// The context's own document comes first, then the one its view shows. With neither, the URL is
// empty.
tool::string document_url(xcontext& c) {
  html::document* d = c.get_document();
  if (!d && c.get_view()) d = c.get_view()->doc();
  return d ? d->get_url().src : tool::string();
}

// Adds at most one item for one property. A name that matches no branch adds nothing and raises
// nothing.
void add_item(cb::data& set, xcontext& c, tool::slice<char> name, JSValueConst v) {
  JSContext* ctx = c.context;
  if (name == tool::make_slice("text")) {
    set.add(new cb::text_item(from_js<tool::ustring>(ctx, v)));
  } else if (name == tool::make_slice("html")) {
    // An object goes through the element conversion, which throws for anything but an element.
    // Every other value is converted to text and taken as markup.
    if (JS_IsObject(v)) {
      html::element* e = from_js<element_ref>(ctx, v);
      html::ostream_8 os;
      e->emit(os, nullptr);
      set.add(new cb::html_item(tool::string(reinterpret_cast<const char*>(os.bytes.head()), uint32_t(os.bytes.size())),
                                document_url(c)));
    } else {
      set.add(new cb::html_item(from_js<tool::string>(ctx, v), document_url(c)));
    }
  } else if (name == tool::make_slice("link")) {
    if (JS_IsObject(v)) {
      hvalue cap(JS_GetPropertyStr(ctx, v, "caption"));
      hvalue url(JS_GetPropertyStr(ctx, v, "url"));
      set.add(new cb::link_item(from_js<tool::ustring>(ctx, cap.value()), from_js<tool::ustring>(ctx, url.value())));
    } else if (JS_IsString(v)) {
      // A lone string is the URL and the caption stays empty. Values that are neither object nor
      // string add no link.
      set.add(new cb::link_item(tool::ustring(), from_js<tool::ustring>(ctx, v)));
    }
  } else if (name == tool::make_slice("image")) {
    // A value that holds no image is passed over in silence, unlike an "html" object that is no
    // element.
    if (gool::image* img = image_from_value(v)) set.add(new cb::image_item(img, tool::array<uint8_t>()));
  } else if (name == tool::make_slice("file")) {
    tool::array<tool::ustring> paths;
    // JS_IsArray can also answer a negative number for a failure, hence the comparison with zero.
    // A lone string counts as a list of one path.
    if (JS_IsArray(ctx, v) > 0) {
      hvalue len(JS_GetPropertyStr(ctx, v, "length"));
      const int n = from_js<int>(ctx, len.value());
      for (int i = 0; i < n; ++i) {
        hvalue p(JS_GetPropertyUint32(ctx, v, uint32_t(i)));
        paths.push(from_js<tool::ustring>(ctx, p.value()));
      }
    } else if (JS_IsString(v)) {
      paths.push(from_js<tool::ustring>(ctx, v));
    }
    // An empty list adds no item, so { file: [] } alone leaves the set empty, and writing it
    // empties the clipboard.
    if (paths.size()) {
      auto* f = new cb::file_item();
      f->urls = paths;
      set.add(f);
    }
  } else if (name == tool::make_slice("json")) {
    hvalue text(JS_JSONStringify(ctx, v, JS_UNDEFINED, JS_UNDEFINED));
    // A cyclic object or a throwing toJSON ends here. The error carries the pending script
    // exception out and abandons the whole set, including the kinds already added.
    if (JS_IsException(text.value())) throw om::js_error(hvalue(JS_EXCEPTION));
    const tool::string t = from_js<tool::string>(ctx, text.value());
    tool::array<uint8_t> bytes;
    // The length leaves out the terminator, so the item holds just the JSON text; data_to_object
    // adds a zero again when it reads.
    bytes.push(reinterpret_cast<const uint8_t*>(t.c_str()), uint32_t(t.length()));
    set.add(new cb::json_item(bytes));
  }
}

// The kind names scripts use, by item format.
const char* kind_name(uint32_t format) {
  switch (format) {
    case cb::FORMAT_TEXT: return "text";
    case cb::FORMAT_HTML: return "html";
    case cb::FORMAT_LINK: return "link";
    case cb::FORMAT_JSON: return "json";
    case cb::FORMAT_FILES: return "file";
    case cb::FORMAT_IMAGE: return "image";
    // An unknown format answers an empty name, which js_has cannot match because it turns away an
    // empty kind beforehand.
    default: return "";
  }
}

// Places the set; an empty set empties the clipboard.
bool place(const cb::data& set) {
  // write() without an argument, with a value that is no object, or with an object naming no known
  // kind all arrive here, and each clears the clipboard.
  if (set.empty()) {
    cb::empty();
    return true;
  }
  return cb::put_data(&set);
}

JSValue js_read(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  // Worked out once and handed on, so the refusal and the filtering of files rest on the same
  // answer.
  const access a = access_of(ctx);
  if (a == access::refused) return JS_NULL;
  tool::handle<cb::data> d = cb::get_data(-1);
  return data_to_object(ctx, d, a);
}

JSValue js_read_text(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  if (access_of(ctx) == access::refused) return JS_UNDEFINED;
  // Formats are bits of one mask, so this finds out whether there is text before asking for it.
  if (!(cb::available_formats() & cb::FORMAT_TEXT)) return JS_UNDEFINED;
  tool::ustring text;
  // Can still fail after the test above, since another program may change the clipboard between
  // the two calls.
  if (!cb::get_text(text)) return JS_UNDEFINED;
  return to_js<tool::ustring>(ctx, text);
}

JSValue js_write(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    const access a = access_of(ctx);
    // Comes before the argument is looked at, so a refused call runs none of the object's getters.
    if (a == access::refused) return JS_FALSE;
    xcontext c(ctx);
    // Reading the properties may run script getters and may throw. The file test has to wait for
    // the finished set, and it refuses the write as a whole: { text, file } from a page without
    // full access places neither.
    tool::handle<cb::data> set = data_from_object(c, argc > 0 ? argv[0] : JS_UNDEFINED);
    // a page that may not name files leaves the clipboard as it was
    if (a != access::full && set->get(cb::FORMAT_FILES)) return JS_FALSE;
    return JS_NewBool(ctx, place(*set));
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

JSValue js_write_text(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    if (access_of(ctx) == access::refused) return JS_FALSE;
    tool::handle<cb::data> set = new cb::data();
    // Does not go through place: a missing or empty argument puts an empty text item on the
    // clipboard instead of emptying it.
    set->add(new cb::text_item(argc > 0 ? from_js<tool::ustring>(ctx, argv[0]) : tool::ustring()));
    return JS_NewBool(ctx, cb::put_data(set));
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

JSValue js_has(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    const tool::string kind = argc > 0 ? from_js<tool::string>(ctx, argv[0]) : tool::string();
    // An empty kind must stop here, because kind_name answers an empty name for unknown formats
    // and the two would compare equal.
    if (!kind.length()) return JS_FALSE;
    const access a = access_of(ctx);
    if (a == access::refused) return JS_FALSE;
    tool::handle<cb::data> d = cb::get_data(-1);
    if (!d) return JS_FALSE;
    for (int i = 0; i < d->items.size(); ++i) {
      // Keeps has in step with read, which leaves the same items out.
      if (d->items[i]->format == cb::FORMAT_FILES && a != access::full) continue;
      if (kind == tool::string(kind_name(d->items[i]->format))) return JS_TRUE;
    }
    return JS_FALSE;
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

}  // namespace

tool::handle<cb::data> data_from_object(xcontext& c, JSValueConst v) {
  JSContext* ctx = c.context;
  tool::handle<cb::data> set = new cb::data();
  if (!JS_IsObject(v)) return set;
  JSPropertyEnum* keys = nullptr;
  uint32_t count = 0;
  if (JS_GetOwnPropertyNames(ctx, &keys, &count, v, JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK | JS_GPN_ENUM_ONLY) < 0)
    throw om::js_error(hvalue(JS_EXCEPTION));
  // Owns the key list that JS_GetOwnPropertyNames handed over. The loop below can leave by an
  // exception from a getter or from add_item, and the destructor frees the atoms and the array on
  // that path too.
  struct key_list {
    JSContext* ctx;
    JSPropertyEnum* keys;
    uint32_t count;
    ~key_list() {
      for (uint32_t i = 0; i < count; ++i) JS_FreeAtom(ctx, keys[i].atom);
      js_free(ctx, keys);
    }
  } held{ctx, keys, count};
  for (uint32_t i = 0; i < count; ++i) {
    const char* n = JS_AtomToCString(ctx, keys[i].atom);
    if (!n) continue;
    // Copies the name, because the C string is released on the next line.
    const tool::string name(n);
    JS_FreeCString(ctx, n);
    hvalue value(JS_GetProperty(ctx, v, keys[i].atom));
    if (JS_IsException(value.value())) throw om::js_error(hvalue(JS_EXCEPTION));
    add_item(*set, c, name.chars(), value.value());
  }
  return set;
}

const JSCFunctionListEntry* functions(int& count) {
  // Static because the caller goes on using the pointer after this function returns.
  static const JSCFunctionListEntry list[] = {
      JS_CFUNC_DEF("read", 0, js_read),   JS_CFUNC_DEF("readText", 0, js_read_text),
      JS_CFUNC_DEF("write", 1, js_write), JS_CFUNC_DEF("writeText", 1, js_write_text),
      JS_CFUNC_DEF("has", 1, js_has),
  };
  count = int(sizeof list / sizeof *list);
  return list;
}

void register_object(JSContext* ctx) {
  JSValue obj = JS_NewObject(ctx);
  if (JS_IsException(obj)) return;
  int n = 0;
  const JSCFunctionListEntry* list = functions(n);
  JS_SetPropertyFunctionList(ctx, obj, list, n);
  hvalue global(JS_GetGlobalObject(ctx));
  // Takes over `obj`, so it is not freed here. With only the configurable flag the property is
  // neither writable nor enumerable: scripts can delete or redefine it, but plain assignment does
  // not replace it.
  JS_DefinePropertyValueStr(ctx, global.value(), "Clipboard", obj, JS_PROP_CONFIGURABLE);
}

}  // namespace dvjs::clipboard
