/*
 * Keeps an object store and a plain in-memory model of it in step, then judges whether a disk
 * image still holds a modelled state. The put, insert and remove helpers change the store first
 * and the model second, so an exception leaves the model at the last change that succeeded.
 * build_mostly_free drives them to make a file with many holes, a fault sets failure thresholds on
 * the disk, and expect_opens_at reopens an image and runs differences against the candidate models
 * until one matches.
 */
#include "tests/support/objstore_world.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/jsengine/storage/objstore/objstore.h"
#include "tests/support/objstore_fsck.h"
#include "tests/support/objstore_helpers.h"

namespace objstore_test {

std::string differences(dbStore& s, const world& w) {
  if (s.getRootObject() != w.root) return "root " + std::to_string(s.getRootObject());
  try {
    for (const auto& [h, body] : w.records) {
      if (load_body(s, h) != body) return "record " + std::to_string(h);
    }
  } catch (const dbException& e) {
    return e.getMsg();
  }
  if (w.index) {
    oid_t* found = nullptr;
    const uint32_t n =
        objstore_index_find(&s, w.index, objstore_integer_type, nullptr, 0, true, nullptr, 0, true, &found);
    // The handles are copied out before the found array is freed. want follows the map's ascending
    // keys, so the store must return its objects in that same order; when the message shows equal
    // counts, the objects or their order differ.
    std::vector<oid_t> got(found, found + n), want;
    objstore_index_free_found(&s, found, n);
    for (const auto& [key, object] : w.entries) want.push_back(object);
    if (got != want) return "index holds " + std::to_string(got.size()) + " of " + std::to_string(want.size());
  }
  return "";
}

oid_t put_record(dbStore& s, world& w, oid_t h, const std::string& text, oid_t ref) {
  if (!h) h = s.allocateHandle();
  record_builder r("item");
  r.text("t", text);
  if (ref) r.ref("r", ref);
  r.store(s, h);
  w.records[h] = r.body();
  return h;
}

void insert_entry(dbStore& s, world& w, int32_t key, oid_t object) {
  if (!objstore_index_insert(&s, w.index, &key, objstore_integer_type, 4, object, true)) {
    throw dbException(dbFileError, "insert failed");
  }
  w.entries[key] = object;
}

void remove_entry(dbStore& s, world& w, int32_t key) {
  if (!objstore_index_remove(&s, w.index, &key, objstore_integer_type, 4, 0)) {
    throw dbException(dbFileError, "remove failed");
  }
  w.entries.erase(key);
}

void build_mostly_free(dbStore& s, world& w, int scale) {
  w.index = objstore_index_create(&s, objstore_integer_type, true);
  std::vector<oid_t> handles;
  for (int i = 0; i < 200 * scale; ++i) {
    // Sizes run from 10 to 2410 bytes, except 20000 where i % 50 is 7. Such an i leaves 2 when
    // divided by 5, so all the large records are among those freed below.
    const size_t size = i % 50 == 7 ? 20000 : size_t(i % 17) * 150 + 10;
    handles.push_back(put_record(s, w, 0, std::string(size, char('a' + i % 26))));
    insert_entry(s, w, i, handles.back());
  }
  // These handles get no record and stay out of the model. They are committed before they are
  // freed, so the frees act on a committed state.
  std::vector<oid_t> bare;
  while (s.getUsedHandles() <= 5300) bare.push_back(s.allocateHandle());
  s.commit();
  for (oid_t h : bare) s.freeObject(h);
  for (int i = 0; i < 200 * scale; ++i) {
    // One record in five survives, 40 of 200 at scale 1. handles[0] is among them, which the
    // root's "first" reference relies on.
    if (i % 5 == 0) continue;
    s.freeObject(handles[size_t(i)]);
    w.records.erase(handles[size_t(i)]);
    remove_entry(s, w, i);
  }
  record_builder root("root");
  root.ref("index", w.index).ref("first", handles[0]);
  w.root = s.allocateHandle();
  root.store(s, w.root);
  w.records[w.root] = root.body();
  s.setRootObject(w.root);
  s.commit();
}

mostly_free_image::mostly_free_image(int scale) {
  auto d = std::make_shared<fault_disk>();
  std::unique_ptr<dbStore> s = make_store(true, 64, 100);
  if (!s->open(new fault_file(d), 0)) ADD_FAILURE() << error_text();
  build_mostly_free(*s, w, scale);
  // Read while the store still exists; d keeps the disk reachable after the reset.
  used = s->usedBytes();
  s.reset();
  start = d->durable;
}

void fault::arm(fault_disk& d) const {
  // Thresholds are absolute counts, so n is added to what the disk has already done: n = 3 after
  // 10 writes sets 13. For full, n = 0 sets the capacity to the current length.
  switch (mode) {
    case writeOnce: d.fail_write_once = d.writes + n; break;
    case writesFrom: d.fail_write_at = d.writes + n; break;
    case shortWrite:
      d.short_write_at = d.writes + n;
      d.short_write_bytes = 100;
      break;
    case flushOnce: d.fail_flush_once = d.flushes + n; break;
    case flushesFrom: d.fail_flush_at = d.flushes + n; break;
    case full: d.capacity = d.current.length() + n * dbPageSize; break;
  }
}

std::string fault::text() const {
  // Indexed by mode, so the strings must keep the order of the enumerators.
  static const char* names[] = {"write", "writes from", "short write", "flush", "flushes from", "full past pages"};
  return std::string(names[mode]) + " " + std::to_string(n);
}

// Counting starts at 0, the first operation after arming. every(4, 2, 3) gives 4 * 3 + 2 * 2 + 3 =
// 19 faults.
std::vector<fault> fault::every(uint64_t writes, uint64_t flushes, uint64_t fullSizes) {
  std::vector<fault> all;
  for (uint64_t n = 0; n < writes; ++n) {
    for (mode_t m : {writeOnce, writesFrom, shortWrite}) all.push_back({m, n});
  }
  for (uint64_t n = 0; n < flushes; ++n) {
    for (mode_t m : {flushOnce, flushesFrom}) all.push_back({m, n});
  }
  for (uint64_t n = 0; n < fullSizes; ++n) all.push_back({full, n});
  return all;
}

int expect_opens_at(const image& img, const std::vector<const world*>& allowed) {
  const auto problems = fsck(img);
  EXPECT_TRUE(problems.empty()) << describe(problems);
  int at = -1;
  for (bool writable : {false, true}) {
    errors().clear();
    // Each pass gets its own disk built from img, so the writing open starts from the same bytes
    // as the reading one.
    auto d = std::make_shared<fault_disk>(img);
    dbStore s(writable, record_error, 64, 524288, 100);
    if (!s.open(new fault_file(d), 0)) {
      ADD_FAILURE() << "does not open: " << error_text();
      return -1;
    }
    std::string why;
    int found = -1;
    // The first match ends the search, so of two equal states the lower index is answered.
    for (size_t i = 0; i < allowed.size() && found < 0; ++i) {
      const std::string diff = differences(s, *allowed[i]);
      if (diff.empty()) found = int(i);
      why += (why.empty() ? "" : "; ") + diff;
    }
    EXPECT_GE(found, 0) << (writable ? "writing" : "reading") << " open: " << why;
    if (at >= 0) {
      EXPECT_EQ(found, at) << "a reading and a writing open differ";
    }
    at = found;
    s.close();
    EXPECT_TRUE(errors().empty()) << error_text();
    // Checked after the close, so that writes made while closing count too.
    if (!writable) {
      EXPECT_TRUE(d->log.empty()) << "a reading open wrote";
    }
  }
  return at;
}

}  // namespace objstore_test
