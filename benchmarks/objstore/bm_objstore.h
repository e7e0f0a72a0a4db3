// The object database's benchmark against SQLite: what its groups of
// phases share. Each phase runs on the object database (or the script
// storage over it) and on SQLite at synchronous=FULL in rollback-journal
// and in WAL mode, in the same run, and prints operations per second and
// the ratio of our rate to SQLite's (WAL is the peer). Every commit is
// flushed on all sides; the object database opens its file unbuffered, as
// the storage does.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

struct bm_options {
  std::string base;  // path prefix of the files
  double scale = 1;
  uint32_t poolMiB = 8;
  size_t n(size_t count) const {
    const size_t v = size_t(double(count) * scale);
    return v < 1 ? 1 : v;
  }
};

inline double bm_seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A phase runs on system 0 (ours), 1 (SQLite, journal) and 2 (SQLite, WAL).
struct bm_phase {
  const char* name;
  size_t ops;
  std::function<void(int system)> run;
};

inline void bm_run(const char* title, const std::vector<bm_phase>& phases) {
  std::printf("\n%-40s %12s %14s %12s %10s %8s\n", title, "ours", "sqlite-journal", "sqlite-wal", "vs journal",
              "vs wal");
  for (const bm_phase& p : phases) {
    double rate[3];
    for (int i = 0; i < 3; ++i) rate[i] = double(p.ops) / bm_seconds([&] { p.run(i); });
    std::printf("%-40s %12.0f %14.0f %12.0f %9.2fx %7.2fx\n", p.name, rate[0], rate[1], rate[2], rate[0] / rate[1],
                rate[0] / rate[2]);
    std::fflush(stdout);
  }
}

// One SQLite database file in one of the two modes.
class bm_sqlite {
 public:
  bm_sqlite(const std::string& path, bool wal) : file(path) {
    remove_files();
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::exit(1);
    exec(wal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE");
    exec("PRAGMA synchronous=FULL");
  }
  ~bm_sqlite() {
    for (sqlite3_stmt* s : statements) sqlite3_finalize(s);
    sqlite3_close(db);
    remove_files();
  }
  bm_sqlite(const bm_sqlite&) = delete;
  bm_sqlite& operator=(const bm_sqlite&) = delete;

  void exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
      std::fprintf(stderr, "sqlite: %s\n", err);
      std::exit(1);
    }
  }
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
      std::exit(1);
    }
    statements.push_back(s);
    return s;
  }
  // Runs a prepared statement to its end (for changes).
  static void step(sqlite3_stmt* s) {
    sqlite3_step(s);
    sqlite3_reset(s);
  }

  sqlite3* db = nullptr;

 private:
  void remove_files() {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::remove((file + suffix).c_str());
  }
  std::string file;
  std::vector<sqlite3_stmt*> statements;
};

// The groups; each answers 0, or 1 when the systems read different
// results.
int bm_record_phases(const bm_options& o);
int bm_index_phases(const bm_options& o);
int bm_script_phases(const bm_options& o);
// The file's size after many small commits (bm_objstore_script.cpp).
int bm_space_phases(const bm_options& o);
