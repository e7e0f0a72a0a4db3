// The object database against SQLite on one workload, in the same run:
// inserts of 100-byte records (10,000 committed singly, 100,000 in batches
// of 1,000), random lookups (by handle here, by INTEGER PRIMARY KEY there),
// and random rewrites (batches of 1,000, and singly committed). SQLite runs
// at synchronous=FULL in rollback-journal and in WAL mode; every commit is
// flushed on both sides, and the object database opens its file unbuffered
// as the storage does. Each phase prints operations per second and the
// ratio of the object database's rate to SQLite's (WAL is the peer).
//
//   bm_objstore [--dir D] [--scale F] [--pool MiB]
// --dir: where the files go ($TMPDIR or /tmp); --scale: multiplies every
// count (0.1 for a quick look); --pool: the object database's page pool
// (8 MiB, the storage's default).
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/jsengine/storage/objstore/db_store.h"

namespace {

constexpr size_t recordBytes = 100;

double seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void fill(uint8_t* p, uint32_t seed) {
  for (size_t i = 0; i < recordBytes; ++i) p[i] = uint8_t(seed * 31 + i);
}

// One system under test.
struct system_under_test {
  virtual ~system_under_test() = default;
  virtual const char* name() const = 0;
  virtual void insert(size_t count, size_t batch) = 0;
  virtual void lookup(const std::vector<size_t>& which) = 0;
  virtual void rewrite(const std::vector<size_t>& which, size_t batch) = 0;
  uint64_t checksum = 0;  // keeps the lookups from being optimised away
};

struct objstore_system : system_under_test {
  explicit objstore_system(const std::string& path, uint32_t poolPages)
      : store(1, [](int code, const char* msg) { std::fprintf(stderr, "objstore error %d: %s\n", code, msg); },
              poolPages, 524288, 10240) {
    std::remove(path.c_str());
    if (!store.open(path.c_str(), dbFile::no_buffering)) std::exit(1);
    static const char cls[] = "row\0v";
    classBody.assign(cls, cls + sizeof cls);
  }
  ~objstore_system() override { store.close(); }
  const char* name() const override { return "objstore"; }

  // A record: the header, then one string value of 100 bytes.
  void put(oid_t h, uint32_t seed) {
    uint8_t rec[8 + 5 + recordBytes];
    rec[8] = 7;
    tool::put_le32(rec + 9, recordBytes);
    fill(rec + 13, seed);
    store.storeObject(h, classBody.data(), uint32_t(classBody.size()), rec, sizeof rec);
  }
  void insert(size_t count, size_t batch) override {
    for (size_t i = 0; i < count; ++i) {
      const oid_t h = store.allocateHandle();
      put(h, uint32_t(handles.size()));
      handles.push_back(h);
      if ((i + 1) % batch == 0) store.commit();
    }
    store.commit();
  }
  void lookup(const std::vector<size_t>& which) override {
    uint8_t out[recordBytes];
    for (size_t i : which) {
      dbLoadHandle h;
      store.loadObject(handles[i], h);
      std::memcpy(out, h.cursor + 5, recordBytes);
      checksum += out[i % recordBytes];
    }
  }
  void rewrite(const std::vector<size_t>& which, size_t batch) override {
    for (size_t k = 0; k < which.size(); ++k) {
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
  sqlite_system(const std::string& path, bool wal) : wal(wal) {
    std::remove(path.c_str());
    std::remove((path + "-wal").c_str());
    std::remove((path + "-shm").c_str());
    std::remove((path + "-journal").c_str());
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::exit(1);
    exec(wal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE");
    exec("PRAGMA synchronous=FULL");
    exec("CREATE TABLE t(id INTEGER PRIMARY KEY, v BLOB)");
    sqlite3_prepare_v2(db, "INSERT INTO t(v) VALUES(?)", -1, &ins, nullptr);
    sqlite3_prepare_v2(db, "SELECT v FROM t WHERE id=?", -1, &sel, nullptr);
    sqlite3_prepare_v2(db, "UPDATE t SET v=? WHERE id=?", -1, &upd, nullptr);
  }
  ~sqlite_system() override {
    sqlite3_finalize(ins);
    sqlite3_finalize(sel);
    sqlite3_finalize(upd);
    sqlite3_close(db);
  }
  const char* name() const override { return wal ? "sqlite-wal" : "sqlite-journal"; }
  void exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
      std::fprintf(stderr, "sqlite: %s\n", err);
      std::exit(1);
    }
  }
  void insert(size_t count, size_t batch) override {
    uint8_t v[recordBytes];
    exec("BEGIN");
    for (size_t i = 0; i < count; ++i) {
      fill(v, uint32_t(rows++));
      sqlite3_bind_blob(ins, 1, v, recordBytes, SQLITE_STATIC);
      sqlite3_step(ins);
      sqlite3_reset(ins);
      if ((i + 1) % batch == 0) {
        exec("COMMIT");
        exec("BEGIN");
      }
    }
    exec("COMMIT");
  }
  void lookup(const std::vector<size_t>& which) override {
    uint8_t out[recordBytes];
    for (size_t i : which) {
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
  sqlite3* db = nullptr;
  sqlite3_stmt *ins = nullptr, *sel = nullptr, *upd = nullptr;
  size_t rows = 0;
};

} // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = tmp && *tmp ? tmp : "/tmp";
  double scale = 1;
  uint32_t poolMiB = 8;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--dir")) dir = argv[i + 1];
    if (!std::strcmp(argv[i], "--scale")) scale = std::atof(argv[i + 1]);
    if (!std::strcmp(argv[i], "--pool")) poolMiB = uint32_t(std::atoi(argv[i + 1]));
  }
  auto n = [&](size_t count) { return std::max<size_t>(1, size_t(double(count) * scale)); };
  const std::string base = dir + "/bm_objstore." + std::to_string(getpid());
  objstore_system ours(base + ".db", poolMiB * 256);
  sqlite_system journal(base + ".sqlite-journal", false), wal(base + ".sqlite-wal", true);
  system_under_test* systems[] = {&ours, &journal, &wal};

  std::mt19937 rng(1);
  const size_t single = n(10000), batched = n(100000), total = single + batched;
  std::vector<size_t> lookups(n(100000)), rewrites(n(100000)), singleRewrites(n(2000));
  for (size_t& i : lookups) i = rng() % total;
  for (size_t& i : rewrites) i = rng() % total;
  for (size_t& i : singleRewrites) i = rng() % total;

  struct phase {
    const char* name;
    size_t ops;
    std::function<void(system_under_test&)> run;
  } phases[] = {
      {"insert, committed singly", single, [&](system_under_test& s) { s.insert(single, 1); }},
      {"insert, batches of 1000", batched, [&](system_under_test& s) { s.insert(batched, 1000); }},
      {"random lookup", lookups.size(), [&](system_under_test& s) { s.lookup(lookups); }},
      {"rewrite, batches of 1000", rewrites.size(), [&](system_under_test& s) { s.rewrite(rewrites, 1000); }},
      {"rewrite, committed singly", singleRewrites.size(), [&](system_under_test& s) { s.rewrite(singleRewrites, 1); }},
  };
  std::printf("%-28s %14s %14s %14s %10s %10s\n", "phase (ops/s)", "objstore", "sqlite-journal", "sqlite-wal",
              "vs journal", "vs wal");
  for (const phase& p : phases) {
    double rate[3];
    for (int i = 0; i < 3; ++i) rate[i] = double(p.ops) / seconds([&] { p.run(*systems[i]); });
    std::printf("%-28s %14.0f %14.0f %14.0f %9.2fx %9.2fx\n", p.name, rate[0], rate[1], rate[2], rate[0] / rate[1],
                rate[0] / rate[2]);
    std::fflush(stdout);
  }
  if (ours.checksum != wal.checksum || ours.checksum != journal.checksum) {
    std::fprintf(stderr, "the systems read different bytes\n");
    return 1;
  }
  for (const char* suffix : {".db", ".sqlite-journal", ".sqlite-wal", ".sqlite-wal-wal", ".sqlite-wal-shm"}) {
    std::remove((base + suffix).c_str());
  }
  return 0;
}
