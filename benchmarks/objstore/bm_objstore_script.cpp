// The script storage: objects put into a unique string index and an
// integer index from script (100,000, 1,000 to a commit), then random
// lookups by string key that read a property of the object found, and
// range scans of 100 integer keys that read each object's property. SQLite
// holds the same objects as rows of a table with the same two indexes,
// driven from C.
//
// Space: notes of 200 characters pushed onto a list and committed one at a
// time (3,000), then the file's size against the same notes written in
// one go and against SQLite's file (a row per note, committed singly). Then
// one object of 100,000 characters replaced and committed 500 times: the
// file while the storage is open and after it closed, against SQLite's
// after as many updates of one row.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "benchmarks/objstore/bm_objstore.h"
#include "engine/jsengine/storage/js_storage.h"
#include "tools/dvjs_run/dvjs_run_lib.h"

namespace {

// Times the script storage against SQLite in both journal modes. Two entry points each make one
// script object, feed it module texts through run(), and hand bm_run bodies that take a column
// number: 0 is the storage, 1 SQLite with a journal, anything else SQLite with a WAL. Each text
// runs as its own module, so its let and const names end with it; what a later text or global()
// needs goes on globalThis. The lookup phases end by comparing sums, the space phases by printing
// file sizes.
struct script {
  JSRuntime* rt;
  JSContext* ctx;
  script() {
    rt = JS_NewRuntime();
    ctx = JS_NewContext(rt);
    if (dvjs_run::setup_context(ctx, nullptr) < 0 || !js_storage_module_create(ctx, "@storage")) std::exit(1);
  }
  // The context belongs to the runtime, so it is freed first.
  ~script() {
    JS_FreeContext(ctx);
    JS_FreeRuntime(rt);
  }
  // A failed script ends the whole process with status 1, so code after a call can count on the
  // text having run to its end.
  void run(const std::string& text) {
    std::string error;
    if (dvjs_run::run_module_text(ctx, text, "bm.mjs", &error) < 0) {
      std::fprintf(stderr, "script: %s\n", error.c_str());
      std::exit(1);
    }
  }
  // Reads a number left on globalThis. Both JS_GetGlobalObject and JS_GetPropertyStr hand over a
  // reference, so both are freed here. The value passes through a double, which is exact for whole
  // numbers up to 2^53, far above the sums kept here.
  uint64_t global(const char* name) {
    JSValue g = JS_GetGlobalObject(ctx);
    JSValue v = JS_GetPropertyStr(ctx, g, name);
    double d = 0;
    JS_ToFloat64(ctx, &d, v);
    JS_FreeValue(ctx, v);
    JS_FreeValue(ctx, g);
    return uint64_t(d);
  }
};

}  // namespace

// The phases depend on their order: the first fills the indexes and tables that the other two
// read. Answers 0 when all three stores gave the same sum, else 1.
int bm_script_phases(const bm_options& o) {
  // The floor of 200 keeps N - 100, the divisor that picks where a range starts, well above zero.
  // With n = 200 a range starts at 0 to 99 and ends at 198 at the latest, so it always has its
  // full 100 keys.
  const size_t n = o.n(100000) < 200 ? 200 : o.n(100000), lookups = o.n(100000), ranges = o.n(10000);
  const std::string file = o.base + ".script.db";
  std::remove(file.c_str());
  script js;
  // Leaves the open storage and its indexes on globalThis for the later texts. The file path is
  // pasted between single quotes, so it must hold no quote or backslash. skey must build the same
  // keys as the text lambda below: 42 gives k000000042 in both.
  js.run(
      "import {open} from '@storage';\n"
      "globalThis.N = " +
      std::to_string(n) +
      ";\n"
      "globalThis.PAD = 'p'.repeat(80);\n"
      "globalThis.skey = k => 'k' + String(k).padStart(9, '0');\n"
      "globalThis.s = open('" +
      file +
      "');\n"
      "globalThis.idx = s.createIndex('string');\n"
      "globalThis.ii = s.createIndex('integer', false);\n"
      "s.root = {idx, ii};\n"
      "s.commit();\n");

  // One SQLite database with its statements prepared once and reused by the phases. The tables and
  // indexes are made first because prepare compiles against the schema that exists at that moment.
  struct peer {
    bm_sqlite sql;
    sqlite3_stmt *ins, *byKey, *range;
    // Runs on through both the lookup and the range phase, and is compared at the end with
    // lookupSum plus rangeSum. It is added to while the script's globals are overwritten, so the
    // totals agree only if each reading body is called once per column.
    uint64_t sum = 0;
    peer(const std::string& path, bool wal) : sql(path, wal) {
      sql.exec("CREATE TABLE obj(id INTEGER PRIMARY KEY, s TEXT, i INTEGER, n INTEGER, pad TEXT)");
      sql.exec("CREATE UNIQUE INDEX obj_s ON obj(s)");
      sql.exec("CREATE INDEX obj_i ON obj(i)");
      ins = sql.prepare("INSERT INTO obj(s, i, n, pad) VALUES(?, ?, ?, ?)");
      byKey = sql.prepare("SELECT n FROM obj WHERE s=?");
      range = sql.prepare("SELECT n FROM obj WHERE i BETWEEN ? AND ? ORDER BY i");
    }
  } journal(o.base + ".script.sqlite-journal", false), wal(o.base + ".script.sqlite-wal", true);
  const std::string pad(80, 'p');
  auto text = [](size_t k) {
    char b[32];
    std::snprintf(b, sizeof b, "k%09zu", k);
    return std::string(b);
  };

  bm_run("script storage (ops/s)", {
                                       {"objects into a string and an integer index", n,
                                        [&](int i) {
                                          if (i == 0) {
                                            // 7919 is prime, so unless N is a multiple of it the
                                            // keys (i * 7919) % N visit each of 0 to N - 1 once,
                                            // out of order. With N = 100000, i = 1 gives 7919 and
                                            // i = 13 gives 102947 % 100000 = 2947. The last commit
                                            // takes in the remainder when N is not a multiple of
                                            // 1000.
                                            js.run(
                                                "for (let i = 0; i < N; i++) {\n"
                                                "  const k = (i * 7919) % N, o = {n: k, pad: PAD};\n"
                                                "  idx.set(skey(k), o); ii.set(k, o);\n"
                                                "  if ((i + 1) % 1000 === 0) s.commit();\n"
                                                "}\n"
                                                "s.commit();\n");
                                            return;
                                          }
                                          peer& p = i == 1 ? journal : wal;
                                          p.sql.exec("BEGIN");
                                          for (size_t j = 0; j < n; ++j) {
                                            const size_t k = (j * 7919) % n;
                                            const std::string key = text(k);
                                            // The key is a local of this pass, so SQLite is told
                                            // to copy it; pad outlives the statement's use and is
                                            // bound without a copy.
                                            sqlite3_bind_text(p.ins, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
                                            sqlite3_bind_int(p.ins, 2, int(k));
                                            // The property read back later is the key itself, so a
                                            // sum shows which objects were found and not just how
                                            // many.
                                            sqlite3_bind_int(p.ins, 3, int(k));
                                            sqlite3_bind_text(p.ins, 4, pad.data(), int(pad.size()), SQLITE_STATIC);
                                            bm_sqlite::step(p.ins);
                                            if ((j + 1) % 1000 == 0) {
                                              p.sql.exec("COMMIT");
                                              // A new transaction is opened at once, so the COMMIT
                                              // after the loop has one to end even when n is a
                                              // multiple of 1000 and nothing is left in it.
                                              p.sql.exec("BEGIN");
                                            }
                                          }
                                          p.sql.exec("COMMIT");
                                        }},
                                       {"lookup by string key, reading the object", lookups,
                                        [&](int i) {
                                          if (i == 0) {
                                            js.run(
                                                "let sum = 0;\n"
                                                "for (let j = 0; j < " +
                                                std::to_string(lookups) +
                                                "; j++) sum += idx.get(skey((j * 104729) % N)).n;\n"
                                                "globalThis.lookupSum = sum;\n");
                                            return;
                                          }
                                          peer& p = i == 1 ? journal : wal;
                                          for (size_t j = 0; j < lookups; ++j) {
                                            const std::string key = text((j * 104729) % n);
                                            sqlite3_bind_text(p.byKey, 1, key.data(), int(key.size()),
                                                              SQLITE_TRANSIENT);
                                            // A key that is not found adds nothing, which then
                                            // shows as a difference in the final sums.
                                            if (sqlite3_step(p.byKey) == SQLITE_ROW)
                                              p.sum += uint64_t(sqlite3_column_int64(p.byKey, 0));
                                            // Without the reset, binding the next key to a
                                            // statement already stepped would fail with
                                            // SQLITE_MISUSE.
                                            sqlite3_reset(p.byKey);
                                          }
                                        }},
                                       {"integer range of 100, reading the objects", ranges,
                                        [&](int i) {
                                          if (i == 0) {
                                            js.run(
                                                "let sum = 0;\n"
                                                "for (let j = 0; j < " +
                                                std::to_string(ranges) +
                                                "; j++) {\n"
                                                "  const lo = (j * 104729) % (N - 100);\n"
                                                "  for (const o of ii.select(lo, lo + 99)) sum += o.n;\n"
                                                "}\n"
                                                "globalThis.rangeSum = sum;\n");
                                            return;
                                          }
                                          peer& p = i == 1 ? journal : wal;
                                          for (size_t j = 0; j < ranges; ++j) {
                                            // The same start as in the script. With n = 100000, j
                                            // = 1 gives 104729 % 99900 = 4829, and keys 4829 to
                                            // 4928 add 100 * 4829 + 4950 = 487850 to the sum.
                                            const int lo = int((j * 104729) % (n - 100));
                                            sqlite3_bind_int(p.range, 1, lo);
                                            // BETWEEN includes both ends, so lo + 99 makes 100
                                            // keys.
                                            sqlite3_bind_int(p.range, 2, lo + 99);
                                            while (sqlite3_step(p.range) == SQLITE_ROW)
                                              p.sum += uint64_t(sqlite3_column_int64(p.range, 0));
                                            sqlite3_reset(p.range);
                                          }
                                        }},
                                   });
  const uint64_t ours = js.global("lookupSum") + js.global("rangeSum");
  js.run("s.close();\n");
  std::remove(file.c_str());
  if (ours != wal.sum || ours != journal.sum) {
    std::fprintf(stderr, "the script phases read different objects\n");
    return 1;
  }
  return 0;
}

namespace {

// A file that cannot be examined counts as 0 bytes; a ratio over it is a floating-point division
// and prints as inf or nan rather than stopping the run.
uint64_t file_bytes(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

}  // namespace

// Both halves use the same script context and the same two SQLite databases; the storage gets a
// new file for each measurement. Sizes are only printed, so the answer is always 0.
int bm_space_phases(const bm_options& o) {
  const size_t n = o.n(3000);
  const std::string grown = o.base + ".notes.db", fresh = o.base + ".notes-fresh.db";
  const std::string journalPath = o.base + ".notes.sqlite-journal", walPath = o.base + ".notes.sqlite-wal";
  std::remove(grown.c_str());
  std::remove(fresh.c_str());
  script js;
  js.run("globalThis.N = " + std::to_string(n) + ";\n" + "globalThis.GROWN = '" + grown + "';\n" +
         "globalThis.FRESH = '" + fresh + "';\n" + "globalThis.note = i => ({text: 'n'.repeat(200), i});\n");
  bm_sqlite journal(journalPath, false), wal(walPath, true);
  for (bm_sqlite* p : {&journal, &wal}) p->exec("CREATE TABLE notes(id INTEGER PRIMARY KEY, i INTEGER, text TEXT)");
  const std::string text(200, 'n');
  bm_run("notes committed one at a time (commits/s)",
         {
             {"push a note, commit", n,
              [&](int i) {
                if (i == 0) {
                  js.run(
                      "import {open} from '@storage';\n"
                      "const s = open(GROWN);\n"
                      "s.root = {notes: []};\n"
                      "s.commit();\n"
                      "for (let i = 0; i < N; i++) { s.root.notes.push(note(i)); s.commit(); }\n"
                      "s.close();\n");
                  return;
                }
                bm_sqlite& p = i == 1 ? journal : wal;
                // No BEGIN is issued, so SQLite commits each insert by itself, to match the
                // script's commit after every push.
                sqlite3_stmt* ins = p.prepare("INSERT INTO notes(i, text) VALUES(?, ?)");
                for (size_t k = 0; k < n; ++k) {
                  sqlite3_bind_int(ins, 1, int(k));
                  sqlite3_bind_text(ins, 2, text.data(), int(text.size()), SQLITE_STATIC);
                  bm_sqlite::step(ins);
                }
              }},
         });
  // The same notes with no commit call between them: what the file holds comes from the close.
  js.run(
      "import {open} from '@storage';\n"
      "const f = open(FRESH);\n"
      "f.root = {notes: []};\n"
      "for (let i = 0; i < N; i++) f.root.notes.push(note(i));\n"
      "f.close();\n");
  // Moves the pages still in the WAL into the main file, the only one file_bytes looks at; without
  // it the size would miss them.
  wal.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  const double ours = double(file_bytes(grown)), once = double(file_bytes(fresh));
  const double sqlJournal = double(file_bytes(journalPath)), sqlWal = double(file_bytes(walPath));
  std::printf("\n%-40s %12s %14s %12s %10s %8s\n", "file after the commits (bytes)", "ours", "sqlite-journal",
              "sqlite-wal", "vs journal", "vs wal");
  std::printf("%-40s %12.0f %14.0f %12.0f %9.2fx %7.2fx\n", (std::to_string(n) + " notes, one per commit").c_str(),
              ours, sqlJournal, sqlWal, ours / sqlJournal, ours / sqlWal);
  // The ratio here stands under "vs journal" but is our own file against the one written in one
  // go: 900,000 bytes against 750,000 would print 1.20x.
  std::printf("%-40s %12.0f %14s %12s %9.2fx\n", "the same notes written in one go", once, "", "", ours / once);
  std::fflush(stdout);
  std::remove(grown.c_str());
  std::remove(fresh.c_str());

  // One big object replaced at every commit.
  const size_t times = o.n(500) < 10 ? 10 : o.n(500);
  const std::string replaced = o.base + ".replaced.db";
  std::remove(replaced.c_str());
  js.run("globalThis.TIMES = " + std::to_string(times) + ";\nglobalThis.REPLACED = '" + replaced +
         "';\nglobalThis.big = i => ({i, text: String(i % 10).repeat(100000)});\n");
  // The row with id 1 must exist beforehand, since the timed UPDATE changes nothing when no row
  // matches. The notes table stays in both files and counts in the sizes printed below.
  for (bm_sqlite* p : {&journal, &wal}) {
    p->exec("CREATE TABLE big(id INTEGER PRIMARY KEY, text TEXT)");
    p->exec("INSERT INTO big(id, text) VALUES(1, '')");
  }
  std::vector<std::string> bigTexts;
  // Entry d holds the digit d 100,000 times, as big(i) does for i % 10: replacement 123 writes
  // threes on both sides. Neighbouring replacements always differ in content.
  for (char c = '0'; c <= '9'; ++c) bigTexts.emplace_back(100000, c);
  uint64_t open = 0;
  bm_run("one object replaced at every commit (commits/s)",
         {
             {"replace 100,000 characters, commit", times,
              [&](int i) {
                if (i == 0) {
                  js.run(
                      "import {open} from '@storage';\n"
                      "globalThis.r = open(REPLACED);\n"
                      "r.root = {big: big(-1)};\n"
                      "r.commit();\n"
                      "for (let i = 0; i < TIMES; i++) { r.root.big = big(i); r.commit(); }\n");
                  // Taken after the last commit and before the close, which is why the storage is
                  // kept on globalThis.r and closed by a text of its own.
                  open = file_bytes(replaced);
                  js.run("r.close();\n");
                  return;
                }
                bm_sqlite& p = i == 1 ? journal : wal;
                sqlite3_stmt* up = p.prepare("UPDATE big SET text = ? WHERE id = 1");
                for (size_t k = 0; k < times; ++k) {
                  const std::string& t = bigTexts[k % 10];
                  sqlite3_bind_text(up, 1, t.data(), int(t.size()), SQLITE_STATIC);
                  bm_sqlite::step(up);
                }
              }},
         });
  // Needed again, as the updates have gone to the WAL since the first checkpoint.
  wal.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  const double closed = double(file_bytes(replaced));
  const double bigJournal = double(file_bytes(journalPath)), bigWal = double(file_bytes(walPath));
  std::printf("\n%-40s %12s %14s %12s %10s %8s\n", "file after the replacements (bytes)", "ours", "sqlite-journal",
              "sqlite-wal", "vs journal", "vs wal");
  // The SQLite columns stay blank, as their files are measured only once, for the row below.
  std::printf("%-40s %12.0f %14s %12s\n", (std::to_string(times) + " replacements, storage open").c_str(), double(open),
              "", "");
  std::printf("%-40s %12.0f %14.0f %12.0f %9.2fx %7.2fx\n", "after the close", closed, bigJournal, bigWal,
              closed / bigJournal, closed / bigWal);
  std::fflush(stdout);
  std::remove(replaced.c_str());
  return 0;
}
