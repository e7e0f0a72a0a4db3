// dvjs::close_batch and the collections that closes owe: a script context
// that closes (its document goes) and a view that stops using the runtime
// leave cycles that only a full collection of the runtime frees, and those
// cycles hold native resources (hosts' assets, nodes). Each asks for that
// collection with `owe_collection`; the collection visits every live block
// of the runtime, so closes that come together share one.
//
// - Outside every batch the owed collection runs at once.
// - Inside a batch (they nest on the thread: a window's frames close inside
//   its own close) it is owed once per runtime, whatever the number of
//   closes, and the outermost batch runs it when it ends.
// - A batch on which `defer` was called hands what the nest owes to its
//   caller instead: it stays owed after the outermost batch ends, until
//   `pay_owed_collections`. The host that defers pays from a later turn of
//   its loop (engine/win: after the burst of window closes its queue holds),
//   so that N windows closed in one go cost one collection, not N, each
//   over what the others still hold.
// - Never from inside a collection: a close that a finalizer sets off owes
//   nothing (the collection under way frees what it can), and a runtime
//   collecting when its debt is paid stays owed.
// - `forgive_collections`: the runtime was emptied (its last view went),
//   which collected it; its debt goes.
//
// Counters for tests and benchmarks: `collections_paid` counts the owed
// collections run on the thread, at once or later.
//
// Costs: owing is a look through the owed runtimes (one per thread in
// practice); paying is one full collection per owed runtime. UI thread
// only: the list and the nest are the thread's own.
#pragma once

#include <cstdint>

#include "engine/jsengine/dvjs_engine.h"

namespace dvjs {

class close_batch {
 public:
  close_batch();
  ~close_batch();
  close_batch(const close_batch&) = delete;
  close_batch& operator=(const close_batch&) = delete;

  // What the nest owes waits for the caller's `pay_owed_collections`.
  void defer();
};

// A close asks for a full collection of `rt`: at once outside every batch,
// else owed (see above). Nothing while `rt` is collecting.
void owe_collection(JSRuntime* rt);

// Runs each owed collection once; a runtime collecting now stays owed.
// Answers whether nothing is owed any more.
bool pay_owed_collections();

// True while a collection is owed on the thread.
bool collections_owed();

void forgive_collections(JSRuntime* rt);

uint64_t collections_paid();

}  // namespace dvjs
