// Indexes: a unique index of string keys ("k" and nine digits) and an
// integer index (keys distinct, the index not unique), each filled with
// 100,000 keys in a scattered order, 1,000 to a commit; then random point
// lookups in both and range scans of 100 consecutive integer keys. Here
// through objstore_*; there through tables WITHOUT ROWID keyed by the index
// key, so that each index is one B-tree on both sides.
#include <cstring>
#include <string>
#include <vector>

#include "benchmarks/objstore/bm_objstore.h"
#include "engine/jsengine/storage/objstore/objstore.h"

namespace {

// Fills a string index and an integer index with the same keys on the object database and on
// SQLite, then times point lookups and range scans over them. The workload computes keys from a
// counter, so both sides see one sequence without storing it. Key k is stored with the object
// number 5000 + k, and both sides add up the numbers they find; sums that differ make the group
// answer 1. The fills must come before the lookups and scans, which read the indexes they leave
// behind.
struct workload {
  size_t n, lookups, ranges;
  // Key number of the i-th insertion: a permutation of 0 .. n-1.
  size_t order(size_t i) const { return (i * 7919) % n; }
  // Scatters the lookups over the keys: with n = 100,000, j = 1 asks for key 4,729 and j = 2 for
  // key 9,458.
  size_t lookup(size_t j) const { return (j * 104729) % n; }
  // Leaves room for a whole range below n, and needs n above 100. With n = 100,000, j = 1 starts
  // at 104,729 mod 99,900 = 4,829 and the range ends at 4,928.
  size_t rangeStart(size_t j) const { return (j * 104729) % (n - 100); }
  // The zeros in front make the order of the strings that of the numbers up to nine digits: 42
  // gives "k000000042", ten bytes.
  static std::string text(size_t k) {
    char b[32];
    std::snprintf(b, sizeof b, "k%09zu", k);
    return b;
  }
};

struct ours {
  dbStore* db;
  oid_t strings = 0, ints = 0;
  uint64_t sum = 0;

  ours(const std::string& path, uint32_t poolMiB) {
    std::remove(path.c_str());
    // The pool is given in bytes here, not in pages; the cast comes before the shift so that large
    // sizes do not overflow 32 bits.
    db = objstore_open_store(
        path.c_str(), size_t(poolMiB) << 20,
        [](int code, const char* msg) { std::fprintf(stderr, "objstore %d: %s\n", code, msg); }, true);
    if (!db) std::exit(1);
    strings = objstore_index_create(db, objstore_string_type, true);
    ints = objstore_index_create(db, objstore_integer_type, false);
    // Commits the empty indexes now, so that their creation is not part of the first timed batch.
    objstore_commit_store(db);
  }
  ~ours() { objstore_close_store(db); }

  void insert(const workload& w, bool text) {
    for (size_t i = 0; i < w.n; ++i) {
      const size_t k = w.order(i);
      if (text) {
        const std::string key = workload::text(k);
        objstore_index_insert(db, strings, key.data(), objstore_string_type, uint32_t(key.size()), oid_t(5000 + k),
                              false);
      } else {
        const int32_t key = int32_t(k);
        objstore_index_insert(db, ints, &key, objstore_integer_type, 4, oid_t(5000 + k), false);
      }
      if ((i + 1) % 1000 == 0) objstore_commit_store(db);
    }
    // Takes in the keys after the last full thousand; with n = 1,500 these are the final 500.
    objstore_commit_store(db);
  }
  void lookup(const workload& w, bool text) {
    for (size_t j = 0; j < w.lookups; ++j) {
      const size_t k = w.lookup(j);
      oid_t* found = nullptr;
      uint32_t n;
      if (text) {
        const std::string key = workload::text(k);
        // A point lookup is a range whose two inclusive bounds are the same key.
        n = objstore_index_find(db, strings, objstore_string_type, key.data(), uint32_t(key.size()), true, key.data(),
                                uint32_t(key.size()), true, &found);
      } else {
        const int32_t key = int32_t(k);
        n = objstore_index_find(db, ints, objstore_integer_type, &key, 4, true, &key, 4, true, &found);
      }
      // The keys are distinct, so one object at most is expected, even in the integer index, which
      // would allow more.
      if (n) sum += found[0];
      objstore_index_free_found(db, found, n);
    }
  }
  void range(const workload& w) {
    for (size_t j = 0; j < w.ranges; ++j) {
      // Both bounds are inclusive, so lo + 99 makes 100 keys.
      const int32_t lo = int32_t(w.rangeStart(j)), hi = lo + 99;
      dbTreeIterator* it = objstore_iterator_create(db, ints, objstore_integer_type, &lo, 4, true, &hi, 4, true, true);
      while (oid_t h = objstore_iterator_next(it)) sum += h;
      objstore_iterator_free(it);
    }
  }
};

struct theirs {
  bm_sqlite sql;
  sqlite3_stmt *insS, *insI, *selS, *selI, *range;
  uint64_t sum = 0;

  theirs(const std::string& path, bool wal) : sql(path, wal) {
    sql.exec("CREATE TABLE si(s TEXT PRIMARY KEY, h INTEGER) WITHOUT ROWID");
    // With h in the primary key, equal values of i may stand side by side, as in an index that is
    // not unique; i comes first, so lookups and ranges on i can still use the B-tree.
    sql.exec("CREATE TABLE ii(i INTEGER, h INTEGER, PRIMARY KEY(i, h)) WITHOUT ROWID");
    insS = sql.prepare("INSERT INTO si VALUES(?, ?)");
    insI = sql.prepare("INSERT INTO ii VALUES(?, ?)");
    selS = sql.prepare("SELECT h FROM si WHERE s=?");
    selI = sql.prepare("SELECT h FROM ii WHERE i=?");
    range = sql.prepare("SELECT h FROM ii WHERE i BETWEEN ? AND ? ORDER BY i");
  }
  void insert(const workload& w, bool text) {
    sql.exec("BEGIN");
    for (size_t i = 0; i < w.n; ++i) {
      const size_t k = w.order(i);
      sqlite3_stmt* s = text ? insS : insI;
      // Declared outside the branch because SQLITE_STATIC binds the string's own bytes, which must
      // live until the statement has been stepped.
      const std::string key = workload::text(k);
      if (text) {
        sqlite3_bind_text(s, 1, key.data(), int(key.size()), SQLITE_STATIC);
      } else {
        sqlite3_bind_int(s, 1, int(k));
      }
      // The same number as on the other side, without which the sums could not agree.
      sqlite3_bind_int64(s, 2, sqlite3_int64(5000 + k));
      bm_sqlite::step(s);
      if ((i + 1) % 1000 == 0) {
        sql.exec("COMMIT");
        // Opens the next batch at once, so the COMMIT after the loop always finds a transaction to
        // end.
        sql.exec("BEGIN");
      }
    }
    sql.exec("COMMIT");
  }
  void lookup(const workload& w, bool text) {
    for (size_t j = 0; j < w.lookups; ++j) {
      const size_t k = w.lookup(j);
      sqlite3_stmt* s = text ? selS : selI;
      const std::string key = workload::text(k);
      if (text) {
        sqlite3_bind_text(s, 1, key.data(), int(key.size()), SQLITE_STATIC);
      } else {
        sqlite3_bind_int(s, 1, int(k));
      }
      if (sqlite3_step(s) == SQLITE_ROW) sum += uint64_t(sqlite3_column_int64(s, 0));
      // A statement that has returned a row must be reset before it can be bound again; the reset
      // also ends its read.
      sqlite3_reset(s);
    }
  }
  void scan(const workload& w) {
    for (size_t j = 0; j < w.ranges; ++j) {
      const int lo = int(w.rangeStart(j));
      sqlite3_bind_int(range, 1, lo);
      // BETWEEN includes both ends, so this too covers 100 keys.
      sqlite3_bind_int(range, 2, lo + 99);
      while (sqlite3_step(range) == SQLITE_ROW) sum += uint64_t(sqlite3_column_int64(range, 0));
      sqlite3_reset(range);
    }
  }
};

}  // namespace

int bm_index_phases(const bm_options& o) {
  // The floor of 200 keys keeps n - 100 above zero for the range starts. At a scale of 0.001 there
  // are 200 keys, 100 lookups and 20 ranges.
  const workload w{o.n(100000) < 200 ? 200 : o.n(100000), o.n(100000), o.n(20000)};
  ours db(o.base + ".index.db", o.poolMiB);
  theirs journal(o.base + ".index.sqlite-journal", false), wal(o.base + ".index.sqlite-wal", true);
  // Picks the side by bm_run's system number: 0 is the object database, 1 SQLite with the rollback
  // journal, 2 SQLite with WAL.
  auto each = [&](int i, const std::function<void()>& mine, const std::function<void(theirs&)>& sqlite) {
    if (i == 0) {
      mine();
    } else {
      sqlite(i == 1 ? journal : wal);
    }
  };
  // The operation counts must match what the calls do, as the rates are worked out from them; a
  // scan counts as one operation, not as 100.
  bm_run("indexes (ops/s)", {
                                {"string index insert, batches of 1000", w.n,
                                 [&](int i) {
                                   each(
                                       i, [&] { db.insert(w, true); }, [&](theirs& t) { t.insert(w, true); });
                                 }},
                                {"integer index insert, batches of 1000", w.n,
                                 [&](int i) {
                                   each(
                                       i, [&] { db.insert(w, false); }, [&](theirs& t) { t.insert(w, false); });
                                 }},
                                {"string index point lookup", w.lookups,
                                 [&](int i) {
                                   each(
                                       i, [&] { db.lookup(w, true); }, [&](theirs& t) { t.lookup(w, true); });
                                 }},
                                {"integer index point lookup", w.lookups,
                                 [&](int i) {
                                   each(
                                       i, [&] { db.lookup(w, false); }, [&](theirs& t) { t.lookup(w, false); });
                                 }},
                                {"integer index range scan of 100", w.ranges,
                                 [&](int i) {
                                   each(
                                       i, [&] { db.range(w); }, [&](theirs& t) { t.scan(w); });
                                 }},
                            });
  std::remove((o.base + ".index.db").c_str());
  // The sums cover the point lookups in both indexes and the scans, so a missing or wrong object
  // in one of them shows here, unless differences cancel out.
  if (db.sum != wal.sum || db.sum != journal.sum) {
    std::fprintf(stderr, "the index phases found different objects\n");
    return 1;
  }
  return 0;
}
