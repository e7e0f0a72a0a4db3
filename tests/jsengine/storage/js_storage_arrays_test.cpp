// Array records in pieces: what a commit writes against the array's size,
// stores of the whole-record form that earlier engines wrote, pieces that
// survive every kind of change and a reopen, heads and pieces a hostile
// file damages, and the bound on what written objects keep in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/jsengine/storage/js_storage.h"
#include "engine/jsengine/storage/js_storage_record.h"
#include "engine/jsengine/storage/objstore/db_store.h"
#include "tests/support/objstore_fault_file.h"
#include "tests/support/objstore_fsck.h"
#include "tests/support/storage_fixture.h"

namespace {

using storage_test::storage_script_test;

void quietHandler(int, const char*) {}

// Writes records straight through the database interface, as an earlier
// engine or a hostile file would have them.
struct raw_store {
  dbStore* db;
  explicit raw_store(const std::string& path) : db(objstore_open_store(path.c_str(), 0, quietHandler, true)) {}
  ~raw_store() {
    objstore_commit_store(db);
    objstore_close_store(db);
  }
  // A record of the empty class name: one field of the array type and
  // the values given by `put`, `count` of them.
  void array(oid_t handle, const char* field, uint32_t count, const std::function<void(objstore_store_handle*)>& put) {
    objstore_store_handle* h = objstore_store_begin(db, handle, "");
    objstore_store_field(h, field, objstore_array_type, nullptr, count);
    put(h);
    ASSERT_TRUE(objstore_store_end(h));
  }
  static void integer(objstore_store_handle* h, int32_t v) { objstore_store_element(h, objstore_integer_type, &v, 0); }
  static void ref(objstore_store_handle* h, oid_t v, uint32_t type = objstore_array_ref_type) {
    objstore_store_element(h, type, &v, 0);
  }
};

struct StorageArrays : storage_script_test {
  std::string opener(const std::string& file) {
    return "import {open} from '@storage';\nglobalThis.s = open('" + path(file) + "');\n";
  }
  std::string text(const std::string& expr) {
    const std::string src = "String(" + expr + ")";
    JSValue v = JS_Eval(ctx, src.c_str(), src.size(), "<expr>", JS_EVAL_TYPE_GLOBAL);
    const char* t = JS_ToCString(ctx, v);
    std::string r = t ? t : "<exception>";
    JS_FreeCString(ctx, t);
    JS_FreeValue(ctx, v);
    return r;
  }
  js_storage* storage(const std::string& expr) {
    JSValue v = JS_Eval(ctx, expr.c_str(), expr.size(), "<expr>", JS_EVAL_TYPE_GLOBAL);
    void* st = nullptr;
    JS_GetPersistent(v, &st, nullptr);
    JS_FreeValue(ctx, v);
    return static_cast<js_storage*>(st);
  }
  int status(const std::string& expr) {
    JSValue v = JS_Eval(ctx, expr.c_str(), expr.size(), "<expr>", JS_EVAL_TYPE_GLOBAL);
    const int st = JS_GetPersistent(v, nullptr, nullptr);
    JS_FreeValue(ctx, v);
    return st;
  }
  // The first field's name of a record.
  static std::string firstField(const std::string& file, oid_t handle) {
    dbStore* db = objstore_open_store(file.c_str(), 0, quietHandler, false);
    std::string name = "<none>";
    if (objstore_load_handle* h = objstore_load_begin(db, handle)) {
      if (const char* f = objstore_load_next_field(h)) {
        name = f;
        objstore_load_end(h);
      }
    }
    objstore_close_store(db);
    return name;
  }
  static oid_t rootOf(const std::string& file) {
    dbStore* db = objstore_open_store(file.c_str(), 0, quietHandler, false);
    const oid_t root = objstore_root_handle(db);
    objstore_close_store(db);
    return root;
  }
};

TEST_F(StorageArrays, ACommitWritesTheSameWhateverTheArrayHolds) {
  // The notes pattern: one object pushed and committed at a time. What one
  // such commit writes (bytes through the file) must not follow the list's
  // length, it flushes its pages and then its header, and the list is not
  // read again for a push.
  auto bytesOfOnePush = [this](int held, uint64_t& loads) {
    auto disk = std::make_shared<objstore_test::fault_disk>();
    bind_storage("s", disk);
    EXPECT_EQ(run("globalThis.note = i => ({text: 'n'.repeat(200), i});\n"
                  "s.root = {notes: []};\n"
                  "for (let i = 0; i < " +
                  std::to_string(held) +
                  "; i++) s.root.notes.push(note(i));\n"
                  "s.commit();\n"
                  "for (let i = 0; i < 3; i++) { s.root.notes.push(note(i)); s.commit(); }\n"),
              "");
    js_storage* st = storage("s.root");
    const uint64_t loadsBefore = st->loads;
    const size_t from = disk->log.size();
    EXPECT_EQ(run("s.root.notes.push(note(-1)); s.commit();"), "");
    loads = st->loads - loadsBefore;
    uint64_t bytes = 0;
    int flushes = 0;
    for (size_t i = from; i < disk->log.size(); ++i) {
      bytes += disk->log[i].write.data.size();
      flushes += disk->log[i].flush;
    }
    // The pages, then the switching header, each made durable.
    EXPECT_EQ(flushes, 2) << "with " << held << " notes";
    EXPECT_EQ(run("s.close();"), "");
    const auto problems = objstore_test::fsck(disk->durable, {.copies_equal = true});
    EXPECT_TRUE(problems.empty()) << objstore_test::describe(problems);
    return bytes;
  };
  uint64_t smallLoads = 0, bigLoads = 0;
  const uint64_t small = bytesOfOnePush(300, smallLoads), big = bytesOfOnePush(20000, bigLoads);
  EXPECT_LE(big, small + 4096) << "a push and commit on 20,000 notes wrote " << big << " bytes, on 300 " << small;
  EXPECT_EQ(smallLoads, 0u);
  EXPECT_EQ(bigLoads, 0u) << "the list stays loaded across commits";
}

TEST_F(StorageArrays, AWholeRecordOfAnEarlierEngineReadsBackAndBecomesPiecesAtItsFirstChange) {
  const int n = 700;
  {
    raw_store raw(path("old.db"));
    const oid_t list = objstore_new_handle(raw.db), note = objstore_new_handle(raw.db);
    objstore_store_handle* h = objstore_store_begin(raw.db, note, "Object");
    objstore_store_field(h, ".", objstore_map_type, nullptr, 1);
    objstore_store_element(h, objstore_string_type, "k", 1);
    raw_store::integer(h, 7);
    ASSERT_TRUE(objstore_store_end(h));
    raw.array(list, ".", n, [&](objstore_store_handle* h) {
      for (int i = 0; i < n; ++i) {
        if (i % 100 == 0) {
          raw_store::ref(h, note, objstore_object_ref_type);
        } else if (i % 2) {
          const std::string t = "t" + std::to_string(i);
          objstore_store_element(h, objstore_string_type, t.data(), uint32_t(t.size()));
        } else {
          raw_store::integer(h, i);
        }
      }
    });
    objstore_set_root_handle(raw.db, list);
  }
  const oid_t root = rootOf(path("old.db"));
  const std::string expect = "let ok = s.root.length === " + std::to_string(n) +
                             ";\n"
                             "s.root.forEach((v, i) => { ok = ok && (i % 100 === 0 ? v.k === 7 && v === s.root[0] :"
                             " i % 2 ? v === 't' + i : v === i); });\n";
  ASSERT_EQ(run(opener("old.db") + expect + "print(ok);\ns.close();\n"), "");
  EXPECT_EQ(out, "true\n");
  EXPECT_EQ(firstField(path("old.db"), root), ".") << "reading changes nothing";
  clear();
  ASSERT_EQ(run(opener("old.db") + "s.root.push(1); s.root.pop(); s.root[1] = 't1'; s.commit(); s.close();\n"), "");
  EXPECT_EQ(firstField(path("old.db"), root), "version") << "written in pieces";
  restart();
  ASSERT_EQ(run(opener("old.db") + expect + "print(ok);\ns.close();\n"), "");
  EXPECT_EQ(out, "true\n");
  EXPECT_EQ(err, "");
  EXPECT_TRUE(objstore_test::fsck_file(path("old.db"), {.all_reachable = true, .copies_equal = true}).empty());
}

TEST_F(StorageArrays, PiecesSurviveEveryChangeAndAReopen) {
  // Each change is made to the stored list and to a plain copy, then
  // committed; after each the store is reopened (a writable open collects
  // what the root does not reach) and the list must be the copy. JSON text
  // compares them: holes and undefined become null in both, as storing
  // makes them. The open reports the objects a change took out of the list
  // as records no longer reached.
  const char* changes[] = {
      "a.push(...Array.from({length: 600}, (_, i) => i % 3 ? 'x' + i : {o: i}))",
      "a.push(1)",
      "a[10] = 'changed'",
      "a.splice(300, 0, ...Array(5).fill('in'))",
      "a.splice(20, 40)",
      "a.splice(520, 1, 'a', 'b', 'c')",
      "a.unshift('first')",
      "a.shift(); a.shift()",
      "a.pop()",
      "a.reverse()",
      "a.sort((x, y) => String(x).localeCompare(String(y)))",
      "a.copyWithin(0, 400, 450)",
      "delete a[100]",
      "a[a.length + 20] = 'past a gap'",
      "a.fill(0, 50, 60)",
      "a.length = 300",
      "a.length = 200",
      "a.push(...Array(400).fill(2))",
      "a.length = 0",
      "a.push(...Array.from({length: 900}, (_, i) => i))",
  };
  ASSERT_EQ(run(opener("p.db") + "s.root = {a: []}; s.close();\n"), "");
  std::string copy = "[]";
  for (const char* change : changes) {
    SCOPED_TRACE(change);
    restart();
    ASSERT_EQ(run(opener("p.db") + "globalThis.c = " + copy +
                  ";\n"
                  "{ const a = c; " +
                  change +
                  "; }\n"
                  "{ const a = s.root.a; " +
                  change +
                  "; }\n"
                  "s.commit();\n"
                  "print(JSON.stringify(c));\n"
                  "s.close();\n"),
              "");
    copy = out.substr(0, out.size() - 1);
    clear();
    restart();
    ASSERT_EQ(run(opener("p.db") + "print(JSON.stringify(s.root.a)); s.close();\n"), "");
    EXPECT_EQ(out, copy + "\n");
    EXPECT_EQ(err.find("Storage error"), std::string::npos) << err;
    // Objects the change took out of the list went at this open; a piece
    // the list let go of must have gone with the change itself.
    const auto problems = objstore_test::fsck_file(path("p.db"), {.all_reachable = true, .copies_equal = true});
    EXPECT_TRUE(problems.empty()) << objstore_test::describe(problems);
  }
  // The same changes in one session, each committed, the list loaded all
  // along: the shadow of what was written must follow every one.
  ASSERT_EQ(run(opener("q.db") + "s.root = {a: []}; s.commit();\n"), "");
  for (const char* change : changes) {
    ASSERT_EQ(run(std::string("{ const a = s.root.a; ") + change + "; }\ns.commit();\n"), "") << change;
  }
  EXPECT_EQ(storage("s.root")->loads, 0u);
  ASSERT_EQ(run("s.close();"), "");
  clear();
  restart();
  ASSERT_EQ(run(opener("q.db") + "print(JSON.stringify(s.root.a)); s.close();\n"), "");
  EXPECT_EQ(out, copy + "\n");
}

TEST_F(StorageArrays, DamagedHeadsAndPiecesAreRefusedWithAnError) {
  // A list of 600 integers in pieces, then its head rewritten as a hostile
  // file would have it. Opening and reading never crash; reading the list
  // raises an Error with the database's code and the fault's text (never a
  // shorter list), and every read raises it again.
  const std::string probe =
      "const read = () => { try { return String(s.root.length) } catch (e) { return e.code + ' ' + e.message } };\n"
      "print(read()); print(read() === read());\n"
      // the open's collection may have freed what the damaged record no
      // longer names: the close writes none of it
      "try { s.close() } catch (e) { print('close:', e.message) }\n";
  ASSERT_EQ(run(opener("good.db") + "s.root = Array.from({length: 600}, (_, i) => i); s.close();\n"), "");
  const std::vector<uint8_t> good = objstore_test::read_file(path("good.db"));
  const oid_t head = rootOf(path("good.db"));
  // The pieces of the good file, from its head.
  std::vector<std::pair<oid_t, int32_t>> pieces;
  {
    dbStore* db = objstore_open_store(path("good.db").c_str(), 0, quietHandler, false);
    objstore_load_handle* h = objstore_load_begin(db, head);
    ASSERT_NE(h, nullptr);
    for (int f = 0; f < 3; ++f) ASSERT_NE(objstore_load_next_field(h), nullptr);
    uint32_t count;
    objstore_load_value(h, nullptr, nullptr, &count);
    for (uint32_t i = 0; i < count / 2; ++i) {
      const void* v;
      oid_t piece;
      int32_t n;
      objstore_load_next_element(h);
      objstore_load_value(h, nullptr, &v, nullptr);
      std::memcpy(&piece, v, 4);
      objstore_load_next_element(h);
      objstore_load_value(h, nullptr, &v, nullptr);
      std::memcpy(&n, v, 4);
      pieces.push_back({piece, n});
    }
    objstore_load_end(h);
    objstore_close_store(db);
  }
  ASSERT_EQ(pieces.size(), 3u);
  using pieceList = std::vector<std::pair<oid_t, int32_t>>;
  struct hostile {
    const char* why;
    int32_t version;
    int64_t length;
    pieceList list;
    const char* error;
  };
  const oid_t a = pieces[0].first, b = pieces[1].first, c = pieces[2].first;
  const int32_t na = pieces[0].second, nb = pieces[1].second, nc = pieces[2].second;
  const hostile cases[] = {
      {"a newer version", 3, 600, pieces, "Array record of a newer format"},
      {"version 1", 1, 600, pieces, "Bad array record"},
      {"a length the pieces do not add up to", 2, 601, pieces, "Bad array record"},
      {"a length past 2^32", 2, int64_t(1) << 40, pieces, "Bad array record"},
      {"a negative count", 2, 600, {{a, na}, {b, -1}, {c, 600 - na + 1}}, "Bad array record"},
      {"a piece named twice", 2, 2 * na, {{a, na}, {a, na}}, "Bad array record"},
      {"the head as its own piece", 2, 600, {{a, na}, {head, nb}, {c, nc}}, "Bad array record"},
      {"a count the piece does not hold", 2, 600, {{a, na + 50}, {b, nb - 50}, {c, nc}}, "Bad array record"},
      {"a piece that is no record", 2, 600, {{a, na}, {b, nb}, {0x7FFFFF, nc}}, "Bad object handle"},
  };
  for (const hostile& h : cases) {
    SCOPED_TRACE(h.why);
    objstore_test::write_file(path("bad.db"), good);
    {
      raw_store raw(path("bad.db"));
      objstore_store_handle* w = objstore_store_begin(raw.db, head, "");
      objstore_store_field(w, "version", objstore_integer_type, &h.version, 0);
      objstore_store_field(w, "length", objstore_long_type, &h.length, 0);
      objstore_store_field(w, "pieces", objstore_array_type, nullptr, uint32_t(2 * h.list.size()));
      for (const auto& [piece, n] : h.list) {
        raw_store::ref(w, piece);
        raw_store::integer(w, n);
      }
      ASSERT_TRUE(objstore_store_end(w));
    }
    clear();
    ASSERT_EQ(run(opener("bad.db") + probe), "");
    EXPECT_EQ(out.substr(0, out.find("close:")), "4 " + std::string(h.error) + "\ntrue\n");
    EXPECT_EQ(err.find(h.error), std::string::npos) << "the script caught it: nothing is printed\n" << err;
  }
  // A piece that is some other record: the root's list made of an object.
  objstore_test::write_file(path("bad.db"), good);
  {
    raw_store raw(path("bad.db"));
    objstore_store_handle* w = objstore_store_begin(raw.db, b, "Object");
    objstore_store_field(w, ".", objstore_map_type, nullptr, 0);
    ASSERT_TRUE(objstore_store_end(w));
  }
  clear();
  ASSERT_EQ(run(opener("bad.db") + probe), "");
  EXPECT_EQ(out.substr(0, out.find("close:")), "4 Bad array record\ntrue\n");
  // A piece's element count torn short of its record.
  objstore_test::write_file(path("bad.db"), good);
  {
    raw_store raw(path("bad.db"));
    raw.array(c, "*", uint32_t(nc), [](objstore_store_handle* h) {
      for (int i = 0; i < 40; ++i) raw_store::integer(h, i);
    });
  }
  clear();
  ASSERT_EQ(run(opener("bad.db") + probe), "");
  EXPECT_EQ(out.substr(0, out.find("close:")), "4 Bad object record\ntrue\n");
  EXPECT_EQ(err.find("Storage error"), std::string::npos) << "the script caught it: nothing is printed\n" << err;
}

// A stored record that cannot be read is never taken for data: the script
// gets an Error it can catch at every use, a change of the object fails
// the same way (nothing is marked for writing), and the storage refuses to
// commit over the damage, so the next open finds it again instead of a
// shorter list written back; the application repairs by replacing what it
// lost and committing with {repair: true}.
TEST_F(StorageArrays, ADamagedRecordRaisesAndIsNotCommittedOver) {
  ASSERT_EQ(run(opener("two.db") + "s.root = {list: Array.from({length: 2000}, (_, i) => i), note: 'kept'};\n"
                                   "s.close();\n"),
            "");
  const std::vector<uint8_t> good = objstore_test::read_file(path("two.db"));
  auto le32 = [&](size_t at) { return tool::get_le32(good.data() + at); };
  // Every record of the file that carries a checksum.
  std::vector<std::pair<size_t, size_t>> records;
  {
    dbStore* db = objstore_open_store(path("two.db").c_str(), 0, quietHandler, false);
    const dbRootRecord r = db->getHeader().root[db->getHeader().rootIndex];
    objstore_close_store(db);
    for (oid_t h = dbFirstUserHandle; h < r.handlesUsed; ++h) {
      const uint32_t e = le32(r.indexPos + 4 * h);
      if (!e || (e & 5)) continue;
      const size_t pos = e & ~31u;
      if (le32(pos) & dbCheckedRecordFlag) records.push_back({pos, le32(pos + 4)});
    }
  }
  ASSERT_EQ(records.size(), 10u) << "the root, the list's head and its eight pieces";
  const std::string probe =
      "const tries = [() => s.root.list.length, () => s.root.list[1500], () => s.root.note,\n"
      "               () => s.root.list.push(1), () => { s.root.list[3] = 7 }];\n"
      "const seen = new Set();\n"
      "for (const t of tries) try { t() } catch (e) { seen.add(e.code + ' ' + e.message) }\n"
      "print([...seen].join('|') || 'nothing raised');\n"
      "s.root = {replaced: true};\n"
      "try { s.commit(); print('committed') } catch (e) { print('commit:', e.code, e.message) }\n"
      "try { s.close(); print('closed') } catch (e) { print('close:', e.message) }\n";
  // One bit flipped in the middle of each record's body: whatever it falls
  // on (a count, a value, a length, a key) the record's checksum finds it.
  for (const auto& [pos, size] : records) {
    std::vector<uint8_t> bad = good;
    bad[pos + dbCheckedHeaderSize + (size - dbCheckedHeaderSize) / 2] ^= 0x10;
    objstore_test::write_file(path("bad.db"), bad);
    clear();
    ASSERT_EQ(run(opener("bad.db") + probe), "");
    SCOPED_TRACE(out);
    EXPECT_NE(out.find("4 Bad object record"), std::string::npos);
    EXPECT_NE(out.find("commit: 4 Damaged records found: commit refused"), std::string::npos);
    EXPECT_NE(out.find("close: Damaged records found: commit refused"), std::string::npos)
        << "the replaced root is not written at the close either";
    // and the next open finds the same damage, not a list written back
    clear();
    ASSERT_EQ(run(opener("bad.db") + "try { print(s.root.list.length, s.root.note) } catch (e) { print(e.message) }\n"
                                     "s.close();\n"),
              "");
    EXPECT_EQ(out, "Bad object record\n");
  }
  // The list's last piece damaged: the list raises at every use, the note
  // still reads; dropping the list and committing with repair writes a
  // store whose next open finds nothing wrong.
  std::vector<uint8_t> bad = good;
  const auto& last = records.back();
  bad[last.first + last.second - 1] ^= 0x01;
  objstore_test::write_file(path("bad.db"), bad);
  clear();
  ASSERT_EQ(run(opener("bad.db") + "print(s.root.note);\n"
                                   "try { s.root.list.length; print('read') } catch (e) { print(e.code, e.message) }\n"
                                   "s.root.list = ['replaced'];\n"
                                   "try { s.commit() } catch (e) { print(e.message) }\n"
                                   "s.commit({repair: true}); s.close();\n"),
            "");
  EXPECT_EQ(out, "kept\n4 Bad object record\nDamaged records found: commit refused\n");
  clear();
  ASSERT_EQ(run(opener("bad.db") + "print(JSON.stringify(s.root)); s.root.more = 1; s.commit(); s.close();\n"), "");
  EXPECT_EQ(out, "{\"list\":[\"replaced\"],\"note\":\"kept\"}\n");
  EXPECT_EQ(err.find("Storage error"), std::string::npos) << err;
}

TEST_F(StorageArrays, WrittenObjectsStayWithinTheResidentBudget) {
  // With a small budget a commit drops the clean objects written longest
  // ago; the list pushed to at each commit stays loaded, and a dropped
  // object reads back whole.
  ASSERT_EQ(run(opener("m.db") + "s.root = {notes: []}; s.commit();\n"), "");
  js_storage* st = storage("s.root");
  ASSERT_NE(st, nullptr);
  st->residentBudget = 16 * 1024;
  ASSERT_EQ(run("globalThis.notes = s.root.notes;\n"
                "for (let i = 0; i < 400; i++) { notes.push({i, text: 't'.repeat(100)}); s.commit(); }\n"),
            "");
  EXPECT_LE(st->residentBytes, st->residentBudget);
  EXPECT_EQ(status("notes"), JS_PERSISTENT_LOADED);
  EXPECT_EQ(status("notes[0]"), JS_PERSISTENT_NOT_LOADED) << "written first, dropped";
  EXPECT_EQ(status("notes[399]"), JS_PERSISTENT_LOADED) << "written last, kept";
  EXPECT_EQ(st->loads, 0u) << "no push read the list again";
  EXPECT_EQ(text("notes.every((o, i) => o.i === i && o.text.length === 100)"), "true");
  EXPECT_GT(st->loads, 100u) << "the dropped notes were read again";
  // A budget that nothing fits: every commit drops the list itself, and a
  // walk over it that commits as it goes still sees every note once.
  st->residentBudget = 1;
  clear();
  ASSERT_EQ(run("let n = 0;\n"
                "for (const o of notes) {\n"
                "  if (o.i !== n++) throw new Error('note ' + o.i + ' at ' + (n - 1));\n"
                "  if (n % 50 === 0) { o.seen = n; s.commit(); }\n"
                "}\n"
                "print(n, notes[49].seen, notes.length);\n"),
            "");
  EXPECT_EQ(out, "400 50 400\n");
  EXPECT_EQ(status("notes[0]"), JS_PERSISTENT_NOT_LOADED) << "dropped again by the walk's last commit";
  ASSERT_EQ(run("s.close();"), "");
}

TEST_F(StorageArrays, AStoredArrayThatHoldsItsStorageIsCollectedWithIt) {
  // The elements an array's pieces were written with are held for the
  // next write; they must not keep a storage nothing else reaches alive.
  ASSERT_EQ(run("import {open} from '@storage';\n"
                "(() => {\n"
                "  const s = open('" +
                path("c.db") +
                "');\n"
                "  s.root = {list: Array.from({length: 600}, (_, i) => ({i}))};\n"
                "  s.root.list[3].back = s.root.list;\n"
                "  s.root.list.push(s);\n"
                "  s.commit();\n"
                "})();\n"
                "gc();\n"),
            "");
  EXPECT_TRUE(objstore_test::fsck_file(path("c.db"), {.copies_equal = true}).empty()) << "closed by the collector";
  restart();
  ASSERT_EQ(run(opener("c.db") + "print(s.root.list.length, s.root.list[3].back === s.root.list); s.close();"), "");
  EXPECT_EQ(out, "601 true\n");
}

}  // namespace
