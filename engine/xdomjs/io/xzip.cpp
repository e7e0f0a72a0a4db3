// "Zip" and "ZipItem".
#include "engine/xdomjs/io/xzip.h"

#include <atomic>
#include <cstring>
#include <iterator>
#include <thread>

#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_trust.h"
#include "engine/html/view/html_script_wait.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_url.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/document/xnode_budget.h"
#include "engine/xdomjs/uv/sys_module.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xiterator.h"
#include "engine/xdomjs/xjs_handles.h"
#include "platform/base/pl_thread.h"

namespace dvjs {

namespace {

// Opens zip archives from memory or from a file and shows them and their entries to scripts. Both
// ways in end in open_image, which bounds the inflated size by the document's memory budget, has
// inflate load the archive and charges the result. For an untrusted document in a window, inflate
// works on a second thread while this one keeps running the message loop; otherwise it loads in
// place. Script objects hold counted references that their finalizers release, and an opened
// archive can be mounted under a URL for a document or a whole window.
JSClassID zip_class_id;
JSClassID zip_item_class_id;

using item = tool::cabinet::item;

void zip_finalizer(JSRuntime*, JSValue v) {
  if (xzip* z = static_cast<xzip*>(JS_GetOpaque(v, zip_class_id))) z->release();
}

void zip_item_finalizer(JSRuntime*, JSValue v) {
  if (item* it = static_cast<item*>(JS_GetOpaque(v, zip_item_class_id))) it->release();
}

xzip* this_zip(JSContext* ctx, JSValueConst v) {
  // On null a TypeError is already pending, so callers only have to return JS_EXCEPTION.
  xzip* z = static_cast<xzip*>(JS_GetOpaque(v, zip_class_id));
  if (!z) JS_ThrowTypeError(ctx, "Zip was deleted");
  return z;
}

item* this_item(JSContext* ctx, JSValueConst v) {
  item* it = static_cast<item*>(JS_GetOpaque(v, zip_item_class_id));
  if (!it) JS_ThrowTypeError(ctx, "ZipItem was deleted");
  return it;
}

// Any level other than trusted counts as untrusted.
bool trusted(JSContext* ctx) { return xcontext(ctx).trust_level() == html::trust::trusted; }

// A missing or non-string argument is the empty text.
tool::string text_arg(JSContext* ctx, int argc, JSValueConst* argv, int index) {
  // Nothing is converted: the number 5 reads as empty text and not "5", so no toString of a script
  // runs here.
  if (index >= argc || !JS_IsString(argv[index])) return tool::string();
  size_t len = 0;
  const char* s = JS_ToCStringLen(ctx, &len, argv[index]);
  if (!s) return tool::string();
  // The explicit length keeps text after an embedded zero character. The copy must be made before
  // the engine's string is freed.
  tool::string r(tool::slice<char>(s, uint32_t(len)));
  JS_FreeCString(ctx, s);
  return r;
}

// The inflating waits of untrusted documents under way on this thread, one
// inside the other (a window's open inside another's wait): past the bound
// an archive inflates as a trusted one does, with nothing else running.
thread_local int nested_inflates = 0;

// Loads the archive into the cabinet as load_zip_strict does. An untrusted
// document in a window with a loop inflates on a worker while this thread
// runs its windows (its own view held as for a synchronous request); a
// close request of the window, or the window going, stops the worker and
// the load is false with `closed` set, as it is with `refused` set when the
// system refuses the worker's thread. Otherwise the load runs here.
bool inflate(html::view* v, bool untrusted, xzip* z, tool::array<uint8_t>& bytes, const tool::string& password,
             uint64_t bound, tool::string& error, bool& closed, bool& refused) {
  // Both flags are reset first because the caller reads them after any failed load, including one
  // that never reaches the worker.
  closed = false;
  refused = false;
  // An empty password means none. The pointer aims into the caller's string, which stays in place
  // until the worker has been joined.
  const char* pw = password.length() ? password.c_str() : nullptr;
  const int kind = v ? v->view_kind() : 0;
  // Without a view the kind is 0, so the archive loads on this thread, with no worker and no way
  // to stop it early.
  if (!untrusted || !(kind == 1 || kind == 2) || nested_inflates >= max_nested_inflates)
    return z->load_zip_strict(bytes, tool::string(), pw, bound, error);
  // Only the flags polled across threads are atomic. The result and the error text are plain
  // because this thread reads them after join.
  struct job {
    std::atomic<bool> done{false};
    std::atomic<bool> stop{false};
    bool ok = false;
    tool::string error;
  } work;
  // Messages handled during the wait may drop other references to the view, while the worker still
  // needs it to post its wakeup.
  const tool::handle<html::view> hold(v);
  // The worker touches only the cabinet, the bytes and the job, which this
  // frame keeps until it has joined.
  std::thread worker;
  // The worker's order matters: done is set before the wakeup is posted. The other way round, the
  // loop could wake, find the work unfinished and go back to sleep with nothing left to wake it.
  const bool started = platform::start_thread(worker, [&work, z, &bytes, pw, bound, v] {
    work.ok = z->load_zip_strict(bytes, tool::string(), pw, bound, work.error, &work.stop);
    work.done = true;
    // The loop below sleeps until a message comes.
    v->post_wakeup();
  });
  // No thread exists on this path, so there is nothing to join and the nesting count has not been
  // raised yet.
  if (!started) {
    // the open fails, the page goes on
    refused = true;
    return false;
  }
  // Counts this wait for opens started by other windows inside the loop below; once
  // max_nested_inflates is reached they load in place. It must be lowered again on the way out.
  ++nested_inflates;
  {
    // Nothing else of the waiting view's documents runs meanwhile.
    const html::script_wait_scope held(v);
    // Testing done before each turn means a worker that finishes early is never waited for. A
    // false return from the event loop is treated like a close request.
    while (!work.done) {
      bool ok = true;
      if (v->script_wait.close_asked || !v->run_event_loop(0, ok)) {
        closed = true;
        break;
      }
    }
  }
  --nested_inflates;
  // Stop is only a request, so the join below still waits until the worker returns.
  if (closed) work.stop = true;
  // The worker uses this frame's job and the caller's bytes, so returning before it ends would
  // leave it with dangling references. Destroying a std::thread that is still joinable would also
  // end the process.
  worker.join();
  error = work.error;
  // A close wins even if the worker succeeded in the meantime, so no archive is handed to a window
  // that is going away.
  return work.ok && !closed;
}

// Reads the archive image (taken over) into a new Zip object.
JSValue open_image(JSContext* ctx, tool::array<uint8_t>& bytes, const tool::string& password) {
  if (!tool::is_zip(tool::slice<uint8_t>(bytes.head(), uint32_t(bytes.size()))))
    return JS_ThrowTypeError(ctx, "not a zip");
  tool::handle<xzip> z(new xzip());
  tool::string error;
  xcontext c(ctx);
  tool::memory_account* budget = budget_of(c);
  uint64_t bound = tool::zip_max_inflated_total;
  // The smaller limit applies: with 1000 bytes of room left, the entries may inflate to 1000 bytes
  // in total, however high the general maximum is. Without a budget only that maximum counts.
  if (budget) bound = tool::min<uint64_t>(bound, budget->room());
  bool closed = false, refused = false;
  if (!inflate(c.get_view(), !trusted(ctx), z, bytes, password, bound, error, closed, refused))
    return closed    ? JS_ThrowTypeError(ctx, "zip archive not opened: its window is closing")
           : refused ? JS_ThrowTypeError(ctx, "zip archive not opened: the system refused a thread to inflate it on")
                     : JS_ThrowTypeError(ctx, "bad zip archive: %s", error.c_str());
  if (budget) {
    // Charges what the entries really hold once inflated, so entries of 300 and 700 bytes charge
    // 1000. A failed open returns earlier and charges nothing.
    for (const tool::handle<item>& it : z->items.values()) z->charged += size_t(it->data.size());
    budget->charge(z->charged);
    z->account = budget;
  }
  return wrap_resource(ctx, zip_class_id, z);
}

JSValue zip_open_file(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  // Tested before the path is even read, so a refused caller learns nothing about which files
  // exist.
  if (!trusted(ctx))
    return JS_ThrowTypeError(ctx, "Zip.openFile is not available to documents loaded from the network");
  const tool::string path = tool::to_utf8(tool::url::file_url_to_path(text_arg(ctx, argc, argv, 0).chars()));
  sys_buffer content;
  // An empty path, as from a missing argument, fails with the same message as an unreadable file.
  if (!path.length() || sys_read_whole_file(&content, path.c_str()) != 0) {
    sys_buffer_free(&content);
    return JS_ThrowTypeError(ctx, "reading file");
  }
  tool::array<uint8_t> bytes;
  // The content is copied into the array first, so the system buffer can be freed before the
  // archive is opened.
  bytes.push(content.data, uint32_t(content.size));
  sys_buffer_free(&content);
  return open_image(ctx, bytes, text_arg(ctx, argc, argv, 1));
}

// The bytes of an ArrayBuffer or of a typed array's view; empty otherwise.
tool::array<uint8_t> bytes_arg(JSContext* ctx, int argc, JSValueConst* argv) {
  tool::array<uint8_t> out;
  if (argc < 1) return out;
  uint8_t* data = nullptr;
  size_t size = 0;
  // A plain ArrayBuffer is taken whole; anything else falls through to the typed array branch
  // below.
  if (JS_TryGetArrayBuffer(ctx, argv[0], &data, &size)) {
    out.push(data, uint32_t(size));
    return out;
  }
  if (!JS_IsObject(argv[0])) return out;
  size_t offset = 0, length = 0, element = 0;
  hvalue buffer(JS_GetTypedArrayBuffer(ctx, argv[0], &offset, &length, &element));
  if (JS_IsException(buffer)) {
    // Fetching the exception clears it from the context and the handle frees it, so the caller
    // sees just an empty array.
    hvalue e(JS_GetException(ctx));
    return out;
  }
  data = JS_GetArrayBuffer(ctx, &size, buffer);
  // Only the view's own window is copied: offset 90 and length 10 in a 100-byte buffer give bytes
  // 90 to 99. A window that does not fit gives no bytes.
  if (data && offset <= size && length <= size - offset)
    out.push(data + offset, uint32_t(length));
  else if (!data)
    hvalue e(JS_GetException(ctx));
  return out;
}

JSValue zip_open_data(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  tool::array<uint8_t> bytes = bytes_arg(ctx, argc, argv);
  return open_image(ctx, bytes, text_arg(ctx, argc, argv, 1));
}

JSValue zip_ctor(JSContext* ctx, JSValueConst new_target, int, JSValueConst*) {
  JSValue o = construct_object(ctx, new_target, zip_class_id);
  if (JS_IsException(o)) return o;
  xzip* z = new xzip();
  // This reference belongs to the script object and is the one zip_finalizer releases.
  z->add_ref();
  JS_SetOpaque(o, z);
  return o;
}

JSValue zip_item_ctor(JSContext* ctx, JSValueConst new_target, int, JSValueConst*) {
  JSValue o = construct_object(ctx, new_target, zip_item_class_id);
  if (JS_IsException(o)) return o;
  item* it = new item();
  it->add_ref();
  JS_SetOpaque(o, it);
  return o;
}

JSValue zip_length(JSContext* ctx, JSValueConst self) {
  xzip* z = this_zip(ctx, self);
  return z ? JS_NewInt32(ctx, z->items.values().size()) : JS_EXCEPTION;
}

JSValue zip_item(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  xzip* z = this_zip(ctx, self);
  if (!z) return JS_EXCEPTION;
  int index = -1;
  if (argc > 0 && JS_IsString(argv[0])) {
    index = z->items.get_index(text_arg(ctx, argc, argv, 0), false);
  } else if (argc > 0 && JS_VALUE_GET_TAG(argv[0]) == JS_TAG_INT) {
    // Only a number the engine stores as an integer is taken; 1.5 ends in the TypeError below.
    index = JS_VALUE_GET_INT(argv[0]);
  } else {
    return JS_ThrowTypeError(ctx, "name or index");
  }
  // Names and numbers share this check. With three items, 0 to 2 are valid, while -1 and 3 throw a
  // RangeError.
  if (index < 0 || index >= z->items.values().size()) return JS_ThrowRangeError(ctx, "out of range");
  return wrap_resource(ctx, zip_item_class_id, z->items.values()[index]);
}

JSValue zip_mount_to(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  xzip* z = this_zip(ctx, self);
  if (!z) return JS_EXCEPTION;
  tool::string url = text_arg(ctx, argc, argv, 0);
  // The mount URL is made to end in a slash: "app" becomes "app/", and a missing argument becomes
  // "/".
  if (!url.chars().ends_with('/')) url += '/';
  // Any other second argument, or none, mounts for the calling document, which needs no trust.
  const bool global = text_arg(ctx, argc, argv, 1) == "global";
  xcontext c(ctx);
  if (global) {
    if (!trusted(ctx))
      return JS_ThrowTypeError(ctx, "mounting for the window is not available to documents loaded from the network");
    html::view* v = c.get_view();
    if (!v) return JS_ThrowTypeError(ctx, "no window to mount in");
    // The view's mount call takes only the archive, so the URL has to be stored in it first. An
    // archive has one such field, and mounting it again overwrites it.
    z->url = url;
    v->mount_cabinet(z);
    return JS_TRUE;
  }
  html::document* d = c.get_document();
  if (!d) return JS_ThrowTypeError(ctx, "no document to mount in");
  z->url = url;
  d->mount_cabinet(url, z);
  return JS_TRUE;
}

// The items in index order, then done.
class zip_iterator : public iterator {
 public:
  // The iterator's own handle keeps the archive alive when the script drops the Zip object in the
  // middle of a loop.
  explicit zip_iterator(xzip* z) : archive(z) {}
  JSValue next(JSContext* ctx) override {
    JSValue r = JS_NewObject(ctx);
    if (JS_IsException(r)) return r;
    // Position starts at -1, so the first call lands on item 0. With two items, calls one and two
    // give values and the third gives done.
    ++position;
    // The size is read anew on each call. A value result carries no "done" property, which the
    // iteration protocol reads as false.
    if (position < archive->items.values().size())
      JS_DefinePropertyValueStr(
          ctx, r, "value", wrap_resource(ctx, zip_item_class_id, archive->items.values()[position]), JS_PROP_C_W_E);
    else
      JS_DefinePropertyValueStr(ctx, r, "done", JS_TRUE, JS_PROP_C_W_E);
    return r;
  }
  int position = -1;
  tool::handle<xzip> archive;
};

JSValue zip_iterate(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
  xzip* z = this_zip(ctx, self);
  if (!z) return JS_EXCEPTION;
  tool::handle<zip_iterator> it(new zip_iterator(z));
  return iterator_to_js(ctx, it);
}

JSValue item_is_file(JSContext* ctx, JSValueConst self) {
  item* it = this_item(ctx, self);
  return it ? JS_NewBool(ctx, !it->folder) : JS_EXCEPTION;
}

JSValue item_is_dir(JSContext* ctx, JSValueConst self) {
  item* it = this_item(ctx, self);
  return it ? JS_NewBool(ctx, it->folder) : JS_EXCEPTION;
}

JSValue item_path(JSContext* ctx, JSValueConst self) {
  item* it = this_item(ctx, self);
  return it ? JS_NewStringLen(ctx, it->name.c_str(), size_t(it->name.length())) : JS_EXCEPTION;
}

JSValue item_attributes(JSContext* ctx, JSValueConst self) {
  item* it = this_item(ctx, self);
  return it ? JS_NewInt32(ctx, it->attributes) : JS_EXCEPTION;
}

JSValue item_data(JSContext* ctx, JSValueConst self) {
  item* it = this_item(ctx, self);
  // Each read makes a fresh copy, so writes by the script never reach the archive. Reading the
  // property repeatedly in a loop copies the whole entry each time.
  return it ? JS_NewArrayBufferCopy(ctx, it->data.head(), size_t(it->data.size())) : JS_EXCEPTION;
}

const JSCFunctionListEntry zip_proto[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Zip", JS_PROP_CONFIGURABLE),
    DVJS_GETTER("length", zip_length),
    JS_CFUNC_DEF("item", 1, zip_item),
    JS_CFUNC_DEF("mountTo", 2, zip_mount_to),
    JS_CFUNC_DEF("[Symbol.iterator]", 0, zip_iterate),
};

// "open" and "openData" are the same function and take bytes; only "openFile" takes a path and
// demands trust.
const JSCFunctionListEntry zip_static[] = {
    JS_CFUNC_DEF("openFile", 2, zip_open_file),
    JS_CFUNC_DEF("openData", 2, zip_open_data),
    JS_CFUNC_DEF("open", 2, zip_open_data),
};

const JSCFunctionListEntry zip_item_proto[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "ZipItem", JS_PROP_CONFIGURABLE),
    DVJS_GETTER("isFile", item_is_file),
    DVJS_GETTER("isDir", item_is_dir),
    DVJS_GETTER("path", item_path),
    DVJS_GETTER("attributes", item_attributes),
    DVJS_GETTER("data", item_data),
};

const JSClassDef zip_class = {"Zip", zip_finalizer, nullptr, nullptr, nullptr};
const JSClassDef zip_item_class = {"ZipItem", zip_item_finalizer, nullptr, nullptr, nullptr};

}  // namespace

void register_zip_classes(JSContext* ctx) {
  class_spec zip_spec{
      &zip_class_id, &zip_class, zip_proto, int(std::size(zip_proto)), zip_static, int(std::size(zip_static))};
  zip_spec.ctor = zip_ctor;
  hvalue zip(register_class(ctx, zip_spec));
  // The item class is registered against the Zip constructor, so without that object there is
  // nothing to attach it to.
  if (!JS_IsObject(zip)) return;
  class_spec item_spec{&zip_item_class_id, &zip_item_class, zip_item_proto, int(std::size(zip_item_proto))};
  item_spec.ctor = zip_item_ctor;
  // Scripts find the class under this name, while its objects still carry the tag "ZipItem".
  item_spec.publish_name = "Item";
  hvalue item_ctor(register_class(ctx, item_spec, zip));
}

}  // namespace dvjs
