// Test support for the script storage: a workload of the script's own
// storage operations, run over a storage and, step by step, over a plain
// model of what it must hold, with a host over a memory disk.
//
// The workload (storage_model_script, global code) keeps the model as
// plain script values: objects, arrays and, for an index, a ModelIndex
// holding its entries in the order of the index's keys (a newer entry
// before the older ones of an equal key). A step picks an object, array
// or index of the stored graph by a random walk from the root, and the one
// at the same place in the model, and changes both alike: properties set,
// defined, assigned and deleted, prototypes set, elements replaced by
// index, swapped, counted up and written by for-of, pushes, pops, shifts,
// splices, sorts, fills, copies and cuts of arrays (some past the piece
// size), index entries set, replaced, deleted and cleared, on indexes of
// every key kind, unique or not; values of every stored kind, strings of
// up to some 40,000 characters, new objects, arrays and indexes, and
// references to what the graph holds already (shared objects, cycles).
// The transactions: commit, close and reopen, close without saving
// (the model goes back to the last commit) and reopen, compact (its
// answer must be the file's length, a whole number of pages), and a
// read-only reopen. After every reopen the stored graph is written out
// (dump: every value, each object once, later visits by number, long
// strings by length and hash) and must equal the model's last commit.
//
//   runModel(seed, steps)   steps random steps from a fresh store
//   crashWorkload(seed)     the crash-image workload: commits, indexes,
//                           large values, a compaction, a record written
//                           past its cut and a second compaction, close
//   closeStorage()          lets go of the storage a failure left open
//
// Both throw an Error saying the seed, the step and the steps before it
// when the store and the model differ. The crash workload says each
// transaction to the host (__begin with the model's state before a
// commit, a compaction or a close, __acked once it returned), so that a
// test knows the states a crash at each event of the disk's log may leave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/jsengine/dvjs_engine.h"
#include "tests/support/objstore_fault_file.h"

namespace storage_test {

// The workload's global code.
const std::string& storage_model_script();

// A number the environment sets (the settings of a longer run), else
// `fallback`.
uint64_t setting(const char* name, uint64_t fallback);

// The host functions of the workload, over `disk`:
//   __open(writable)  a Storage over the disk (a page pool of poolBytes)
//   __holdLittle(obj) the resident budget of obj's storage set to
//                     residentBudget (unless 0), so that commits drop the
//                     content of clean objects, which load again on use
//   __fileLength()    the disk's length as reads see it
//   __hash(text)      a 64-bit hash of a string's UTF-8 text, in hex
//   __begin(state), __acked()  the crash workload's transactions
// One host at a time per thread is installed.
struct model_host {
  std::shared_ptr<objstore_test::fault_disk> disk;
  size_t poolBytes = 0;
  uint64_t residentBudget = 0;
  // A transaction: the disk's log length when it began and when it
  // returned (SIZE_MAX until then), and the state it commits (the dump).
  struct transaction {
    size_t begun;
    size_t acked;
    std::string state;
  };
  std::vector<transaction> transactions;

  void install(JSContext* ctx);
  ~model_host();
};

// The states a crash before event `at` of the log may leave: the state of
// the last transaction that had returned (`initial` before any), and that
// of one in progress.
std::vector<std::string> states_at(const std::vector<model_host::transaction>& transactions, size_t at,
                                   const std::string& initial);

}  // namespace storage_test
