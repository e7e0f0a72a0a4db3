// Crash safety of dbStore: a workload of transactions runs once over a
// fault-injecting memory file with a pool of 8 pages (so changed pages are
// evicted in the middle of transactions) and the write fence on. Then, for
// every write and every flush it made, the images a crash at that moment
// could leave (nothing of the unflushed writes, all of them, and random
// subsets with torn sectors) are opened again: each must open, recovering
// when dirty, and show exactly the state after the last commit that had
// returned, or after the commit in progress - never a mix - and pass fsck.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/jsengine/storage/objstore/db_store.h"
#include "tests/support/objstore_fault_file.h"
#include "tests/support/objstore_fsck.h"
#include "tests/support/objstore_helpers.h"

namespace {

using namespace objstore_test;

// What the store should hold for each handle from 4099 on.
struct slot {
  enum kind_t { record, empty, free_handle, descriptor } kind;
  std::vector<uint8_t> body;
  std::string className;
  std::vector<oid_t> refs;
  bool operator==(const slot&) const = default;
};

struct state {
  oid_t root = 0;
  uint32_t used = dbFirstUserHandle;
  std::map<oid_t, slot> slots;
};

// The workload and its model: every operation is applied to the store and
// to the working state; a commit snapshots it with the position in the
// disk's event log at which the commit returned.
class workload {
 public:
  explicit workload(std::shared_ptr<fault_disk> d) : disk(std::move(d)), store(make_store(true, 8, 100)) {
    if (!store->open(new fault_file(disk), 0)) ADD_FAILURE() << error_text();
    snapshot();
  }

  oid_t create(const std::string& name, const std::vector<oid_t>& refs, size_t pad) {
    const oid_t h = store->allocateHandle();
    write(h, name, refs, pad);
    return h;
  }
  void write(oid_t h, const std::string& name, const std::vector<oid_t>& refs, size_t pad) {
    record_builder r(name.substr(0, 1) == "B" ? "big" : "node");
    r.text("name", name + std::string(pad, char('a' + pad % 26)));
    for (size_t i = 0; i < refs.size(); ++i) r.ref("r" + std::to_string(i), refs[i]);
    r.store(*store, h);
    learnDescriptors();
    working.slots[h] = {slot::record, r.body(), name.substr(0, 1) == "B" ? "big" : "node", refs};
    touch(h);
  }
  oid_t bare() {
    const oid_t h = store->allocateHandle();
    working.slots[h] = {slot::empty, {}, {}, {}};
    touch(h);
    return h;
  }
  void release(oid_t h) {
    store->freeObject(h);
    working.slots[h] = {slot::free_handle, {}, {}, {}};
    touch(h);
  }
  void setRoot(oid_t h) {
    store->setRootObject(h);
    working.root = h;
    modified = true;
  }
  void collect() {
    store->collectGarbage();
    // Reached: from both roots, over the committed and the working graph.
    const state& committed = snapshots.back().first;
    std::set<oid_t> reached;
    std::vector<oid_t> todo;
    auto mark = [&](oid_t h) {
      if (h && reached.insert(h).second) todo.push_back(h);
    };
    mark(committed.root);
    if (modified) mark(working.root);
    while (!todo.empty()) {
      const oid_t h = todo.back();
      todo.pop_back();
      for (const state* s : {&committed, static_cast<const state*>(&working)}) {
        auto it = s->slots.find(h);
        if (it != s->slots.end() && it->second.kind == slot::record) {
          for (oid_t r : it->second.refs) mark(r);
        }
      }
    }
    for (const auto& [h, sl] : committed.slots) {
      if (sl.kind == slot::record && !reached.count(h) && !touched.count(h)) release_model(h);
    }
  }
  void commit() {
    store->commit();
    snapshot();
  }
  void rollback() {
    store->rollback();
    working = snapshots.back().first;
    touched.clear();
    modified = false;
  }
  void close() { store->close(); }
  // A clean close and a new store on the same file: the next transaction
  // starts from a clean header.
  void reopen() {
    store->close();
    store = make_store(true, 8, 100);
    if (!store->open(new fault_file(disk), 0)) ADD_FAILURE() << error_text();
  }
  std::vector<oid_t> records() const {
    std::vector<oid_t> out;
    for (const auto& [h, sl] : working.slots) {
      if (sl.kind == slot::record) out.push_back(h);
    }
    return out;
  }

  std::shared_ptr<fault_disk> disk;
  std::unique_ptr<dbStore> store;
  state working;
  std::vector<std::pair<state, size_t>> snapshots;  // state, log size when the commit returned

 private:
  void touch(oid_t h) {
    touched.insert(h);
    modified = true;
  }
  void release_model(oid_t h) { working.slots[h] = {slot::free_handle, {}, {}, {}}; }
  void learnDescriptors() {
    for (dbClassDescriptor* d = store->firstDescriptor(); d; d = d->next) {
      working.slots[d->oid] = {slot::descriptor, {}, d->name, {}};
    }
  }
  void snapshot() {
    working.used = store->getUsedHandles();
    snapshots.push_back({working, disk->log.size()});
    touched.clear();
    modified = false;
  }
  std::set<oid_t> touched;
  bool modified = false;
};

// The differences between an opened store and a state; empty when equal.
std::string differences(dbStore& s, const state& want) {
  if (s.getRootObject() != want.root) return "root " + std::to_string(s.getRootObject());
  if (s.getUsedHandles() != want.used) return "handlesUsed " + std::to_string(s.getUsedHandles());
  for (oid_t h = dbFirstUserHandle; h < want.used; ++h) {
    auto it = want.slots.find(h);
    if (it == want.slots.end()) return "untracked handle " + std::to_string(h);
    const slot& sl = it->second;
    const offs_t e = s.getPos(h);
    const std::string at = " at handle " + std::to_string(h);
    switch (sl.kind) {
      case slot::empty:
        if (e != 0) return "an empty handle holds " + std::to_string(e) + at;
        break;
      case slot::free_handle:
        if (!(e & dbFreeHandleFlag)) return "a free handle holds " + std::to_string(e) + at;
        break;
      case slot::descriptor: {
        uint32_t cw, size;
        if (e == 0 || (e & dbFreeHandleFlag)) return "descriptor missing" + at;
        s.objectHeader(h, cw, size);
        if (cw != dbDescriptorClass) return "no descriptor" + at;
        break;
      }
      case slot::record: {
        if (e == 0 || (e & (dbFreeHandleFlag | dbPageObjectFlag))) return "record missing" + at;
        std::string name;
        if (load_body(s, h, &name) != sl.body || name != sl.className) return "record differs" + at;
        break;
      }
    }
  }
  return "";
}

// Closes the workload's store, then opens every image a crash could have
// left at each write and flush of the workload: each must recover the last
// commit that had returned or the one in progress, pass fsck, and go on
// working.
void expectEveryCrashPointRecovers(workload& w, std::mt19937& rng) {
  w.close();
  const std::shared_ptr<fault_disk>& disk = w.disk;
  ASSERT_TRUE(disk->violations.empty()) << disk->violations[0];
  ASSERT_TRUE(errors().empty()) << error_text();
  ASSERT_TRUE(fsck(disk->durable, {.copies_equal = true}).empty()) << describe(fsck(disk->durable));

  const std::vector<event>& log = disk->log;
  crash_replayer replay(log);
  size_t checked = 0;
  for (size_t i = 0; i <= log.size(); ++i) {
    const crash_point& cp = replay.at(i);
    // The commits that had returned before this event.
    size_t j = 0;
    while (j + 1 < w.snapshots.size() && w.snapshots[j + 1].second <= i) ++j;
    const bool creating = i < w.snapshots[0].second;
    for (int mode = 0; mode < (cp.pending.empty() ? 1 : 3); ++mode) {
      SCOPED_TRACE("crash before event " + std::to_string(i) + " of " + std::to_string(log.size()) + ", mode " +
                   std::to_string(mode));
      const image left = crash_replayer::crash_image(cp, mode, rng);
      auto again = std::make_shared<fault_disk>(left);
      errors().clear();
      dbStore s(1, record_error, 64, 524288, 100);
      ASSERT_TRUE(s.open(new fault_file(again), 0)) << error_text();
      const std::string now = differences(s, w.snapshots[creating ? 0 : j].first);
      if (!now.empty() && !creating && j + 1 < w.snapshots.size()) {
        const std::string next = differences(s, w.snapshots[j + 1].first);
        ASSERT_TRUE(next.empty()) << "neither commit " << j << " (" << now << ") nor " << j + 1 << " (" << next << ")";
      } else {
        ASSERT_TRUE(now.empty()) << "not commit " << j << ": " << now;
      }
      // The recovered store goes on working: now and then a transaction.
      if (i % 16 == 0 || mode == 2) {
        const oid_t h = s.allocateHandle();
        record_builder("after").integer("i", int(i)).store(s, h);
        s.setRootObject(h);
        s.commit();
      }
      s.close();
      ASSERT_TRUE(again->violations.empty()) << again->violations[0];
      const auto problems = fsck(again->durable, {.copies_equal = true});
      ASSERT_TRUE(problems.empty()) << describe(problems);
      ASSERT_TRUE(errors().empty()) << error_text();
      ++checked;
    }
  }
  EXPECT_GT(checked, log.size());
}

TEST(DbStoreCrash, EveryCrashPointRecoversACommittedState) {
  errors().clear();
  auto disk = std::make_shared<fault_disk>();
  workload w(disk);
  std::mt19937 rng(42);
  auto pick = [&](const std::vector<oid_t>& v) { return v[rng() % v.size()]; };

  // 1. A graph of objects of many sizes, one across page boundaries.
  std::vector<oid_t> nodes;
  for (int i = 0; i < 24; ++i) {
    std::vector<oid_t> refs;
    if (!nodes.empty()) refs = {pick(nodes), pick(nodes)};
    nodes.push_back(w.create("n" + std::to_string(i), refs, i == 5 ? 5000 : rng() % 400));
  }
  w.setRoot(nodes[0]);
  w.write(nodes[0], "root", {nodes[1], nodes[2], nodes[3]}, 10);
  w.commit();
  // 2. On a file closed cleanly: rewrites (some in place), frees and new
  //    objects in freed handles.
  w.reopen();
  for (int i = 0; i < 8; ++i) w.write(nodes[1 + rng() % 23], "re" + std::to_string(i), {nodes[0]}, rng() % 700);
  w.write(nodes[4], "n4", {}, 3);
  w.write(nodes[4], "n4", {}, 6);  // same rounded size: in place
  for (int i : {7, 9, 11}) w.release(nodes[i]);
  for (int i = 0; i < 4; ++i) nodes.push_back(w.create("new" + std::to_string(i), {nodes[2]}, 50));
  w.commit();
  // 3. Only the root changes, on a file closed cleanly.
  w.reopen();
  w.setRoot(nodes[2]);
  w.commit();
  // 4. A collection at the start of a transaction, then new links.
  w.collect();
  const oid_t extra = w.create("extra", {}, 20);
  w.write(nodes[2], "root2", {extra, nodes[3]}, 30);
  w.commit();
  // 5. On a clean file again, the index grows past its 5120 entries.
  w.reopen();
  std::vector<oid_t> bare;
  while (w.store->getUsedHandles() <= 5130) bare.push_back(w.bare());
  for (int i = 0; i < 6; ++i) w.write(bare[rng() % bare.size()], "late", {extra}, 40);
  w.release(bare[3]);
  w.commit();
  // 6. Past the first MiB.
  const oid_t big = w.create("Big", {}, 600000);
  w.write(extra, "extra", {big}, 25);
  w.commit();
  // 7. A rolled-back transaction, then another one.
  w.write(nodes[3], "gone", {}, 100);
  w.release(extra);
  w.create("gone2", {}, 10);
  w.rollback();
  const oid_t orphan = w.create("orphan", {}, 15);
  w.commit();
  // 8. A collection in the middle of a transaction that links an object
  //    unreachable in the committed state: it must survive.
  w.write(nodes[2], "root3", {extra, nodes[3], orphan}, 30);
  w.collect();
  w.release(big);
  w.commit();
  // 9. A clean close.
  expectEveryCrashPointRecovers(w, rng);
}

TEST(DbStoreCrash, SpaceACommitFreesIsReusedWithoutLosingCommittedData) {
  // The notes pattern: a note and a longer copy of the list at every
  // commit. The transaction after a commit writes into the space that
  // commit freed; a crash at any of its writes, before or after the header
  // switch, must still find the data of the commit before it whole.
  errors().clear();
  auto disk = std::make_shared<fault_disk>();
  workload w(disk);
  std::mt19937 rng(7);
  const oid_t list = w.create("list", {}, 100);
  w.setRoot(list);
  w.commit();
  struct range {
    offs_t pos = 0;
    uint32_t size = 0;
    bool holds(offs_t p) const { return p >= pos && p - pos < size; }
  } freedByLastCommit;
  int reused = 0;
  for (int i = 0; i < 24; ++i) {
    range replaced{w.store->getPos(list) & ~dbFlagsMask};
    uint32_t classWord;
    w.store->objectHeader(list, classWord, replaced.size);
    const oid_t note = w.create("note" + std::to_string(i), {list}, 150);
    w.write(list, "list", {note}, 100 + 40 * (i + 1));
    for (oid_t h : {note, list}) reused += freedByLastCommit.holds(w.store->getPos(h) & ~dbFlagsMask);
    w.commit();
    freedByLastCommit = replaced;
  }
  // Otherwise the crash points below would not show what they are for.
  EXPECT_GE(reused, 8) << "the space a commit frees serves the next transaction";
  expectEveryCrashPointRecovers(w, rng);
}

}  // namespace
