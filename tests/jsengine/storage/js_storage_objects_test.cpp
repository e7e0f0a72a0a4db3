// Persistent script objects: graphs that come back whole, loading on first
// use and writing once, objects that die or move, classes that come back,
// and writes the database refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/jsengine/storage/js_storage.h"
#include "engine/jsengine/storage/js_storage_record.h"
#include "engine/jsengine/storage/objstore/db_checksum.h"
#include "tests/support/objstore_fault_file.h"
#include "tests/support/objstore_fsck.h"
#include "tests/support/storage_fixture.h"

namespace {

using storage_test::storage_script_test;

// Where two texts first differ, with some text around it.
std::string aroundFirstDifference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  const size_t from = i < 30 ? 0 : i - 30;
  return "at " + std::to_string(i) + ": \"" + a.substr(from, 60) + "\" against \"" + b.substr(from, 60) + "\"";
}

struct StorageObjects : storage_script_test {
  std::string opener(const std::string& file) {
    return "import {open} from '@storage';\nglobalThis.s = open('" + path(file) + "');\n";
  }
  // The value of a global-code expression (taken over by the caller).
  JSValue eval(const std::string& expr) {
    return JS_Eval(ctx, expr.c_str(), expr.size(), "<expr>", JS_EVAL_TYPE_GLOBAL);
  }
  std::string text(const std::string& expr) {
    JSValue v = eval("String(" + expr + ")");
    const char* t = JS_ToCString(ctx, v);
    std::string r = t ? t : "<exception>";
    JS_FreeCString(ctx, t);
    JS_FreeValue(ctx, v);
    return r;
  }
  int status(const std::string& expr) {
    JSValue v = eval(expr);
    const int st = JS_GetPersistent(v, nullptr, nullptr);
    JS_FreeValue(ctx, v);
    return st;
  }
  // The record of the storage an object expression is bound to.
  js_storage* storage(const std::string& expr) {
    JSValue v = eval(expr);
    void* st = nullptr;
    JS_GetPersistent(v, &st, nullptr);
    JS_FreeValue(ctx, v);
    return static_cast<js_storage*>(st);
  }
};

TEST_F(StorageObjects, AGraphWithSharedObjectsAndCyclesComesBackWhole) {
  ASSERT_EQ(run(opener("g.db") + "const shared = {name: 'shared'};\n"
                                 "const root = {a: shared, b: shared, list: [shared, {deep: {deeper: [1, 2]}}]};\n"
                                 "root.me = root; shared.parent = root;\n"
                                 "s.root = root; s.close();\n"),
            "");
  restart();
  ASSERT_EQ(run(opener("g.db") + "const r = s.root;\n"
                                 "print(r.a === r.b, r.list[0] === r.a, r.me === r, r.a.parent === r, r.a.name,\n"
                                 "      JSON.stringify(r.list[1]));\n"
                                 "s.close();\n"),
            "");
  EXPECT_EQ(out, "true true true true shared {\"deep\":{\"deeper\":[1,2]}}\n");
  EXPECT_EQ(err, "");
}

TEST_F(StorageObjects, ObjectsLoadOnceOnFirstUseAndAreWrittenOnceAtCommit) {
  ASSERT_EQ(run(opener("l.db") + "s.root = {n: 1, x: {y: 1}, z: {unused: true}}; s.close();\n"), "");
  restart();
  ASSERT_EQ(run(opener("l.db")), "");
  js_storage* st = storage("s.root");
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(status("s.root"), JS_PERSISTENT_NOT_LOADED);
  EXPECT_EQ(st->loads, 0u);
  EXPECT_EQ(text("s.root.n"), "1");
  EXPECT_EQ(st->loads, 1u);
  EXPECT_EQ(status("s.root"), JS_PERSISTENT_LOADED);
  EXPECT_EQ(text("s.root.n + s.root.x.y"), "2");
  EXPECT_EQ(st->loads, 2u) << "x loads on its first use, the root not again";
  EXPECT_EQ(status("s.root.z"), JS_PERSISTENT_NOT_LOADED) << "z is a shell until touched";

  const uint64_t written = st->writes;
  ASSERT_EQ(run("s.root.n = 2; s.root.n = 3; s.root.x.y = 5; s.root.x.y = 6;"), "");
  EXPECT_EQ(status("s.root"), JS_PERSISTENT_MODIFIED);
  ASSERT_EQ(run("s.commit();"), "");
  EXPECT_EQ(st->writes, written + 2) << "each changed object once";
  EXPECT_EQ(status("s.root"), JS_PERSISTENT_LOADED) << "written objects keep their values";
  EXPECT_EQ(text("s.root.n"), "3");
  EXPECT_EQ(st->loads, 2u) << "nothing read again";
  ASSERT_EQ(run("s.close();"), "");
  EXPECT_EQ(err, "");
}

TEST_F(StorageObjects, EveryWayOfChangingAnObjectReachesTheFile) {
  // Each change is made to a root that is not loaded yet, so the change
  // must load it first and then mark it for the commit.
  struct row {
    const char* change;
    const char* after;
  } rows[] = {
      {"s.root.b = 3", R"({"a":1,"b":3})"},
      {"delete s.root.a", R"({"b":2})"},
      {"Object.defineProperty(s.root, 'c', {value: 4, enumerable: true})", R"({"a":1,"b":2,"c":4})"},
      {"Object.defineProperty(s.root, 'a', {value: 5})", R"({"a":5,"b":2})"},
      {"Reflect.defineProperty(s.root, 'b', {value: 6})", R"({"a":1,"b":6})"},
      {"Object.defineProperties(s.root, {d: {value: 7, enumerable: true}})", R"({"a":1,"b":2,"d":7})"},
      {"Object.assign(s.root, {a: 8})", R"({"a":8,"b":2})"},
  };
  int n = 0;
  for (const row& r : rows) {
    SCOPED_TRACE(r.change);
    const std::string file = "c" + std::to_string(n++) + ".db";
    ASSERT_EQ(run(opener(file) + "s.root = {a: 1, b: 2}; s.close();\n"), "");
    restart();
    ASSERT_EQ(run(opener(file) + r.change + ";\ns.close();\n"), "");
    restart();
    clear();
    ASSERT_EQ(run(opener(file) + "print(JSON.stringify(s.root)); s.close();\n"), "");
    EXPECT_EQ(out, std::string(r.after) + "\n");
    EXPECT_EQ(err, "");
    restart();
  }
}

TEST_F(StorageObjects, EveryChangeToALoadedArrayOrObjectReachesTheFile) {
  // The changes are made to objects that are loaded already: in the session
  // that committed them (their content kept by the commit), or in a new one
  // after a read. Each is also made to a plain copy, the oracle; after the
  // commit and a reopen the store must hold what the copy holds. `show`
  // writes the registered class of an object into the text.
  const std::string prelude =
      "globalThis.Tag = class Tag { constructor(t) { this.t = t; } };\n"
      "s.registerClass(Tag);\n"
      "globalThis.show = v => JSON.stringify(v, (k, x) => x && typeof x === 'object' && !Array.isArray(x) &&\n"
      "    Object.getPrototypeOf(x) === Tag.prototype ? {Tag: {...x}} : x);\n"
      "globalThis.make = () => ({list: [{a: 1}, {a: 2}, {a: 3}], nums: [1, 2, 3], n: 1, o: {k: 1},\n"
      "    big: Array.from({length: 600}, (_, i) => i % 2 ? {i} : i)});\n";
  const char* changes[] = {
      "r.list[0] = {b: 1}",
      "r.list[0] = 7",
      "r.list[0] = r.list[1]",
      "r.list[2] = r.list[0]; r.list[0] = null",
      "r.list[0] = {b: 1}; r.n = 2",
      "r.nums[1]++",
      "r.nums[0] += 10",
      "[r.nums[0], r.nums[2]] = [r.nums[2], r.nums[0]]",
      "for (r.nums[1] of [40, 41]);",
      "r.big[0] = 'first'; r.big[401] = {changed: true}",
      "r.big[599] = r.big[1]",
      "Object.setPrototypeOf(r.o, Tag.prototype)",
      "r.o[5] = 'five'; r.o['x y'] = 2",
  };
  struct mode {
    const char* name;
    bool reopen;  // the change comes in a new session, after a read
  };
  int n = 0;
  for (const mode m : {mode{"the session that committed", false}, mode{"a new session", true}}) {
    for (const char* change : changes) {
      SCOPED_TRACE(std::string(change) + " in " + m.name);
      const std::string file = "e" + std::to_string(n++) + ".db";
      ASSERT_EQ(run(opener(file) + prelude + "s.root = make(); s.commit();\n" + (m.reopen ? "s.close();\n" : "")), "");
      if (m.reopen) {
        restart();
        ASSERT_EQ(run(opener(file) + prelude + "show(s.root);\n"), "");
      }
      clear();
      ASSERT_EQ(run("{ const r = make(); " + std::string(change) + "; print(show(r)); }\n" + "{ const r = s.root; " +
                    change + "; }\ns.commit();\ns.close();\n"),
                "");
      const std::string expected = out;
      restart();
      ASSERT_EQ(run(opener(file) + prelude + "print(show(s.root)); s.close();\n"), "");
      EXPECT_TRUE(out == expected) << aroundFirstDifference(out, expected);
      EXPECT_EQ(err, "");
      restart();
    }
  }
}

TEST_F(StorageObjects, TheRootIsWrittenAtOnceItsNewChildrenAtCommit) {
  ASSERT_EQ(run(opener("r.db") + "globalThis.x = {y: 1};\ns.root = {x};\n"), "");
  js_storage* st = storage("s.root");
  EXPECT_EQ(st->writes, 1u);
  EXPECT_EQ(status("s.root"), JS_PERSISTENT_LOADED) << "written, content kept";
  EXPECT_EQ(status("x"), JS_PERSISTENT_MODIFIED) << "bound by the root's write";
  ASSERT_EQ(run("s.commit();"), "");
  EXPECT_EQ(st->writes, 2u);
  EXPECT_EQ(status("x"), JS_PERSISTENT_LOADED);
  EXPECT_EQ(text("x.y"), "1");
  EXPECT_EQ(st->loads, 0u);
  ASSERT_EQ(run("s.close();"), "");
  restart();
  ASSERT_EQ(run(opener("r.db") + "print(s.root.x.y); s.close();"), "");
  EXPECT_EQ(out, "1\n");
}

TEST_F(StorageObjects, AChangedObjectNoScriptHoldsIsWrittenByTheCommitNotTheCollector) {
  ASSERT_EQ(run(opener("d.db") +
                "const idx = s.createIndex('integer');\n"
                "s.root = {idx};\n"
                "idx.set(1, {v: 1});\n"
                "s.commit();\n"
                "globalThis.calls = 0;\n"
                "(() => {\n"
                "  const o = idx.get(1);\n"
                "  o.v = 2;\n"
                "  Object.defineProperty(o, 'g', {get() { globalThis.calls++; return 5; }, enumerable: true});\n"
                "})();\n"
                "gc();\n"
                "print('after gc', calls);\n"
                "s.commit();\n"
                "print('after commit', calls);\n"
                "s.close();\n"),
            "");
  EXPECT_EQ(out, "after gc 0\nafter commit 1\n");
  restart();
  ASSERT_EQ(run(opener("d.db") + "const o = s.root.idx.get(1); print(o.v, o.g); s.close();"), "");
  EXPECT_EQ(out, "2 5\n");
}

TEST_F(StorageObjects, AStorageLeftToTheCollectorIsClosedWithoutRunningScript) {
  ASSERT_EQ(run("import {open} from '@storage';\n"
                "globalThis.calls = 0;\n"
                "(() => {\n"
                "  const s = open('" +
                path("c.db") +
                "');\n"
                "  s.root = {};\n"
                "  s.root.o = {d: 2, get g() { globalThis.calls++; return 1; }};\n"
                "})();\n"
                "gc();\n"
                "print(calls);\n"),
            "");
  EXPECT_EQ(out, "0\n");
  EXPECT_TRUE(objstore_test::fsck_file(path("c.db"), {.copies_equal = true}).empty()) << "closed cleanly";
  restart();
  ASSERT_EQ(run(opener("c.db") + "const o = s.root.o; print(o.d, 'g' in o); s.close();"), "");
  EXPECT_EQ(out, "2 false\n") << "an accessor is left out when no script may run";
}

TEST_F(StorageObjects, NotesCommittedOneAtATimeKeepTheFileNearItsLiveSize) {
  // One small object pushed onto a list and committed, 1,000 times. Every
  // commit replaces the list's record with a slightly longer copy; the
  // space of the copies it leaves must serve later commits, so the file
  // stays near the size of the same data written in one go. Memory disks
  // with the write fence on: reused space is never space the committed
  // state still holds.
  const int notes = 1000;
  auto grownDisk = std::make_shared<objstore_test::fault_disk>(),
       freshDisk = std::make_shared<objstore_test::fault_disk>();
  bind_storage("s", grownDisk);
  bind_storage("f", freshDisk);
  ASSERT_EQ(run("globalThis.N = " + std::to_string(notes) + ";\n" +
                "globalThis.note = i => ({text: 'n'.repeat(200), i});\n"
                "s.root = {notes: []};\n"
                "s.commit();\n"
                "for (let i = 0; i < N; i++) { s.root.notes.push(note(i)); s.commit(); }\n"
                "f.root = {notes: []};\n"
                "for (let i = 0; i < N; i++) f.root.notes.push(note(i));\n"
                "s.close(); f.close();\n"),
            "");
  const uint64_t grown = grownDisk->durable.length(), fresh = freshDisk->durable.length();
  EXPECT_LE(grown, 2 * fresh) << "after " << notes << " commits " << grown << " bytes, written at once " << fresh;
  EXPECT_TRUE(grownDisk->violations.empty()) << grownDisk->violations[0];
  const auto problems = objstore_test::fsck(grownDisk->durable, {.copies_equal = true});
  EXPECT_TRUE(problems.empty()) << objstore_test::describe(problems);

  restart();
  auto again = std::make_shared<objstore_test::fault_disk>(grownDisk->durable);
  bind_storage("s", again);
  ASSERT_EQ(run("const n = s.root.notes;\n"
                "print(n.length, n.every((o, i) => o.i === i && o.text === 'n'.repeat(200)));\n"
                "s.close();\n"),
            "");
  EXPECT_EQ(out, std::to_string(notes) + " true\n");
}

TEST_F(StorageObjects, AnObjectReplacedTenThousandTimesKeepsTheFileWithinTwiceItsLiveSize) {
  // Each commit hangs a new object of 2,000 characters on the root in place
  // of the last one. What nothing reaches any more is freed within the
  // session and its space serves the commits after, so the file (whose
  // length only grows while the storage is open) never passes twice the
  // size of the same data written once; the close leaves no garbage for the
  // next open.
  const int times = 10000;
  auto grownDisk = std::make_shared<objstore_test::fault_disk>(),
       freshDisk = std::make_shared<objstore_test::fault_disk>();
  grownDisk->keep_log = freshDisk->keep_log = false;
  bind_storage("s", grownDisk);
  bind_storage("f", freshDisk);
  ASSERT_EQ(run("globalThis.item = i => ({i, text: String(i % 10).repeat(2000)});\n"
                "s.root = {name: 'replaced', item: item(-1)};\n"
                "s.commit();\n"
                "for (let i = 0; i < " +
                std::to_string(times) +
                "; i++) { s.root.item = item(i); s.commit(); }\n"
                "f.root = {name: 'replaced', item: item(" +
                std::to_string(times - 1) +
                ")};\n"
                "f.close();\n"),
            "");
  const uint64_t grown = grownDisk->current.length(), fresh = freshDisk->durable.length();
  EXPECT_LE(grown, 2 * fresh) << "after " << times << " commits " << grown << " bytes, written at once " << fresh;
  ASSERT_EQ(run("s.close();"), "");
  const auto problems = objstore_test::fsck(grownDisk->durable, {.all_reachable = true, .copies_equal = true});
  EXPECT_TRUE(problems.empty()) << objstore_test::describe(problems);
  EXPECT_EQ(err.find("error"), std::string::npos) << err;

  restart();
  auto again = std::make_shared<objstore_test::fault_disk>(grownDisk->durable);
  bind_storage("s", again);
  ASSERT_EQ(run("print(s.root.item.i, s.root.item.text === String(" + std::to_string((times - 1) % 10) +
                ").repeat(2000)); s.close();"),
            "");
  EXPECT_EQ(out, std::to_string(times - 1) + " true\n");
  EXPECT_EQ(err, "") << "nothing left for the next open to free";
}

TEST_F(StorageObjects, AnObjectOnlyTheScriptHoldsOutlivesTheCollectionsAndCanBeLinkedAgain) {
  // A collection runs as the storage writes; an object the root no longer
  // reaches but a script variable holds is kept with what it reaches, so
  // that linking it in again stores a reference to a whole record.
  auto disk = std::make_shared<objstore_test::fault_disk>();
  bind_storage("s", disk);
  ASSERT_EQ(run("s.root = {kept: {name: 'kept', child: {deep: 'x'.repeat(500)}}}; s.commit();\n"
                "globalThis.held = s.root.kept;\n"
                "s.root.kept = null; s.commit();\n"
                "for (let i = 0; i < 300; i++) { s.root.filler = {text: 'f'.repeat(3000), i}; s.commit(); }\n"
                "s.root.back = held; s.commit();\n"
                "globalThis.held = undefined;\n"
                "s.close();\n"),
            "");
  EXPECT_EQ(err.find("error"), std::string::npos) << err;
  restart();
  auto again = std::make_shared<objstore_test::fault_disk>(disk->durable);
  bind_storage("s", again);
  ASSERT_EQ(run("print(s.root.back.name, s.root.back.child.deep.length, s.root.filler.i); s.close();"), "");
  EXPECT_EQ(out, "kept 500 299\n");
  EXPECT_EQ(err, "");
  EXPECT_LT(disk->durable.length(), 300u * 3000 / 4) << "the fillers' space was used again";
}

TEST_F(StorageObjects, RegisteredClassesComeBackWithTheirPrototype) {
  const std::string cls = "class Point { constructor(x) { this.x = x; } twice() { return 2 * this.x; } }\n";
  ASSERT_EQ(run(opener("p.db") + cls +
                "class Other { constructor() { this.k = 1; } }\n"
                "s.registerClass(Point);\n"
                "s.root = {p: new Point(3), o: new Other()};\n"
                "s.close();\n"),
            "");
  restart();
  ASSERT_EQ(run("import {open} from '@storage';\n" + cls + "let s = open('" + path("p.db") +
                "');\n"
                "print(s.root.p instanceof Point, typeof s.root.p.twice, s.root.o.k);\n"
                "s.close();\n"
                "s = open('" +
                path("p.db") +
                "');\n"
                "s.registerClass(Point);\n"
                "print(s.root.p instanceof Point, s.root.p.twice());\n"
                "s.close();\n"),
            "");
  EXPECT_EQ(out, "false undefined 1\ntrue 6\n");
}

TEST_F(StorageObjects, AnObjectMovingToAnotherStorageTakesItsContent) {
  ASSERT_EQ(run("import {open} from '@storage';\n"
                "const a = open('" +
                path("a.db") +
                "');\n"
                "a.root = {x: {v: 1}, y: {w: 2}};\n"
                "a.close();\n"),
            "");
  restart();
  ASSERT_EQ(run("import {open} from '@storage';\n"
                "const a = open('" +
                path("a.db") + "'), b = open('" + path("b.db") +
                "');\n"
                "const x = a.root.x, y = a.root.y;\n"  // shells, not loaded
                "y.w = 3;\n"                           // loaded and changed
                "b.root = {x, y};\n"
                "b.close(); a.close();\n"),
            "");
  restart();
  ASSERT_EQ(run("import {open} from '@storage';\n"
                "const b = open('" +
                path("b.db") +
                "');\n"
                "print(b.root.x.v, b.root.y.w);\n"
                "b.close();\n"),
            "");
  EXPECT_EQ(out, "1 3\n");
}

TEST_F(StorageObjects, AWriteTheDatabaseRefusesKeepsTheObject) {
  // A small pool over a disk that refuses writes: writing records evicts
  // changed pages, and their writes fail.
  auto disk = std::make_shared<objstore_test::fault_disk>();
  bind_storage("s", disk, 16 * 4096);
  ASSERT_EQ(run("s.root = {before: 1}; s.commit();"), "");
  disk->fail_write_at = disk->writes;
  ASSERT_EQ(run("globalThis.kids = [];\n"
                "for (let i = 0; i < 60; i++) kids.push({i, text: 'k'.repeat(3000)});\n"
                "s.root.kids = kids;\n"),
            "");
  EXPECT_EQ(run("s.commit();"), "Error: Failed to write page");
  EXPECT_EQ(err.find("Storage error"), std::string::npos) << "the raised error alone tells it: " << err;
  // Every child is whole, in memory or in the open transaction.
  EXPECT_EQ(text("kids.every((k, i) => k.i === i && k.text.length === 3000)"), "true");
  EXPECT_EQ(text("kids.some(k => s.root.kids.indexOf(k) < 0)"), "false");
  clear();
  EXPECT_EQ(run("try { s.close(); } catch (e) { print(e.message, e.code); }"), "");
  EXPECT_EQ(out.substr(0, out.find(' ')), "Failed");
  // The file keeps its last committed state.
  auto again = std::make_shared<objstore_test::fault_disk>(disk->durable);
  bind_storage("s2", again);
  EXPECT_EQ(text("JSON.stringify(s2.root)"), "{\"before\":1}");
  ASSERT_EQ(run("s2.close();"), "");
}

// A file damaged by hand: where a record or a page lies, per the header
// and the index (both copies are changed, so that the damage is seen
// whichever copy the next open works on).
struct damaged_file {
  std::vector<uint8_t> bytes;
  uint32_t le32(size_t at) const {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
  }
  void put32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
  }
  size_t rootRecord() const { return 12 + 40 * le32(0); }
  uint32_t field(int i) const { return le32(rootRecord() + 4 * i); }
  uint32_t entry(uint32_t handle) const { return le32(field(1) + 4 * handle); }
  void setEntry(uint32_t handle, uint32_t e) {
    put32(field(1) + 4 * handle, e);
    put32(field(2) + 4 * handle, e);
  }
  size_t record(uint32_t handle) const { return entry(handle) & ~31u; }
  // Where the record's body starts: after a header of 16 bytes when its
  // class word says it carries a checksum, else of 8.
  size_t body(uint32_t handle) const { return record(handle) + ((le32(record(handle)) & 0x80000000u) ? 16 : 8); }
};

TEST_F(StorageObjects, HandDamagedFilesFailCleanly) {
  ASSERT_EQ(run(opener("ok.db") + "const idx = s.createIndex('integer');\n"
                                  "for (let k = 0; k < 600; k++) idx.set(k, {k});\n"
                                  "s.root = {name: 'a name of some length', list: [1, 2, 3], idx};\n"
                                  "s.close();\n"),
            "");
  const std::vector<uint8_t> good = objstore_test::read_file(path("ok.db"));
  ASSERT_FALSE(good.empty());
  struct damage {
    const char* why;
    std::function<void(damaged_file&)> apply;
  } cases[] = {
      {"a string length beyond the record",
       [](damaged_file& f) {
         const size_t r = f.body(f.field(8));  // the root's body: map tag, then the first key
         f.bytes[r + 1] = 0x07;
         f.put32(r + 2, 0x7FFFFFF0);
       }},
      {"a map counting more entries than bytes",
       [](damaged_file& f) {
         const size_t r = f.body(f.field(8));
         f.bytes[r] = 0x09;
         f.put32(r + 1, 0x01000000);
       }},
      {"a record size beyond the file", [](damaged_file& f) { f.put32(f.record(f.field(8)) + 4, 0x7FFFFF00); }},
      {"a descriptor chain that loops", [](damaged_file& f) { f.put32(f.record(f.field(9)) + 8, f.field(9)); }},
      {"the root's index entry outside the file", [](damaged_file& f) { f.setEntry(f.field(8), 0x7FFFFFE0); }},
      {"an index entry of every object outside the file",
       [](damaged_file& f) {
         for (uint32_t h = 4099; h < f.field(5); ++h) {
           if (f.entry(h) && !(f.entry(h) & 5) && h != f.field(8)) f.setEntry(h, 0x7FFFFF00);
         }
       }},
      {"every tree page claiming 1000000 items",
       [](damaged_file& f) {
         for (uint32_t h = 4099; h < f.field(5); ++h) {
           if ((f.entry(h) & 5) == 1) f.put32(f.entry(h) & ~4095u, 1000000);
         }
       }},
  };
  for (const damage& d : cases) {
    SCOPED_TRACE(d.why);
    damaged_file f{good};
    d.apply(f);
    objstore_test::write_file(path("bad.db"), f.bytes);
    clear();
    // Read-only and writable opens; whatever fails, fails as an error the
    // script catches.
    for (const char* writable : {"false", "true"}) {
      run("import {open} from '@storage';\n"
          "let s;\n"
          "try {\n"
          "  s = open('" +
          path("bad.db") + "', " + writable +
          ");\n"
          "  const r = s.root;\n"
          "  print(r && r.name, r && JSON.stringify(r.list));\n"
          "  if (r && r.idx) { print(r.idx.length, r.idx.get(5)); for (const o of r.idx.select(1, 3)) print(o.k); }\n"
          "} catch (e) {\n"
          "  print('caught', e.message);\n"
          "} finally {\n"
          "  try { s && s.close(); } catch (e) { print('close', e.message); }\n"
          "}\n");
    }
    EXPECT_NE(out.find("caught"), std::string::npos) << out;
  }
}

// Files of the format before record checksums (format word 2, records with
// 8-byte headers) open and read as they stand; a change makes the file one
// of format 3, whose rewritten records carry checksums while the others
// stay as they were and still read.
TEST_F(StorageObjects, FilesFromBeforeRecordChecksumsStillOpen) {
  ASSERT_EQ(
      run(opener("v2.db") + "s.root = {name: 'old', list: Array.from({length: 300}, (_, i) => i), inner: {x: 1}};\n"
                            "s.close();\n"),
      "");
  // The same file as the engine before checksums wrote it: every record
  // of the application with the short header, the format word 2.
  damaged_file f{objstore_test::read_file(path("v2.db"))};
  int converted = 0;
  for (uint32_t h = 4099; h < f.field(5); ++h) {
    const uint32_t e = f.entry(h);
    if (!e || (e & 5)) continue;
    const size_t pos = f.record(h);
    const uint32_t word = f.le32(pos), size = f.le32(pos + 4);
    if (!(word & 0x80000000u)) continue;
    f.put32(pos, word & 0x7FFFFFFFu);
    f.put32(pos + 4, size - 8);
    std::copy(f.bytes.begin() + long(pos + 16), f.bytes.begin() + long(pos + size), f.bytes.begin() + long(pos + 8));
    ++converted;
  }
  ASSERT_GE(converted, 4);
  f.put32(92, 2);
  const uint64_t sum = dbHeaderChecksum(f.bytes.data());
  f.put32(96, uint32_t(sum));
  f.put32(100, uint32_t(sum >> 32));
  objstore_test::write_file(path("v2.db"), f.bytes);
  clear();
  ASSERT_EQ(run(opener("v2.db") + "print(s.root.name, s.root.list.length, s.root.list[299], s.root.inner.x);\n"
                                  "s.close();\n"),
            "");
  EXPECT_EQ(out, "old 300 299 1\n");
  EXPECT_EQ(err.find("Storage error"), std::string::npos) << err;
  EXPECT_EQ(objstore_test::read_file(path("v2.db")), f.bytes) << "a read changes nothing";
  clear();
  ASSERT_EQ(run(opener("v2.db") + "s.root.name = 'new'; s.close();\n"), "");
  const std::vector<uint8_t> now = objstore_test::read_file(path("v2.db"));
  EXPECT_EQ(damaged_file{now}.le32(92), dbFormatVersion);
  clear();
  ASSERT_EQ(run(opener("v2.db") + "print(s.root.name, s.root.list[5], s.root.inner.x); s.close();\n"), "");
  EXPECT_EQ(out, "new 5 1\n");
  EXPECT_EQ(err.find("Storage error"), std::string::npos) << err;
}

}  // namespace
