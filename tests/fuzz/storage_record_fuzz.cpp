// Fuzz target of stored records as the script storage reads them: the
// input's first byte picks a class (an array, a plain object, a registered
// class, a record of two fields, the head of an array in pieces, a piece)
// and the rest is the record's body. A shell
// bound to the record is loaded by listing its keys, every value is read
// (references load their own records, whatever they name), and the object
// is written back. Nothing may crash or read outside the record; the
// transaction is rolled back after each input.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/jsengine/storage/js_storage.h"
#include "engine/jsengine/storage/js_storage_record.h"
#include "engine/jsengine/storage/objstore/db_store.h"
#include "tests/support/objstore_fault_file.h"

namespace {

struct fuzz_storage {
  JSRuntime* rt;
  JSContext* ctx;
  JSValue storage;
  js_storage* s;
};

fuzz_storage& storage() {
  static fuzz_storage f = [] {
    fuzz_storage n;
    n.rt = JS_NewRuntime();
    JS_SetMemoryLimit(n.rt, size_t(256) << 20);
    n.ctx = JS_NewContext(n.rt);
    auto disk = std::make_shared<objstore_test::fault_disk>();
    n.storage = js_storage_open_file(n.ctx, new objstore_test::fault_file(disk), true, 64 * 4096);
    void* opaque = nullptr;
    JS_GetClassID(n.storage, &opaque);
    n.s = static_cast<js_storage*>(opaque);
    const char* cls = "class Thing { }; Thing";
    JSValue thing = JS_Eval(n.ctx, cls, std::strlen(cls), "fuzz.js", JS_EVAL_TYPE_GLOBAL);
    JSValue reg = JS_GetPropertyStr(n.ctx, n.storage, "registerClass");
    JS_FreeValue(n.ctx, JS_Call(n.ctx, reg, n.storage, 1, &thing));
    JS_FreeValue(n.ctx, reg);
    JS_FreeValue(n.ctx, thing);
    return n;
  }();
  return f;
}

// Reads every own value, one level down.
void touch(JSContext* ctx, JSValueConst obj) {
  JSPropertyEnum* tab = nullptr;
  uint32_t n = 0;
  if (JS_GetOwnPropertyNames(ctx, &tab, &n, obj, JS_GPN_STRING_MASK) < 0) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return;
  }
  for (uint32_t i = 0; i < n; ++i) {
    JSValue v = JS_GetProperty(ctx, obj, tab[i].atom);
    if (JS_IsObject(v)) {
      JSPropertyEnum* inner = nullptr;
      uint32_t m = 0;
      if (JS_GetOwnPropertyNames(ctx, &inner, &m, v, JS_GPN_STRING_MASK) == 0) JS_FreePropertyEnum(ctx, inner, m);
    }
    JS_FreeValue(ctx, v);
  }
  JS_FreePropertyEnum(ctx, tab, n);
  JS_FreeValue(ctx, JS_GetException(ctx));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz_storage& f = storage();
  static const std::string classes[] = {std::string("\0.\0", 3),
                                        std::string("Object\0.\0", 9),
                                        std::string("Thing\0.\0", 8),
                                        std::string("Object\0.\0x\0", 11),
                                        std::string("\0version\0length\0pieces\0", 23),
                                        std::string("\0*\0", 3)};
  const int kind = data[0] % 6;
  const std::string& cls = classes[kind];
  const oid_t handle = objstore_new_handle(f.s->db);
  std::vector<uint8_t> record(data + 1, data + size);
  try {
    f.s->db->storeObject(handle, reinterpret_cast<const uint8_t*>(cls.data()), uint32_t(cls.size()), record.data(),
                         uint32_t(record.size()));
  } catch (const dbException&) {
    return 0;
  }
  JSValue shell = js_object_for_handle(f.ctx, f.s, handle,
                                       kind == 0 || kind >= 4 ? objstore_array_ref_type : objstore_object_ref_type);
  touch(f.ctx, shell);
  // Written back: every value read goes through the conversion again.
  JS_SetPropertyStr(f.ctx, shell, "written", JS_NewInt32(f.ctx, 1));
  JS_FreeValue(f.ctx, shell);
  if (js_commit_sweep(f.ctx, f.s, js_store_script) < 0) JS_FreeValue(f.ctx, JS_GetException(f.ctx));
  objstore_rollback_store(f.s->db);
  return 0;
}
