// The module "@storage": opening, the root, indexes of each key type and
// their iterators, what closed storages answer, failures that reach
// scripts, and a round trip across a fresh process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/jsengine/storage/js_storage.h"
#include "tests/support/objstore_fault_file.h"
#include "tests/support/objstore_fsck.h"
#include "tests/support/objstore_helpers.h"
#include "tests/support/storage_fixture.h"

// Runs short scripts against the storage module and compares what they print, the error that run()
// answers, and the messages and traces collected beside them. Scripts of one test share a global
// object, so a storage that one run opens can be used and closed by the next, while the collected
// output piles up until clear() or restart(). What a commit left is judged by opening the same
// file or disk image again, often after a structural check by fsck. Failures come from a memory
// disk told to refuse writes or from a process limit on file size. The last test starts this
// program twice more, and the child test does nothing unless environment variables name its phase.
extern char** environ;

namespace {

using storage_test::storage_script_test;

struct StorageModule : storage_script_test {
  // The text must stand first in a script, with the test's own statements appended after its
  // newline. The storage goes on globalThis because a module's own names end with it, and later
  // run() calls need s. The argument writable is pasted as script source, so "false" gives
  // open('...', false), and null leaves the argument out, which opens for writing.
  std::string opener(const std::string& file, const char* writable = nullptr) {
    return "import {open} from '@storage';\nglobalThis.s = open('" + path(file) + "'" +
           (writable ? std::string(", ") + writable : std::string()) + ");\n";
  }
};

TEST_F(StorageModule, OpeningCreatesAWritableFileAndNeedsAnExistingOneToRead) {
  EXPECT_EQ(run(opener("missing.db", "false")), "Error: Failed to create database file");
  EXPECT_EQ(err, "") << "the error is raised, and only the uncaught error's report tells it";
  clear();
  // Arguments are evaluated left to right, so the first close() answers true and the second one
  // meets a storage already closed. The root of a storage just created is null.
  ASSERT_EQ(run(opener("new.db") + "print(s.root, String(s), s.close(), s.close());"), "");
  EXPECT_EQ(out, "null [object Storage] true undefined\n") << "a second close answers undefined";
  // Nothing was ever stored in this file, yet the creating session left enough on disk for a
  // read-only open to succeed.
  ASSERT_EQ(run(opener("new.db", "false") + "print(s.root); s.close();"), "");
  EXPECT_EQ(err, "");
}

// A writable open makes the folders its file's path names, for the user
// alone; a read-only open makes none.
TEST_F(StorageModule, AWritableOpenMakesTheMissingFoldersOfItsPath) {
  ASSERT_EQ(run(opener("app/data/new.db") + "s.root = {a: 1}; s.close();"), "");
  struct stat st {};
  ASSERT_EQ(::stat(path("app/data/new.db").c_str(), &st), 0);
  for (const char* folder : {"app", "app/data"}) {
    ASSERT_EQ(::stat(path(folder).c_str(), &st), 0) << folder;
    // The mask drops the file type bits from st_mode, leaving the permissions to compare. Both
    // levels are checked, since a parent made on the way to the last folder needs the same 0700.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
  EXPECT_EQ(run(opener("other/old.db", "false")), "Error: Failed to create database file");
  EXPECT_NE(::stat(path("other").c_str(), &st), 0) << "a read-only open made a folder";
}

TEST_F(StorageModule, TheRootSurvivesAReopen) {
  ASSERT_EQ(run(opener("root.db") + "s.root = {a: 1}; s.close();"), "");
  // Reads the object root of the first session and then replaces it by an array, so the third open
  // also shows that a root may change its kind.
  ASSERT_EQ(run(opener("root.db") + "print(s.root.a); s.root = [1, 2]; s.close();"), "");
  ASSERT_EQ(run(opener("root.db") + "print(Array.isArray(s.root), s.root.length); s.close();"), "");
  EXPECT_EQ(out, "1\ntrue 2\n") << "an array root comes back as an array";
  // The refused assignment throws before any close, so s stays open here and the next run uses it
  // without an opener. Null is accepted where 5 is not, and clears the root.
  EXPECT_EQ(run(opener("root.db") + "s.root = 5;"), "TypeError: the root must be an Object, an Array or an Index");
  ASSERT_EQ(run("s.root = null; s.close();"), "");
}

TEST_F(StorageModule, ClosingWithoutSavingAbandonsTheChangesSinceTheCommit) {
  // What an application's "Don't save" does: the root's object, a new
  // object under it and an index's entry changed after the commit are
  // gone at the next open; a plain close keeps them.
  ASSERT_EQ(run(opener("keep.db") +
                "s.root = {n: 1, names: s.createIndex('string')}; s.root.names.set('a', {v: 1}); s.commit();\n"
                "s.root.n = 2; s.root.extra = {deep: [1]}; s.root.names.set('b', {v: 2});\n"
                "print(s.close({save: false}));\n"),
            "");
  // Seeing 1, undefined and 1 proves that all three later changes are gone. The plain close then
  // has to keep n = 3, which the next run prints.
  ASSERT_EQ(run(opener("keep.db") + "print(s.root.n, s.root.extra, s.root.names.length); s.root.n = 3; s.close();"),
            "");
  ASSERT_EQ(run(opener("keep.db") + "print(s.root.n); s.close({save: true});"), "");
  EXPECT_EQ(out, "true\n1 undefined 1\n3\n");
  EXPECT_EQ(err, "");
}

TEST_F(StorageModule, IndexTypesAndFlags) {
  // The test on undefined lets a one-element pair call createIndex(t) with no second argument,
  // which shows that unique is the default. The 0 given for 'date' checks that the flag is
  // converted to a boolean and not compared with false.
  ASSERT_EQ(run(opener("t.db") +
                "for (const [t, u] of [['string'], ['string', false], ['integer'], ['long', true], ['float'],\n"
                "                      ['date', 0]]) {\n"
                "  const i = u === undefined ? s.createIndex(t) : s.createIndex(t, u);\n"
                "  print(i.type, i.unique, i.length, String(i));\n"
                "}\n"
                "s.close();\n"),
            "");
  EXPECT_EQ(out,
            "string true 0 [object Storage.Index]\nstring false 0 [object Storage.Index]\n"
            "integer true 0 [object Storage.Index]\nlong true 0 [object Storage.Index]\n"
            "float true 0 [object Storage.Index]\ndate false 0 [object Storage.Index]\n");
  // Type names are matched with their case, so 'Integer' is no type. The finally block closes the
  // storage while the TypeError still travels on to become run()'s answer.
  EXPECT_EQ(run(opener("t.db") + "try { s.createIndex('Integer'); } finally { s.close(); }"),
            "TypeError: invalid Index type");
}

TEST_F(StorageModule, IndexSetGetAndDelete) {
  // In the unique index u, 5.5 is no integer key, and key 5 is taken until the fourth call passes
  // true to replace a by b. In m, which allows duplicates, the newest entry comes first, giving
  // c,b,a, and an absent key answers an empty array where u answers undefined. Deleting from m
  // needs the object as well; deleting from u with an object works only if that object is the one
  // stored, so a and {} are refused while b holds the key.
  ASSERT_EQ(run(opener("i.db") +
                "const u = s.createIndex('integer'), m = s.createIndex('integer', false);\n"
                "s.root = {u, m};\n"
                "const a = {n: 'a'}, b = {n: 'b'}, c = {n: 'c'};\n"
                "print(u.set(5, a), u.set(5.5, a), u.set(5, b), u.set(5, b, true), u.get(5).n, u.get(6));\n"
                "print(m.set(1, a), m.set(1, b), m.set(1, c), m.get(1).map(o => o.n).join(), m.get(9).length);\n"
                "print(m.delete(1), m.delete(1, b), m.get(1).map(o => o.n).join(), m.delete(1, b));\n"
                "print(u.delete(5, a), u.delete(5, {}), u.delete(5), u.get(5));\n"
                "try { u.set(7, [1]); } catch (e) { print(e.message); }\n"
                "try { u.delete(); } catch (e) { print(e.message); }\n"
                "s.close();\n"),
            "");
  EXPECT_EQ(out,
            "true false false true b undefined\n"
            "true true true c,b,a 0\n"
            "false true c,a false\n"
            "false false true undefined\n"
            "index can contain only plain objects\n"
            "no key to delete\n");
  // Two calls leave a message: set with 5.5 and m.delete(1) without an object. Ordinary refusals,
  // such as a taken key or a pair that is not there, answer false silently.
  EXPECT_EQ(err,
            "Storage error: 4 - 'Type of the key doesn't match index type'\n"
            "Storage error: 4 - 'Associated object should be specified to perform remove from non-unique index'\n");
  // The root holds both indexes and m still holds a and c. Only b lost its last entry, by
  // m.delete(1, b) and then u.delete(5), hence one record.
  EXPECT_EQ(traces, "Storage: 1 record not reachable from the root freed\n")
      << "b, in no index any more, goes at the close, which only a trace tells";
}

TEST_F(StorageModule, KeysOfEachTypeAndSelectedRanges) {
  // String keys are padded to three digits so that their text order equals the number order:
  // 'k002' sorts before 'k010', while 'k2' would sort after 'k10'. The stored objects carry the
  // plain number k, which lets one expected list serve all five key types. Float keys sit at k +
  // 0.25, so the later set(3, ...) meets a free key in a unique index and answers true.
  ASSERT_EQ(
      run(opener("k.db") +
          "const idx = {string: s.createIndex('string'), integer: s.createIndex('integer'),\n"
          "             long: s.createIndex('long'), float: s.createIndex('float'), date: s.createIndex('date')};\n"
          "s.root = idx;\n"
          "const keys = {string: k => 'k' + String(k).padStart(3, '0'), integer: k => k, long: k => BigInt(k),\n"
          "              float: k => k + 0.25, date: k => new Date(k * 1000)};\n"
          "for (const t in idx) for (let k = 0; k < 30; k++) idx[t].set(keys[t](k), {k, t});\n"
          "const list = it => Array.from(it, o => o.k).join();\n"
          "for (const t in idx) {\n"
          "  const i = idx[t], key = keys[t];\n"
          "  print(t, i.length, list(i.select(null, null)) === list(i),\n"
          "        list(i.select(key(10), key(20), false)), list(i.select(key(10), key(14), true, false, false)),\n"
          "        list(i.select(undefined, key(2))), list(i.select(key(27))));\n"
          "}\n"
          // An integer goes to a float or long index as such a key.
          "print(idx.float.set(3, {k: 'three'}), idx.float.get(3).k, idx.long.get(4).k);\n"
          "s.close();\n"),
      "");
  // The four lists are, in order: 10 to 20 descending with both ends included; 10 to 14 with both
  // ends excluded, leaving 11,12,13; no lower bound up to 2; and from 27 with no upper bound,
  // ending at 29, the last key.
  const char* ranges = "20,19,18,17,16,15,14,13,12,11,10 11,12,13 0,1,2 27,28,29\n";
  EXPECT_EQ(out, std::string("string 30 true ") + ranges + "integer 30 true " + ranges + "long 30 true " + ranges +
                     "float 30 true " + ranges + "date 30 true " + ranges + "true three 4\n");
  EXPECT_EQ(err, "");
}

TEST_F(StorageModule, IndexesNotReachedFromTheRootGoAtCloseOrAtTheNextWritableOpen) {
  // Only kept hangs from the root. The index lost and the object {v: 2} inside it make up the two
  // records that the close frees, while 'a' and its object stay because kept reaches them.
  ASSERT_EQ(run(opener("gc.db") + "const kept = s.createIndex('string'), lost = s.createIndex('string');\n"
                                  "kept.set('a', {v: 1}); lost.set('b', {v: 2});\n"
                                  "s.root = {kept};\n"
                                  "s.close();\n"),
            "");
  EXPECT_EQ(err, "") << "what a collection freed is no message for the user";
  EXPECT_EQ(traces, "Storage: 2 records not reachable from the root freed\n") << "the lost index and its object";
  EXPECT_TRUE(objstore_test::fsck_file(path("gc.db"), {.all_reachable = true, .copies_equal = true}).empty());
  // Traces are compared whole further down, so those of the first session have to be emptied
  // before another one runs.
  clear();
  ASSERT_EQ(run(opener("gc.db") + "print(s.root.kept.get('a').v); s.close();"), "");
  EXPECT_EQ(out, "1\n");
  EXPECT_EQ(err, "");
  // A file whose writer left records no root reaches (a session that never
  // closed, an engine that did not collect): the next writable open frees
  // them.
  {
    // Writes through the store itself, below the script layer, so no collection runs at this close
    // and the three records stay in the file with nothing pointing to them.
    auto db = objstore_test::make_store();
    ASSERT_TRUE(db->open(path("gc.db").c_str(), dbFile::no_buffering));
    for (int i = 0; i < 3; ++i)
      objstore_test::record_builder("Object").integer("i", i).store(*db, db->allocateHandle());
    db->close();
  }
  clear();
  ASSERT_EQ(run(opener("gc.db") + "print(s.root.kept.get('a').v); s.close();"), "");
  EXPECT_EQ(out, "1\n");
  EXPECT_EQ(err, "");
  // The count matches the three records of the loop, so nothing that kept reaches was taken with
  // them.
  EXPECT_EQ(traces, "Storage: 3 records not reachable from the root freed\n");
  EXPECT_TRUE(objstore_test::fsck_file(path("gc.db"), {.all_reachable = true, .copies_equal = true}).empty());
}

TEST_F(StorageModule, CompactGivesTheFreeSpaceBackAndKeepsEverythingReachedOrHeld) {
  // A storage grown big, then mostly emptied: compact() answers the file's
  // new size and the file has it; the values left, an index and an object
  // only the script holds come back whole after a reopen.
  ASSERT_EQ(run(opener("c.db") + "s.root = {list: [], byKey: s.createIndex('integer')};\n"
                                 "for (let i = 0; i < 400; i++) {\n"
                                 "  const o = {i, pad: String(i % 10).repeat(2000)};\n"
                                 "  s.root.list.push(o); s.root.byKey.set(i, o);\n"
                                 "}\n"
                                 "s.commit();\n"
                                 "globalThis.held = s.root.list[399];\n"
                                 "s.root.list = s.root.list.slice(0, 20);\n"
                                 "for (let i = 20; i < 400; i++) s.root.byKey.delete(i);\n"
                                 "s.commit();\n"),
            "");
  // The size is taken after the second commit, when 380 of the 400 objects are already dropped.
  // The commit alone does not shrink the file to match, and that difference is what compact() has
  // to give back.
  const uint64_t before = objstore_test::read_file(path("c.db")).size();
  ASSERT_EQ(run("print(s.compact());"), "");
  const uint64_t after = objstore_test::read_file(path("c.db")).size();
  EXPECT_EQ(out, std::to_string(after) + "\n");
  // About 21 of 400 objects are left, the twenty in the list and the held one, near a twentieth of
  // the data. A quarter leaves room for the store's own structures.
  EXPECT_LT(after, before / 4) << before;
  clear();
  // By now held is in neither the list nor the index, so the script's variable alone kept its
  // record through compact(). Hanging it under the root before the close saves it from the
  // collection there.
  ASSERT_EQ(run("s.root.back = held; globalThis.held = undefined; s.close();\n"
                "try { s.compact(); } catch (e) { print(e.name, e.message); }\n"),
            "");
  EXPECT_EQ(out, "TypeError Storage is closed\n");
  EXPECT_EQ(err.find("error"), std::string::npos) << err;
  const auto problems = objstore_test::fsck_file(path("c.db"), {.all_reachable = true, .copies_equal = true});
  EXPECT_TRUE(problems.empty()) << objstore_test::describe(problems);
  clear();
  // The comparison with === checks identity: the list and the index must lead to one object, not
  // to two equal copies. For the held object i is 399, and 399 % 10 gives the pad of nines.
  ASSERT_EQ(run(opener("c.db") +
                "const r = s.root;\n"
                "print(r.list.length, r.list.every((o, i) => o.i === i && o.pad === String(i % 10).repeat(2000)),\n"
                "      r.byKey.length, r.byKey.get(19) === r.list[19], r.back.i, r.back.pad === '9'.repeat(2000));\n"
                "s.close();\n"),
            "");
  EXPECT_EQ(out, "20 true 20 true 399 true\n");
  EXPECT_EQ(err, "");
  // A storage open for reading gives nothing back and writes nothing.
  const std::vector<uint8_t> bytes = objstore_test::read_file(path("c.db"));
  clear();
  ASSERT_EQ(run(opener("c.db", "false") + "try { s.compact(); } catch (e) { print(e.code, e.message); } s.close();"),
            "");
  EXPECT_EQ(out, "3 Database opened for reading only\n");
  // Comparing all bytes, not just the length, shows that neither the open, the refused compact()
  // nor the close changed the file.
  EXPECT_EQ(objstore_test::read_file(path("c.db")), bytes);
}

TEST_F(StorageModule, TheFirstCompactGivesBackWhatItFrees) {
  // Objects of 2,000 characters, four in five then dropped: the first
  // compact() answers the size a second one finds, whatever the store's
  // size (past some 6,000 objects the object index has grown, and one of
  // its copies lies near the end of the file with no free run of its
  // length before it until the objects around it have moved).
  for (const int count : {1500, 7000}) {
    SCOPED_TRACE(count);
    auto disk = std::make_shared<objstore_test::fault_disk>();
    // The log of writes is not consulted in this test, which looks only at the disk's current
    // length and its durable image.
    disk->keep_log = false;
    clear();
    // Puts a storage over the memory disk into the script's global s, so these scripts need no
    // opener and touch no real file.
    bind_storage("s", disk);
    ASSERT_EQ(run("s.root = {items: []};\n"
                  "for (let i = 0; i < " +
                  std::to_string(count) +
                  "; i++) s.root.items.push({i, t: String(i % 10).repeat(2000)});\n"
                  "s.commit();\n"
                  "s.root.items = s.root.items.filter(o => o.i % 5 == 0);\n"
                  "s.commit();\n"
                  "globalThis.first = s.compact();\n"
                  "print(first, s.compact());\n"),
              "");
    // One object in five stays, counted as 2,048 bytes for its 2,000 characters and overhead: 300
    // objects or 614,400 bytes for a count of 1500, and 1,400 objects or 2,867,200 bytes for 7000.
    const uint64_t live = uint64_t(count) / 5 * 2048;
    uint64_t first = 0, second = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "%lu %lu", &first, &second), 2) << out;
    // Two bounds work together. The first size may exceed the second by a twentieth at most, and
    // the live data by a quarter; without the latter, two calls that both gave back nothing would
    // pass.
    EXPECT_LE(first, second + second / 20) << "a second compact() gave back " << first - second << " bytes more";
    EXPECT_LE(first, live + live / 4) << live << " bytes live";
    // The size compact() answers must be the disk's real length, not merely a figure from the
    // store's own accounts.
    EXPECT_EQ(disk->current.length(), second);
    clear();
    // The filter kept multiples of five in their order, so the object at position k must have i
    // equal to 5 * k. Reading every text back shows that moving the records did not mix up their
    // contents.
    ASSERT_EQ(run("print(s.root.items.length, s.root.items.every((o, k) => o.i === 5 * k &&\n"
                  "    o.t === String(o.i % 10).repeat(2000)));\n"
                  "s.close();\n"),
              "");
    EXPECT_EQ(out, std::to_string(count / 5) + " true\n");
    EXPECT_EQ(err, "");
    const auto problems = objstore_test::fsck(disk->durable, {.all_reachable = true, .copies_equal = true});
    EXPECT_TRUE(problems.empty()) << objstore_test::describe(problems);
  }
}

TEST_F(StorageModule, IteratorsStopSafelyAfterChangesAndClose) {
  // The set of key 5000 comes while it is partway through, so its next step throws instead of
  // going on over a changed index. The iterator it2 is made after that change and therefore works
  // until the close. Once the storage is closed, reading s.root still answers null, while
  // assigning to it throws like the other calls.
  ASSERT_EQ(
      run(opener("it.db") + "const i = s.createIndex('integer');\n"
                            "s.root = {i};\n"
                            "for (let k = 0; k < 2000; k++) i.set(k, {k});\n"
                            "const it = i[Symbol.iterator]();\n"
                            "print(it[Symbol.iterator]() === it, String(it), it.next().value.k, it.next().value.k);\n"
                            "i.set(5000, {k: 5000});\n"
                            "try { it.next(); } catch (e) { print(e.message); }\n"
                            "const it2 = i.select(10, 20);\n"
                            "it2.next();\n"
                            "globalThis.later = it2;\n"
                            "s.close();\n"
                            "try { later.next(); } catch (e) { print(e.message); }\n"
                            "try { i.get(1); } catch (e) { print(e.message); }\n"
                            "try { s.commit(); } catch (e) { print(e.message); }\n"
                            "try { s.createIndex('string'); } catch (e) { print(e.message); }\n"
                            "try { s.registerClass(class {}); } catch (e) { print(e.message); }\n"
                            "try { s.root = {}; } catch (e) { print(e.message); }\n"
                            "print(s.root);\n"),
      "");
  EXPECT_EQ(out,
            "true [object Storage.IndexIterator] 0 1\n"
            "the index changed while it was being iterated\n"
            "the iterator's storage is closed\n"
            "the index's storage is closed\n"
            "Storage is closed\nStorage is closed\nStorage is closed\nStorage is closed\n"
            "null\n");
}

TEST_F(StorageModule, RegisterClassWantsAConstructor) {
  // An arrow function cannot be called with new, so it cannot serve as a class. The error leaves s
  // open, and the next run registers Date on it and closes it.
  EXPECT_EQ(run(opener("c.db") + "s.registerClass(() => 1);"), "TypeError: reference to user defined class expected");
  ASSERT_EQ(run("s.registerClass(Date); s.close();"), "") << "a native constructor is accepted";
}

TEST_F(StorageModule, CommitOnAFullDiskRaisesAndKeepsTheLastCommit) {
  auto disk = std::make_shared<objstore_test::fault_disk>();
  bind_storage("s", disk);
  ASSERT_EQ(run("s.root = {v: 1}; s.commit();"), "");
  // The counter holds the number of writes done so far, so the very next one fails, after the
  // first commit is complete on the disk.
  disk->fail_write_at = disk->writes;  // ENOSPC from here on
  // The failed commit leaves v = 2 pending, and close() tries to save it and fails as well. Both
  // errors carry code 3, and being caught, they reach only the script.
  ASSERT_EQ(run("s.root.v = 2;\n"
                "try { s.commit(); } catch (e) { print(e.name, e.code, e.message.startsWith('Failed to write')); }\n"
                "try { s.close(); } catch (e) { print(e.name, e.code); }\n"),
            "");
  EXPECT_EQ(out, "Error 3 true\nError 3\n");
  EXPECT_EQ(err.find("Storage error"), std::string::npos) << "caught errors print nothing: " << err;
  // Only the durable image is carried to a new disk without the fault, as if the machine had been
  // started again. It must hold v = 1, the last value committed.
  objstore_test::image left = disk->durable;
  auto again = std::make_shared<objstore_test::fault_disk>(left);
  bind_storage("s2", again);
  clear();
  ASSERT_EQ(run("print(s2.root.v); s2.close();"), "");
  EXPECT_EQ(out, "1\n");
}

TEST_F(StorageModule, AFileSizeLimitFailsOneCommitAndLosesNothingCommitted) {
  // A script commits one indexed object per transaction into a file the
  // process may not grow past a limit (a full disk, as the system tells
  // it: EFBIG, SIGXFSZ ignored). The commit that reaches the limit raises;
  // later ones on the full disk too. Then the session ends (closed, left to
  // the collector) or the space comes back within it. The next open finds
  // every committed entry and value, the file passes fsck, and twenty more
  // transactions go through.
  struct row {
    const char* what;
    // The greatest file size in bytes: 320 << 10 is 327,680. It differs by row, so the failing
    // commit falls at a different point of the file's growth.
    rlim_t limit;
    const char* end;  // the rest of the session, under the limit
    // When true, the limit is lifted while the session is still open and its pending changes are
    // committed. When false, the session ends with the limit still in force.
    bool spaceReturns;
  };
  const row rows[] = {
      {"closed", 320 << 10, "try { s.close(); } catch (e) { print('close', e.code); }\n", false},
      {"left to the collector", 384 << 10, "globalThis.s = undefined; gc();\n", false},
      {"space comes back", 448 << 10, "", true},
  };
  struct sigaction ignore = {}, saved = {};
  // By default SIGXFSZ ends the process. Ignored, it lets the write fail with EFBIG, which the
  // store can report as an error.
  ignore.sa_handler = SIG_IGN;
  rlimit limit = {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  // Only the soft limit is lowered. The hard limit stays as it was, which is what allows an
  // ordinary process to raise the soft one again afterwards.
  const rlim_t soft = limit.rlim_cur;
  int n = 0;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string file = "full" + std::to_string(n++) + ".db";
    restart();
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &saved), 0);
    limit.rlim_cur = r.limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The answer is kept and checked only after the limit and the signal handler are restored,
    // because an ASSERT that returned here would leave both in force for the tests that follow.
    // The loop stops at the first failed commit, and its bound of 2000 lies far beyond what the
    // limit admits at 3,000 characters an object.
    std::string failure = run(opener(file) +
                              "s.root = {idx: s.createIndex('integer')}; s.commit();\n"
                              "globalThis.item = i => ({i, pad: String(i % 10).repeat(3000)});\n"
                              "let ok = 0, failed;\n"
                              "for (let i = 0; i < 2000 && !failed; i++) {\n"
                              "  s.root.idx.set(i, item(i));\n"
                              "  try { s.commit(); ok++; } catch (e) { failed = e; }\n"
                              "}\n"
                              "print(ok, failed.code, failed.message);\n"
                              "for (let j = 0; j < 2; j++) {\n"
                              "  s.root.idx.set(5000 + j, item(j));\n"
                              "  try { s.commit(); print('committed on a full disk'); } catch (e) { print(e.code); }\n"
                              "}\n" +
                              r.end);
    // Copied now because restart() empties the output.
    const std::string said = out;
    if (!r.spaceReturns) restart();  // the session's end, under the limit
    limit.rlim_cur = soft;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    ASSERT_EQ(sigaction(SIGXFSZ, &saved, nullptr), 0);
    ASSERT_EQ(failure, "");
    // The output starts with the number of successful commits, and atoi stops at the space after
    // it. With 57 commits the keys 0 to 56 are safe on disk and key 57 is the one that failed.
    const int committed = std::atoi(said.c_str());
    ASSERT_GT(committed, 10) << said;
    // Compares all that follows the count: the first failure with its message, then code 3 for
    // each of the two further attempts. Only the row whose end starts with "try" prints a line for
    // its close.
    EXPECT_EQ(said.substr(said.find(' ')),
              " 3 Failed to write page\n3\n3\n" + std::string(r.end[0] == 't' ? "close 3\n" : ""));
    int expected = committed;
    if (r.spaceReturns) {
      // The session goes on: what it could not commit is committed now.
      ASSERT_EQ(run("s.commit(); s.root.idx.set(6000, item(6000)); s.commit(); s.close();"), "");
      // With 57 commits that gives 61 entries: keys 0 to 56, then 57, 5000, 5001 and 6000.
      expected += 4;  // the one that failed, the two on the full disk, one more
    }
    // This check does not ask that all records be reachable, since a session that ended on a full
    // disk may leave some behind. The writable open below frees them, and the stricter check
    // follows it.
    EXPECT_TRUE(objstore_test::fsck_file(path(file)).empty())
        << objstore_test::describe(objstore_test::fsck_file(path(file)));
    restart();
    // Adding a comparison to whole counts 1 for true, so whole equals the length only if every pad
    // came back complete. The key committed - 1 is the last one whose commit succeeded before the
    // limit was met.
    ASSERT_EQ(run(opener(file) +
                  "const idx = s.root.idx;\n"
                  "let whole = 0;\n"
                  "for (const o of idx) whole += o.pad === String(o.i % 10).repeat(3000);\n"
                  "print(idx.length, whole, idx.get(0).i, idx.get(" +
                  std::to_string(committed - 1) +
                  ").i);\n"
                  "for (let i = 0; i < 20; i++) { idx.set(10000 + i, {i}); s.commit(); }\n"
                  "s.close();\n"),
              "");
    EXPECT_EQ(out,
              std::to_string(expected) + " " + std::to_string(expected) + " 0 " + std::to_string(committed - 1) + "\n");
    const auto problems = objstore_test::fsck_file(path(file), {.all_reachable = true, .copies_equal = true});
    EXPECT_TRUE(problems.empty()) << objstore_test::describe(problems);
    clear();
    // The twenty small transactions made after the recovery are counted in one more session, which
    // shows that they reached the file.
    ASSERT_EQ(run(opener(file) + "print(s.root.idx.length); s.close();"), "");
    EXPECT_EQ(out, std::to_string(expected + 20) + "\n");
  }
}

TEST_F(StorageModule, AnUntrustedContextCannotOpenFiles) {
  // The check is a hook shared beyond this test, and answering 0 refuses every context. It has to
  // be taken out again before another test opens a file, so the expectation between the two calls
  // is one that does not return on failure.
  js_storage_set_trust_check([](JSContext*) { return 0; });
  EXPECT_EQ(run(opener("u.db")), "TypeError: storage files are not available to an untrusted document");
  js_storage_set_trust_check(nullptr);
  EXPECT_EQ(access(path("u.db").c_str(), F_OK), -1) << "no file was made";
}

// --- across processes ----------------------------------------------------------------------

// What the writer stores and the reader checks, in one program text: the
// first process runs it with phase "write", a second one with "read".
const char* roundTrip = R"js(
import {open} from '@storage';
class Person {
  constructor(name) { this.name = name; }
  greet() { return 'hi ' + this.name; }
}
const s = open(FILE);
s.registerClass(Person);
if (PHASE === 'write') {
  const shared = {label: 'shared'};
  const root = {shared, again: shared, when: new Date(1700000000123), big: 2n ** 62n + 7n,
                bytes: new Uint8Array([0, 1, 255]).buffer, who: new Person('ann'),
                marks: ['', '\u0000x', '\u0001y', '\u0002z'], '': 'empty key'};
  root.self = root;
  shared.owner = root;
  const idx = {s: s.createIndex('string'), i: s.createIndex('integer', false), l: s.createIndex('long'),
               f: s.createIndex('float'), d: s.createIndex('date')};
  root.idx = idx;
  for (let k = 0; k < 700; k++) {
    const o = {k};
    idx.s.set('key' + k, o); idx.i.set(k % 50, o); idx.l.set(BigInt(k) * 1000000000000n, o);
    idx.f.set(k / 8, o); idx.d.set(new Date(k * 86400000), o);
  }
  s.root = root;
} else {
  const r = s.root;
  const check = (what, ok) => { if (!ok) throw new Error('wrong ' + what); };
  check('shared', r.shared === r.again && r.shared.owner === r && r.self === r);
  check('date', r.when instanceof Date && r.when.getTime() === 1700000000123);
  check('bigint', r.big === 2n ** 62n + 7n);
  check('bytes', new Uint8Array(r.bytes).join() === '0,1,255');
  check('class', r.who instanceof Person && r.who.greet() === 'hi ann');
  check('marks', r.marks.join('|') === ['', '\u0000x', '\u0001y', '\u0002z'].join('|'));
  check('empty key', r[''] === 'empty key');
  const {s: si, i, l, f, d} = r.idx;
  check('string index', si.get('key123').k === 123 && si.length === 700);
  check('integer index', i.get(7).length === 14 && i.get(7).every(o => o.k % 50 === 7));
  check('long index', l.get(5n * 1000000000000n).k === 5);
  check('float index', f.get(12.5).k === 100);
  check('date index', Array.from(d.select(new Date(0), new Date(2 * 86400000)), o => o.k).join() === '0,1,2');
  check('same objects', si.get('key9') === l.get(9n * 1000000000000n));
  print('read back');
}
s.close();
)js";

TEST(StorageProcessChild, Run) {
  const char* phase = std::getenv("DRAVIN_STORAGE_PHASE");
  // In an ordinary run of the whole program no phase is set and this test steps aside. runPhase
  // sets both variables and selects this test alone.
  if (!phase) GTEST_SKIP() << "run by StorageProcess in a process of its own";
  JSRuntime* rt = JS_NewRuntime();
  JSContext* ctx = JS_NewContext(rt);
  std::string out;
  ASSERT_EQ(storage_test::setup_script_context(ctx, &out), 0);
  JSValue global = JS_GetGlobalObject(ctx);
  // The program text reads FILE and PHASE as global names. JS_SetPropertyStr takes over the new
  // strings, so only the reference to the global object is freed here.
  JS_SetPropertyStr(ctx, global, "FILE", JS_NewString(ctx, std::getenv("DRAVIN_STORAGE_FILE")));
  JS_SetPropertyStr(ctx, global, "PHASE", JS_NewString(ctx, phase));
  JS_FreeValue(ctx, global);
  // An expectation that goes on after a failure, so that the script's output is still printed for
  // the parent and the context is freed before its runtime.
  EXPECT_EQ(storage_test::run_module(ctx, roundTrip), "");
  std::printf("%s", out.c_str());
  JS_FreeContext(ctx);
  JS_FreeRuntime(rt);
}

// Runs this test program again in a new process for one phase.
int runPhase(const std::string& phase, const std::string& file, std::string& output) {
  const std::string outFile = file + "." + phase + ".out";
  std::string self(4096, '\0');
  // readlink answers the length and writes no terminating zero, so the string is cut to that
  // length before it serves as a path.
  self.resize(size_t(readlink("/proc/self/exe", self.data(), self.size())));
  std::string filter = "--gtest_filter=StorageProcessChild.Run";
  // The strings are named variables because env keeps bare pointers into them, which must stay
  // valid until posix_spawn has returned.
  std::string phaseVar = "DRAVIN_STORAGE_PHASE=" + phase, fileVar = "DRAVIN_STORAGE_FILE=" + file;
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(phaseVar.data());
  env.push_back(fileVar.data());
  env.push_back(nullptr);
  char* argv[] = {self.data(), filter.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Sends the child's standard output to the file, emptied first if it exists. Standard error is
  // left alone and still goes where the parent's does.
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid;
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  // The output file is read only after the child has ended, so its text is complete.
  waitpid(pid, &status, 0);
  const std::vector<uint8_t> bytes = objstore_test::read_file(outFile);
  output.assign(bytes.begin(), bytes.end());
  // A test program exits with 0 when its tests pass and 1 when one fails. A child ended by a
  // signal has no exit code and answers -1, as does one that could not be started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StorageProcess, AGraphAndItsIndexesSurviveAFreshProcess) {
  objstore_test::temp_dir dir;
  const std::string file = dir.file("round.db");
  std::string output;
  ASSERT_EQ(runPhase("write", file, output), 0) << output;
  // Checks the file between the two processes, just as the writer's close left it and before the
  // reader opens it.
  EXPECT_TRUE(objstore_test::fsck_file(file, {.all_reachable = true, .copies_equal = true}).empty());
  ASSERT_EQ(runPhase("read", file, output), 0) << output;
  // An exit code of 0 would also come from a child whose test was skipped, so the line printed
  // after the last check is what proves that the reading took place.
  EXPECT_NE(output.find("read back"), std::string::npos) << output;
}

}  // namespace
