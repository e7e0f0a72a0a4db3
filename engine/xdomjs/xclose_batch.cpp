/*
 * Keeps one record per thread: how deep the batches nest, which runtimes still need a full
 * collection, and how many were run. A close either collects at once or adds its runtime to the
 * list, which the end of the outermost batch or an explicit payment then empties.
 */
#include "engine/xdomjs/xclose_batch.h"

#include "engine/jsengine/dvjs_collector.h"
#include "engine/tool/tl_array.h"

namespace dvjs {

namespace {

struct close_debt {
  int batches = 0;
  // a batch of the nest handed the debt to its caller
  bool deferred = false;
  tool::array<JSRuntime*> owed;
  uint64_t paid = 0;
};

thread_local close_debt debt;

void run_collection(JSRuntime* rt) {
  JS_RunGC(rt);
  ++debt.paid;
}

}  // namespace

close_batch::close_batch() { ++debt.batches; }

close_batch::~close_batch() {
  if (--debt.batches) return;
  if (debt.deferred) {
    debt.deferred = false;
    return;
  }
  pay_owed_collections();
}

void close_batch::defer() { debt.deferred = true; }

void owe_collection(JSRuntime* rt) {
  if (!rt || JS_IsCollecting(rt)) return;
  if (!debt.batches) {
    run_collection(rt);
    return;
  }
  for (JSRuntime* r : debt.owed)
    if (r == rt) return;
  debt.owed.push(rt);
}

bool pay_owed_collections() {
  tool::array<JSRuntime*> pending;
  // The list is emptied before anything runs, because finalizers may owe again and collecting
  // runtimes are put back while the loop walks.
  pending.swap(debt.owed);
  for (JSRuntime* rt : pending) {
    if (JS_IsCollecting(rt))
      debt.owed.push(rt);
    else
      run_collection(rt);
  }
  return debt.owed.size() == 0;
}

bool collections_owed() { return debt.owed.size() != 0; }

void forgive_collections(JSRuntime* rt) {
  // Walking backwards keeps the remaining indexes valid after a removal.
  for (int i = debt.owed.size() - 1; i >= 0; --i)
    if (debt.owed[i] == rt) debt.owed.remove(i);
}

uint64_t collections_paid() { return debt.paid; }

}  // namespace dvjs
