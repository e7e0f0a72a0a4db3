#include "engine/jsengine/storage/objstore/objstore.h"

#include <cstdlib>
#include <cstring>

#include "engine/jsengine/storage/objstore/db_btree.h"
#include "engine/jsengine/storage/objstore/db_hashtab.h"
#include "engine/jsengine/storage/objstore/db_store.h"
#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_endian.h"

namespace {

// The database interface's store settings.
constexpr uint32_t extensionQuantum = 524288;
constexpr uint32_t initialIndexCapacity = 10240;
constexpr uint32_t defaultPoolPages = 2048;

// A byte buffer that starts in inline space and, when it must grow, moves
// to the larger of twice its capacity and the size needed.
template <uint32_t N> class growBuffer {
 public:
  growBuffer() = default;
  ~growBuffer() {
    if (data != space) std::free(data);
  }
  growBuffer(const growBuffer&) = delete;
  growBuffer& operator=(const growBuffer&) = delete;

  // False when the buffer cannot grow (a record never exceeds 4 GiB).
  bool append(const void* bytes, uint64_t n) {
    if (!reserve(n)) return false;
    if (n) std::memcpy(data + used, bytes, size_t(n));
    used += uint32_t(n);
    return true;
  }
  bool appendByte(uint8_t b) { return append(&b, 1); }
  bool appendU32(uint32_t v) {
    uint8_t b[4];
    tool::put_le32(b, v);
    return append(b, 4);
  }
  uint8_t* bytes() { return data; }
  uint32_t size() const { return used; }

 private:
  bool reserve(uint64_t n) {
    const uint64_t need = uint64_t(used) + n;
    if (need <= capacity) return true;
    if (need > UINT32_MAX - dbPageSize) return false;
    uint64_t cap = 2 * uint64_t(capacity);
    if (cap < need) cap = need;
    if (cap > UINT32_MAX) cap = need;
    uint8_t* fresh = static_cast<uint8_t*>(std::malloc(size_t(cap)));
    if (!fresh) return false;
    std::memcpy(fresh, data, used);
    if (data != space) std::free(data);
    data = fresh;
    capacity = uint32_t(cap);
    return true;
  }

  uint8_t space[N];
  uint8_t* data = space;
  uint32_t used = 0;
  uint32_t capacity = N;
};

// Runs a call into the store; a raised error (already reported) gives the
// failure value.
template <class R, class F> R guarded(R failure, F call) {
  try {
    return call();
  } catch (const dbException&) {
    return failure;
  }
}
template <class F> void guarded(F call) {
  try {
    call();
  } catch (const dbException&) {
  }
}

bool isLengthType(uint32_t t) { return t == objstore_string_type || t == objstore_bytes_type; }
bool isCountType(uint32_t t) { return t == objstore_array_type || t == objstore_map_type; }

}  // namespace

struct objstore_store_handle {
  dbStore* store;
  oid_t target;
  growBuffer<256> classBody;
  growBuffer<128> record;
  bool failed = false;  // a part did not fit in memory: nothing is written
};

struct objstore_load_handle {
  dbStore* store;
  dbLoadHandle rec;
  uint32_t type = 0;
  uint8_t value[8] = {};
  const uint8_t* valuePtr = value;
  int fieldIndex = -1;
};

// --- stores --------------------------------------------------------------------------

namespace {

dbStore* newStore(size_t poolBytes, dbErrorHandler handler, bool writable) {
  uint64_t pages = poolBytes == 0 ? defaultPoolPages : poolBytes / dbPageSize;
  if (pages == 0) pages = 1;
  if (pages > UINT32_MAX / dbPageSize) pages = UINT32_MAX / dbPageSize;
  return new dbStore(writable ? 1 : 0, handler, uint32_t(pages), extensionQuantum, initialIndexCapacity);
}

}  // namespace

dbStore* objstore_open_store(const char* path, size_t poolBytes, dbErrorHandler handler, bool writable) {
  dbStore* store = newStore(poolBytes, handler, writable);
  if (!store->open(path, dbFile::no_buffering)) {
    delete store;
    return nullptr;
  }
  return store;
}

dbStore* objstore_open_store_on(dbFile* file, size_t poolBytes, dbErrorHandler handler, bool writable) {
  dbStore* store = newStore(poolBytes, handler, writable);
  if (!store->open(file, 0)) {
    delete store;
    return nullptr;
  }
  return store;
}

bool objstore_close_store(dbStore* store) {
  bool closed = true;
  try {
    store->close();
    closed = !store->closeRolledBack();
  } catch (const dbException&) {
    closed = false;
  }
  delete store;
  return closed;
}

bool objstore_commit_store(dbStore* store) {
  try {
    if (!store->checkOpened()) return false;
    store->commit();
    return true;
  } catch (const dbException&) {
    return false;
  }
}

void objstore_rollback_store(dbStore* store) {
  guarded([&] { store->rollback(); });
}

uint32_t objstore_collect_garbage(dbStore* store) {
  return guarded<uint32_t>(0, [&] { return store->collectGarbage(); });
}

void objstore_set_collect_threshold(dbStore* store, int64_t bytes) { store->setCollectThreshold(bytes); }

void objstore_set_auto_collect(dbStore* store, objstore_held_handles* held, void* arg) {
  guarded([&] {
    store->setHeldHandles(held, arg);
    store->setAutoCollect(true);
  });
}

uint32_t objstore_collect_at_close(dbStore* store) {
  return guarded<uint32_t>(0, [&] { return store->collectAtClose(); });
}

bool objstore_compact_store(dbStore* store, uint64_t* size) {
  return guarded(false, [&] {
    if (!store->checkOpened()) return false;
    const uint64_t after = store->compact();
    if (size) *size = after;
    return true;
  });
}

oid_t objstore_root_handle(dbStore* store) { return store->getRootObject(); }

void objstore_set_root_handle(dbStore* store, oid_t handle) {
  guarded([&] { store->setRootObject(handle); });
}

uint32_t objstore_record_type(dbStore* store, oid_t handle) {
  return guarded<uint32_t>(objstore_object_ref_type, [&]() -> uint32_t {
    dbStore::criticalSection cs(*store);
    if (!store->checkOpened()) return objstore_object_ref_type;
    uint32_t classWord, size;
    store->objectHeader(handle, classWord, size);
    if (classWord == dbIndexClass) return objstore_index_ref_type;
    for (const dbClassDescriptor* d = store->firstDescriptor(); d; d = d->next) {
      if (d->oid == dbRecordClass(classWord))
        return d->name[0] == 0 ? objstore_array_ref_type : objstore_object_ref_type;
    }
    return objstore_object_ref_type;
  });
}

oid_t objstore_new_handle(dbStore* store) {
  return guarded<oid_t>(0, [&] { return store->allocateHandle(); });
}

void objstore_free_object(dbStore* store, oid_t handle) {
  guarded([&] { store->freeObject(handle); });
}

// --- writing -------------------------------------------------------------------------

objstore_store_handle* objstore_store_begin(dbStore* store, oid_t handle, const char* className) {
  if (!store->isOpened()) {
    store->reportError(dbNotOpened, "Database not opened");
    return nullptr;
  }
  objstore_store_handle* h = new objstore_store_handle;
  h->store = store;
  h->target = handle;
  if (!h->classBody.append(className, std::strlen(className) + 1)) h->failed = true;
  return h;
}

namespace {

// Packs one value into the record buffer.
void pack(objstore_store_handle* h, uint32_t type, const void* value, uint32_t length) {
  growBuffer<128>& r = h->record;
  bool done;
  switch (type) {
    case objstore_object_ref_type:
    case objstore_array_ref_type:
    case objstore_index_ref_type:
    case objstore_integer_type: done = r.appendByte(uint8_t(type)) && r.append(value, 4); break;
    case objstore_bool_type: done = r.appendByte(uint8_t(type)) && r.append(value, 1); break;
    case objstore_date_type:
    case objstore_float_type:
    case objstore_long_type: done = r.appendByte(uint8_t(type)) && r.append(value, 8); break;
    case objstore_string_type:
    case objstore_bytes_type:
    case objstore_array_type:
    case objstore_map_type:
      if (length >= 1 && length <= 15) {
        done = r.appendByte(uint8_t(length * 16 + type));
      } else {
        done = r.appendByte(uint8_t(type)) && r.appendU32(length);
      }
      if (isLengthType(type)) done = done && r.append(value, length);
      break;
    default: TOOL_ASSERT(false); return;
  }
  if (!done) h->failed = true;
}

}  // namespace

void objstore_store_field(objstore_store_handle* h, const char* fieldName, uint32_t type, const void* value,
                          uint32_t length) {
  if (!h->classBody.append(fieldName, std::strlen(fieldName) + 1)) h->failed = true;
  pack(h, type, value, length);
}

void objstore_store_element(objstore_store_handle* h, uint32_t type, const void* value, uint32_t length) {
  pack(h, type, value, length);
}

void objstore_store_map_entry(objstore_store_handle* h, uint32_t keyType, const void* key, uint32_t keyLength,
                              uint32_t valueType, const void* value, uint32_t valueLength) {
  pack(h, keyType, key, keyLength);
  pack(h, valueType, value, valueLength);
}

uint32_t objstore_store_size(objstore_store_handle* h) { return h->record.size(); }

bool objstore_store_end(objstore_store_handle* h) {
  bool written = false;
  if (h->failed) {
    h->store->reportError(dbOutOfMemory, "Out of memory");
  } else {
    try {
      if (h->store->isOpened()) {
        h->store->storeObject(h->target, h->classBody.bytes(), h->classBody.size(), h->record.bytes(),
                              h->record.size());
        written = true;
      } else {
        h->store->reportError(dbNotOpened, "Database not opened");
      }
    } catch (const dbException&) {
    }
  }
  delete h;
  return written;
}

void objstore_store_cancel(objstore_store_handle* h) { delete h; }

// --- reading -------------------------------------------------------------------------

objstore_load_handle* objstore_load_begin(dbStore* store, oid_t handle) {
  objstore_load_handle* h = new objstore_load_handle;
  h->store = store;
  try {
    if (store->loadObject(handle, h->rec)) return h;
  } catch (const dbException&) {
  }
  delete h;
  return nullptr;
}

const char* objstore_load_class_name(objstore_load_handle* h) { return h->rec.desc ? h->rec.desc->name : nullptr; }

namespace {

enum decoded { decodedEnd, decodedValue, decodedBad };

// Decodes the next value: none at the end of the record; bad (reported,
// code 4) when the value does not fit in what remains of it.
decoded decodeNext(objstore_load_handle* h) {
  const uint8_t*& c = h->rec.cursor;
  const uint8_t* end = h->rec.end;
  if (c >= end) return decodedEnd;
  auto bad = [h] {
    h->store->reportDamage("Bad object record");
    h->rec.cursor = h->rec.end;
    return decodedBad;
  };
  const uint8_t b = *c++;
  const uint32_t code = b & 15;
  h->type = b;
  h->valuePtr = h->value;
  std::memset(h->value, 0, sizeof h->value);
  auto take = [&](uint32_t n) {
    if (uint64_t(end - c) < n) return false;
    std::memcpy(h->value, c, n);
    c += n;
    return true;
  };
  switch (code) {
    case objstore_object_ref_type:
    case objstore_array_ref_type:
    case objstore_index_ref_type:
    case objstore_integer_type:
      if (!take(4)) return bad();
      break;
    case objstore_bool_type:
      if (!take(1)) return bad();
      break;
    case objstore_date_type:
    case objstore_float_type:
    case objstore_long_type:
      if (!take(8)) return bad();
      break;
    case objstore_string_type:
    case objstore_bytes_type:
    case objstore_array_type:
    case objstore_map_type: {
      uint32_t n;
      if (b == code) {
        if (!take(4)) return bad();
        n = tool::get_le32(h->value);
      } else {
        n = b >> 4;
        h->type = code;
        tool::put_le32(h->value, n);
      }
      const uint64_t left = uint64_t(end - c);
      if (isLengthType(code)) {
        if (n > left) return bad();
        h->valuePtr = c;
        c += n;
      } else if (uint64_t(n) * (code == objstore_map_type ? 2 : 1) > left) {
        // Every item takes a byte at least.
        return bad();
      }
      break;
    }
    default: break;  // no payload
  }
  return decodedValue;
}

}  // namespace

const char* objstore_load_next_field(objstore_load_handle* h) {
  const char* name = nullptr;
  if (decodeNext(h) == decodedValue) {
    h->fieldIndex += 1;
    if (h->rec.desc && h->fieldIndex < h->rec.desc->fields.size()) {
      name = h->rec.desc->fields[h->fieldIndex];
    } else {
      h->store->reportDamage("Bad object record");
    }
  }
  if (!name) delete h;
  return name;
}

bool objstore_load_next_element(objstore_load_handle* h) {
  switch (decodeNext(h)) {
    case decodedValue: return true;
    case decodedEnd: h->store->reportDamage("Bad object record"); return false;
    default: return false;
  }
}

uint32_t objstore_load_value(objstore_load_handle* h, uint32_t* type, const void** value, uint32_t* length) {
  const uint32_t t = h->type;
  const uint32_t n = isLengthType(t) || isCountType(t) ? tool::get_le32(h->value) : 0;
  if (type) *type = t;
  if (value) *value = h->valuePtr;
  if (length) *length = n;
  return n;
}

void objstore_load_end(objstore_load_handle* h) { delete h; }

uint32_t objstore_load_size(objstore_load_handle* h) { return uint32_t(h->rec.end - h->rec.cursor); }

void objstore_report_error(dbStore* store, int code, const char* message) {
  if (code == dbBadObject)
    store->reportDamage(message);
  else
    store->reportError(code, message);
}

bool objstore_is_damaged(dbStore* store) { return store->isDamaged(); }

void objstore_set_repair(dbStore* store, bool repair) { store->setRepair(repair); }

// --- indexes -------------------------------------------------------------------------

oid_t objstore_index_create(dbStore* store, uint32_t keyType, bool unique) {
  return guarded<oid_t>(0, [&] { return dbBtree::create(*store, keyType, unique); });
}

uint32_t objstore_index_key_type(dbStore* store, oid_t index) {
  return guarded<uint32_t>(0, [&] { return dbBtree::kind(*store, index); });
}

bool objstore_index_is_unique(dbStore* store, oid_t index) {
  return guarded(false, [&] { return dbBtree::isUnique(*store, index); });
}

bool objstore_index_insert(dbStore* store, oid_t index, const void* key, uint32_t keyType, uint32_t keySize,
                           oid_t object, bool replace) {
  return guarded(false, [&] { return dbBtree::insert(*store, index, key, keyType, keySize, object, replace); });
}

bool objstore_index_remove(dbStore* store, oid_t index, const void* key, uint32_t keyType, uint32_t keySize,
                           oid_t object) {
  return guarded(false, [&] { return dbBtree::remove(*store, index, key, keyType, keySize, object); });
}

void objstore_index_clear(dbStore* store, oid_t index) {
  guarded([&] { store->clearTree(index); });
}

void objstore_index_drop(dbStore* store, oid_t index) {
  guarded([&] { store->dropTree(index); });
}

uint32_t objstore_index_find(dbStore* store, oid_t index, uint32_t keyType, const void* low, uint32_t lowSize,
                             bool lowInclusive, const void* high, uint32_t highSize, bool highInclusive,
                             oid_t** selection) {
  *selection = nullptr;
  tool::array<oid_t> found;
  try {
    dbBtree::search(*store, index, keyType, {low, lowSize, lowInclusive}, {high, highSize, highInclusive}, found);
  } catch (const dbException&) {
    return 0;
  }
  if (found.size() == 0) return 0;
  oid_t* out = static_cast<oid_t*>(std::malloc(sizeof(oid_t) * size_t(found.size())));
  if (!out) {
    store->reportError(dbOutOfMemory, "Out of memory");
    return 0;
  }
  std::memcpy(out, found.head(), sizeof(oid_t) * size_t(found.size()));
  *selection = out;
  return uint32_t(found.size());
}

void objstore_index_free_found(dbStore*, oid_t* selection, uint32_t) { std::free(selection); }

dbTreeIterator* objstore_iterator_create(dbStore* store, oid_t index, uint32_t keyType, const void* low,
                                         uint32_t lowSize, bool lowInclusive, const void* high, uint32_t highSize,
                                         bool highInclusive, bool ascending) {
  return guarded<dbTreeIterator*>(nullptr, [&] {
    return dbBtree::openIterator(*store, index, keyType, {low, lowSize, lowInclusive}, {high, highSize, highInclusive},
                                 ascending);
  });
}

oid_t objstore_iterator_next(dbTreeIterator* it) {
  return guarded<oid_t>(0, [&] { return it->next(); });
}

bool objstore_iterator_invalidated(dbTreeIterator* it) { return it->invalidated(); }

void objstore_iterator_free(dbTreeIterator* it) { delete it; }

// --- handle tables -------------------------------------------------------------------

dbHashTable* objstore_hash_create() { return new dbHashTable; }
void objstore_hash_free(dbHashTable* table) { delete table; }
void objstore_hash_put(dbHashTable* table, const void* key, size_t keySize, void* value) {
  table->put(key, keySize, value);
}
void* objstore_hash_get(dbHashTable* table, const void* key, size_t keySize) { return table->get(key, keySize); }
void* objstore_hash_remove(dbHashTable* table, const void* key, size_t keySize) { return table->remove(key, keySize); }
void objstore_hash_visit(dbHashTable* table, void (*f)(const void*, size_t, void*, void*), void* arg) {
  table->visit(f, arg);
}
void objstore_hash_drain(dbHashTable* table, void (*f)(const void*, size_t, void*, void*), void* arg) {
  table->drain(f, arg);
}
void objstore_hash_clear(dbHashTable* table) { table->clear(); }
