// The database interface: the plain functions through which the script
// storage reaches the object database, over opaque stores, record handles,
// iterators and handle tables.
//
// A record is written field by field through a store handle (a class body
// naming the class and its fields, and a body of packed values) and read
// back value by value through a load handle. A packed value is a tag byte
// (the type code) and its payload, every number little-endian. Strings,
// byte strings, arrays and maps of 1 to 15 items carry their length in the
// tag's high four bits (length x 16 + code); other lengths follow the bare
// code as a u32. An array or a map is followed by its elements (a map by
// key and value for each entry). Field names are not in the body: records
// with equal class bodies share one class descriptor.
//
// A record is untrusted data: every length and count is checked against
// the record's end, and a value that does not fit reports code 4 "Bad
// object record" and ends the reading. A record written now carries a
// checksum, checked when it is pinned (db_format.h).
//
// Errors: every function that reaches the database catches dbException and
// answers its failure value (0, false, null); the cause has gone to the
// store's error handler. Nothing here locks; each call into the store takes
// its lock. Store and load handles, iterators and handle tables belong to
// one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/jsengine/storage/objstore/db_error.h"
#include "engine/jsengine/storage/objstore/db_format.h"

class dbStore;
class dbFile;
class dbHashTable;
class dbTreeIterator;

// Value type codes of packed values, also the key types of indexes.
enum objstore_type : uint32_t {
  objstore_object_ref_type = 0,  // u32 handle of an object record
  objstore_array_ref_type = 1,   // u32 handle of an array record
  objstore_index_ref_type = 2,   // u32 handle of an index
  objstore_bool_type = 3,        // one byte, 0 or 1
  objstore_integer_type = 4,     // signed 32-bit
  objstore_date_type = 5,        // signed 64-bit, 100 ns ticks since 1601-01-01
  objstore_float_type = 6,       // IEEE 754 double
  objstore_string_type = 7,      // length, then the bytes
  objstore_array_type = 8,       // count, then that many values
  objstore_map_type = 9,         // count, then key and value for each entry
  objstore_long_type = 10,       // signed 64-bit
  objstore_bytes_type = 11,      // length, then the bytes
};

struct objstore_store_handle;
struct objstore_load_handle;

// --- stores ---

// Opens (creating when writable and missing) a database file, or a segment
// set when the path starts with "@". The page pool gets poolBytes / 4096
// pages (2048 when 0). Null when the file does not open.
dbStore* objstore_open_store(const char* path, size_t poolBytes, dbErrorHandler handler, bool writable);
// The same over a file object the caller opened; the store owns it.
dbStore* objstore_open_store_on(dbFile* file, size_t poolBytes, dbErrorHandler handler, bool writable);
// Commits what is pending, closes and deletes the store (also when closing
// fails); false when closing failed or when what was pending was rolled
// back over damage (objstore_is_damaged).
bool objstore_close_store(dbStore* store);
// False when the commit failed (the file keeps its last committed state).
bool objstore_commit_store(dbStore* store);
void objstore_rollback_store(dbStore* store);
// Frees the records that the committed root does not reach (nor a handle
// the application holds, below), effective with the next commit; once per
// transaction. Answers the records freed.
uint32_t objstore_collect_garbage(dbStore* store);
void objstore_set_collect_threshold(dbStore* store, int64_t bytes);
// Collections that run by themselves as the store allocates, keeping the
// garbage a fraction of the live size (dbStore::setAutoCollect); every
// collection keeps the handles `held` names: held(arg, hold, sink) calls
// hold(sink, handle) for each handle the application holds.
typedef void objstore_held_handles(void* arg, void (*hold)(void* sink, oid_t handle), void* sink);
void objstore_set_auto_collect(dbStore* store, objstore_held_handles* held, void* arg);
// With automatic collections, the last one before a close, once the
// application holds nothing: committed at once. Answers the records freed.
uint32_t objstore_collect_at_close(dbStore* store);
// Commits what is pending, moves what lies past the space in use into the
// free space before it and cuts the file to the new used size, each step a
// commit of its own; false when that failed (the file keeps its last
// commit). The file's new used size in *size, when given.
bool objstore_compact_store(dbStore* store, uint64_t* size = nullptr);
oid_t objstore_root_handle(dbStore* store);
void objstore_set_root_handle(dbStore* store, oid_t handle);
// What a handle's record holds: objstore_index_ref_type for an index,
// objstore_array_ref_type for an array record (class name empty), else
// objstore_object_ref_type.
uint32_t objstore_record_type(dbStore* store, oid_t handle);
// A handle that holds no record yet; 0 on failure.
oid_t objstore_new_handle(dbStore* store);
void objstore_free_object(dbStore* store, oid_t handle);

// --- writing a record ---

// Null when the store is not opened.
objstore_store_handle* objstore_store_begin(dbStore* store, oid_t handle, const char* className);
// A field: its name joins the class body, its value the record.
void objstore_store_field(objstore_store_handle* h, const char* fieldName, uint32_t type, const void* value,
                          uint32_t length);
// One value of an array or a map (no name).
void objstore_store_element(objstore_store_handle* h, uint32_t type, const void* value, uint32_t length);
void objstore_store_map_entry(objstore_store_handle* h, uint32_t keyType, const void* key, uint32_t keyLength,
                              uint32_t valueType, const void* value, uint32_t valueLength);
// The bytes of the record's body packed so far.
uint32_t objstore_store_size(objstore_store_handle* h);
// Writes the record and frees the handle; false when it was not written.
bool objstore_store_end(objstore_store_handle* h);
// Frees the handle without writing anything.
void objstore_store_cancel(objstore_store_handle* h);

// --- reading a record ---

// Pins a record; null when it cannot be read.
objstore_load_handle* objstore_load_begin(dbStore* store, oid_t handle);
// Null when the record's class descriptor is unknown.
const char* objstore_load_class_name(objstore_load_handle* h);
// Decodes the next value as the next field's; answers the field's name. At
// the end of the record, or when the record is bad, the handle is freed and
// the answer is null.
const char* objstore_load_next_field(objstore_load_handle* h);
// Decodes the next value of an array or a map; false when there is none or
// the record is bad.
bool objstore_load_next_element(objstore_load_handle* h);
// The value decoded last: its type, a pointer to its payload (into the
// record for strings and byte strings) and its length (bytes for strings
// and byte strings, items for arrays and maps); answers the length.
uint32_t objstore_load_value(objstore_load_handle* h, uint32_t* type, const void** value, uint32_t* length);
void objstore_load_end(objstore_load_handle* h);
// The bytes of the record's body not yet decoded (all of it right after
// objstore_load_begin).
uint32_t objstore_load_size(objstore_load_handle* h);

// Hands an error the caller found in a record's content (code 4 and a
// fixed text, as the store's own) to the store's error handler; code 4 is
// damage (below).
void objstore_report_error(dbStore* store, int code, const char* message);
// Whether the store met damage (a bad record, handle, descriptor or tree,
// or a record whose checksum fails) since it opened. A damaged store
// refuses to commit ("Damaged records found: commit refused", code 4) and
// its close keeps the last commit, unless repair is set: the application
// has put what it keeps in order and may write it.
bool objstore_is_damaged(dbStore* store);
void objstore_set_repair(dbStore* store, bool repair);

// --- indexes ---

oid_t objstore_index_create(dbStore* store, uint32_t keyType, bool unique);
uint32_t objstore_index_key_type(dbStore* store, oid_t index);
bool objstore_index_is_unique(dbStore* store, oid_t index);
bool objstore_index_insert(dbStore* store, oid_t index, const void* key, uint32_t keyType, uint32_t keySize,
                           oid_t object, bool replace);
bool objstore_index_remove(dbStore* store, oid_t index, const void* key, uint32_t keyType, uint32_t keySize,
                           oid_t object);
void objstore_index_clear(dbStore* store, oid_t index);
void objstore_index_drop(dbStore* store, oid_t index);
// The objects of the keys between the bounds (a null key: no bound), in
// index order, in a new array handed over through *selection; answers
// their count.
uint32_t objstore_index_find(dbStore* store, oid_t index, uint32_t keyType, const void* low, uint32_t lowSize,
                             bool lowInclusive, const void* high, uint32_t highSize, bool highInclusive,
                             oid_t** selection);
void objstore_index_free_found(dbStore* store, oid_t* selection, uint32_t count);
dbTreeIterator* objstore_iterator_create(dbStore* store, oid_t index, uint32_t keyType, const void* low,
                                         uint32_t lowSize, bool lowInclusive, const void* high, uint32_t highSize,
                                         bool highInclusive, bool ascending);
// The next object, 0 at the end. The store must still exist.
oid_t objstore_iterator_next(dbTreeIterator* it);
// True when the iterator ended because its index changed (or the store was
// rolled back or closed) while it was in use.
bool objstore_iterator_invalidated(dbTreeIterator* it);
void objstore_iterator_free(dbTreeIterator* it);

// --- handle tables (db_hashtab.h) ---

dbHashTable* objstore_hash_create();
void objstore_hash_free(dbHashTable* table);
void objstore_hash_put(dbHashTable* table, const void* key, size_t keySize, void* value);
void* objstore_hash_get(dbHashTable* table, const void* key, size_t keySize);
void* objstore_hash_remove(dbHashTable* table, const void* key, size_t keySize);
void objstore_hash_visit(dbHashTable* table, void (*f)(const void* key, size_t keySize, void* value, void* arg),
                         void* arg);
void objstore_hash_drain(dbHashTable* table, void (*f)(const void* key, size_t keySize, void* value, void* arg),
                         void* arg);
void objstore_hash_clear(dbHashTable* table);
