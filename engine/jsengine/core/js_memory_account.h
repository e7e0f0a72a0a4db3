// The budgets of contexts (JS_SetContextMemoryBudget): an account of what
// is charged to a context against what it may take. Chunks of small blocks
// a class starts while the context's call runs are charged to it whole
// (js_size_class.h), and so is every block of the C allocator (its header
// names its account); what is given back is taken off the account it was
// charged to, whoever gives it back.
//
// An account lives while its context or anything charged to it does: each
// chunk and block holds a reference, the context one; the last release
// frees it. Not thread-safe: the runtime's thread owns its accounts.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct JSMemoryAccount {
  size_t charged;  // bytes charged now
  size_t budget;   // what may be charged; SIZE_MAX: no bound
  size_t refs;     // the context's, and one per chunk or block charged
};

// Whether `bytes` more fit the account (always without one).
static inline bool js_account_allows(const JSMemoryAccount* a, size_t bytes) {
  return !a || (bytes <= a->budget && a->charged <= a->budget - bytes);
}
static inline void js_account_charge(JSMemoryAccount* a, size_t bytes) {
  if (!a) return;
  a->charged += bytes;
  a->refs++;
}
// Takes bytes off the account and lets go of the reference they held.
void js_account_uncharge(JSMemoryAccount* a, size_t bytes);
// Lets go of one reference; the last frees the account.
void js_account_release(JSMemoryAccount* a);
// A change of a charged block's size (no reference moves).
static inline void js_account_resize(JSMemoryAccount* a, size_t old_bytes, size_t new_bytes) {
  if (a) a->charged = a->charged - old_bytes + new_bytes;
}

// While it stands, what the runtime takes is charged to this account (the
// context's, or none); the one before comes back at its end. It holds its
// account, so a context freed by its own call leaves nothing dangling.
struct js_account_scope {
  JSMemoryAccount** slot;
  JSMemoryAccount* held;
  JSMemoryAccount* saved;
  js_account_scope(JSMemoryAccount** where, JSMemoryAccount* a) : slot(where), held(a), saved(*where) {
    if (held) held->refs++;
    *slot = held;
  }
  ~js_account_scope() {
    *slot = saved;
    js_account_release(held);
  }
  js_account_scope(const js_account_scope&) = delete;
  js_account_scope& operator=(const js_account_scope&) = delete;
};
