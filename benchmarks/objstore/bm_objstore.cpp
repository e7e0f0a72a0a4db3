// The object database against SQLite, in the same run: records (this file),
// indexes (bm_objstore_index.cpp), the script storage over them and the
// file's size after many small commits (bm_objstore_script.cpp).
//
// Records: inserts of 100-byte records (10,000 committed singly, 100,000 in
// batches of 1,000), random lookups (by handle here, by INTEGER PRIMARY KEY
// there), and random rewrites (batches of 1,000, and singly committed).
//
//   bm_objstore [--dir D] [--scale F] [--pool MiB] [--only records|indexes|script|space]
// --dir: where the files go ($TMPDIR or /tmp); --scale: multiplies every
// count (0.1 for a quick look); --pool: the object database's page pool
// (8 MiB, the storage's default); --only: one group of phases.
#include <unistd.h>

#include <cstring>
#include <random>

#include "benchmarks/objstore/bm_objstore.h"
#include "engine/jsengine/storage/objstore/db_store.h"

namespace {

// Runs the same inserts, lookups and rewrites through one interface on the object database and on
// SQLite in two modes, so that bm_run can time them side by side. A record is known by its
// insertion number, which one side turns into a handle through its list and the other into a row
// id. The inserts must run first, since the later phases pick among the records they made. The
// lookups add up bytes, and sums that differ make the group answer 1. main reads the options and
// merges the results of the groups it runs.
constexpr size_t recordBytes = 100;

// The bytes follow from the seed alone, so both sides can make the same record without sharing a
// buffer. They wrap at 256: seed 300 starts at 9300 mod 256 = 84, then 85, 86 and so on.
void fill(uint8_t* p, uint32_t seed) {
  for (size_t i = 0; i < recordBytes; ++i) p[i] = uint8_t(seed * 31 + i);
}

// One system under test.
struct system_under_test {
  virtual ~system_under_test() = default;
  virtual const char* name() const = 0;
  // Appends count records after those already there and commits after each batch of them; batch
  // must not be 0, as it is a divisor.
  virtual void insert(size_t count, size_t batch) = 0;
  // The numbers in which count records from 0 in the order of insertion, and must be below the
  // number inserted so far.
  virtual void lookup(const std::vector<size_t>& which) = 0;
  virtual void rewrite(const std::vector<size_t>& which, size_t batch) = 0;
  uint64_t checksum = 0;  // keeps the lookups from being optimised away
};

struct objstore_system : system_under_test {
  explicit objstore_system(const std::string& path, uint32_t poolPages)
      : store(
            1, [](int code, const char* msg) { std::fprintf(stderr, "objstore error %d: %s\n", code, msg); }, poolPages,
            524288, 10240) {
    // A file left at this path would bring old objects into the run, so it goes before the store
    // opens.
    std::remove(path.c_str());
    if (!store.open(path.c_str(), dbFile::no_buffering)) std::exit(1);
    static const char cls[] = "row\0v";
    // sizeof counts the inner zero byte and the closing one, so the class body is 6 bytes long.
    classBody.assign(cls, cls + sizeof cls);
  }
  ~objstore_system() override { store.close(); }
  const char* name() const override { return "objstore"; }

  // A record: the header, then one string value of 100 bytes.
  void put(oid_t h, uint32_t seed) {
    // Eight bytes of header, a tag byte, four bytes of length, then the data from offset 13: 113
    // bytes in all.
    uint8_t rec[8 + 5 + recordBytes];
    rec[8] = 7;
    tool::put_le32(rec + 9, recordBytes);
    fill(rec + 13, seed);
    store.storeObject(h, classBody.data(), uint32_t(classBody.size()), rec, sizeof rec);
  }
  void insert(size_t count, size_t batch) override {
    for (size_t i = 0; i < count; ++i) {
      const oid_t h = store.allocateHandle();
      // The seed is the record's number, taken before the handle is pushed; it runs on over calls,
      // as rows does on the SQLite side.
      put(h, uint32_t(handles.size()));
      handles.push_back(h);
      if ((i + 1) % batch == 0) store.commit();
    }
    // Commits what is left when count is no multiple of batch: 2,500 records in batches of 1,000
    // leave 500 for this call.
    store.commit();
  }
  void lookup(const std::vector<size_t>& which) override {
    uint8_t out[recordBytes];
    for (size_t i : which) {
      dbLoadHandle h;
      store.loadObject(handles[i], h);
      // Skips the tag byte and the four length bytes that put wrote ahead of the data.
      std::memcpy(out, h.cursor + 5, recordBytes);
      // The byte taken depends on the record's number, so a wrong record tends to show in the sum.
      // Record 250 gives its byte 50: (250 * 31 + 50) mod 256 = 120.
      checksum += out[i % recordBytes];
    }
  }
  void rewrite(const std::vector<size_t>& which, size_t batch) override {
    for (size_t k = 0; k < which.size(); ++k) {
      // The seed is shifted by 7, so the new bytes differ from the inserted ones. A number that
      // occurs twice in which gets the same bytes both times.
      put(handles[which[k]], uint32_t(which[k] + 7));
      if ((k + 1) % batch == 0) store.commit();
    }
    store.commit();
  }

  dbStore store;
  std::vector<uint8_t> classBody;
  std::vector<oid_t> handles;
};

struct sqlite_system : system_under_test {
  sqlite_system(const std::string& path, bool wal) : wal(wal), sql(path, wal) {
    sql.exec("CREATE TABLE t(id INTEGER PRIMARY KEY, v BLOB)");
    // sql keeps the prepared statements and finalizes them in its destructor, so they are not
    // released here.
    ins = sql.prepare("INSERT INTO t(v) VALUES(?)");
    sel = sql.prepare("SELECT v FROM t WHERE id=?");
    upd = sql.prepare("UPDATE t SET v=? WHERE id=?");
  }
  const char* name() const override { return wal ? "sqlite-wal" : "sqlite-journal"; }
  void exec(const char* s) { sql.exec(s); }
  void insert(size_t count, size_t batch) override {
    uint8_t v[recordBytes];
    exec("BEGIN");
    for (size_t i = 0; i < count; ++i) {
      fill(v, uint32_t(rows++));
      // SQLITE_STATIC makes SQLite keep the pointer without a copy; v may change again only after
      // the step below has used it.
      sqlite3_bind_blob(ins, 1, v, recordBytes, SQLITE_STATIC);
      sqlite3_step(ins);
      sqlite3_reset(ins);
      if ((i + 1) % batch == 0) {
        exec("COMMIT");
        // A transaction is open again after each batch, so the COMMIT after the loop has one to
        // end, even if it holds no rows.
        exec("BEGIN");
      }
    }
    exec("COMMIT");
  }
  void lookup(const std::vector<size_t>& which) override {
    uint8_t out[recordBytes];
    for (size_t i : which) {
      // Row ids in the new table start at 1 and follow the insertions, so record 0 is row 1.
      sqlite3_bind_int64(sel, 1, sqlite3_int64(i + 1));
      if (sqlite3_step(sel) == SQLITE_ROW) {
        std::memcpy(out, sqlite3_column_blob(sel, 0), recordBytes);
        checksum += out[i % recordBytes];
      }
      sqlite3_reset(sel);
    }
  }
  void rewrite(const std::vector<size_t>& which, size_t batch) override {
    uint8_t v[recordBytes];
    exec("BEGIN");
    for (size_t k = 0; k < which.size(); ++k) {
      fill(v, uint32_t(which[k] + 7));
      sqlite3_bind_blob(upd, 1, v, recordBytes, SQLITE_STATIC);
      sqlite3_bind_int64(upd, 2, sqlite3_int64(which[k] + 1));
      sqlite3_step(upd);
      sqlite3_reset(upd);
      if ((k + 1) % batch == 0) {
        exec("COMMIT");
        exec("BEGIN");
      }
    }
    exec("COMMIT");
  }

  bool wal;
  bm_sqlite sql;
  sqlite3_stmt *ins = nullptr, *sel = nullptr, *upd = nullptr;
  size_t rows = 0;
};

}  // namespace

int bm_record_phases(const bm_options& o) {
  // 256 pages to a MiB, that is pages of 4 KiB: the default of 8 MiB gives 2,048 pages.
  objstore_system ours(o.base + ".db", o.poolMiB * 256);
  sqlite_system journal(o.base + ".sqlite-journal", false), wal(o.base + ".sqlite-wal", true);
  system_under_test* systems[] = {&ours, &journal, &wal};

  // The fixed seed gives the same picks in each run, and the three systems share the lists,
  // without which their checksums could not be compared.
  std::mt19937 rng(1);
  const size_t single = o.n(10000), batched = o.n(100000), total = single + batched;
  std::vector<size_t> lookups(o.n(100000)), rewrites(o.n(100000)), singleRewrites(o.n(2000));
  for (size_t& i : lookups) i = rng() % total;
  for (size_t& i : rewrites) i = rng() % total;
  for (size_t& i : singleRewrites) i = rng() % total;

  // The order matters: lookups draw from both insert phases together, and they come before the
  // rewrites, so the checksums cover the bytes as inserted.
  bm_run(
      "records (ops/s)",
      {
          {"insert, committed singly", single, [&](int i) { systems[i]->insert(single, 1); }},
          {"insert, batches of 1000", batched, [&](int i) { systems[i]->insert(batched, 1000); }},
          {"random lookup", lookups.size(), [&](int i) { systems[i]->lookup(lookups); }},
          {"rewrite, batches of 1000", rewrites.size(), [&](int i) { systems[i]->rewrite(rewrites, 1000); }},
          {"rewrite, committed singly", singleRewrites.size(), [&](int i) { systems[i]->rewrite(singleRewrites, 1); }},
      });
  // The store is still open here and closes when the function returns; POSIX lets an open file be
  // unlinked. The SQLite files are removed by bm_sqlite.
  std::remove((o.base + ".db").c_str());
  if (ours.checksum != wal.checksum || ours.checksum != journal.checksum) {
    std::fprintf(stderr, "the systems read different bytes\n");
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = tmp && *tmp ? tmp : "/tmp";
  bm_options o;
  std::string only;
  // Options come in pairs of name and value; a last argument without a partner is not read.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--dir")) dir = argv[i + 1];
    if (!std::strcmp(argv[i], "--scale")) o.scale = std::atof(argv[i + 1]);
    if (!std::strcmp(argv[i], "--pool")) o.poolMiB = uint32_t(std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--only")) only = argv[i + 1];
  }
  // The process id keeps the files of runs at the same time apart.
  o.base = dir + "/bm_objstore." + std::to_string(getpid());
  int status = 0;
  // Results are or-ed together, so a group that fails does not stop the later ones but still sets
  // the exit status.
  if (only.empty() || only == "records") status |= bm_record_phases(o);
  if (only.empty() || only == "indexes") status |= bm_index_phases(o);
  if (only.empty() || only == "script") status |= bm_script_phases(o);
  if (only.empty() || only == "space") status |= bm_space_phases(o);
  return status;
}
