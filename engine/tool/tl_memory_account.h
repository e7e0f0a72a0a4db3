// tool::memory_account: what a holder (an untrusted document and its
// frames) is charged for of the process's memory, against the budget it
// may take. Growth asks `allows` before it is made and is then `charge`d,
// or asks and is charged in one step with `take`; what is given back leaves
// the account. A charge is an atomic counter add.
//
// Invariants: `held()` is the sum of the charges not yet given back (a
// charge may leave it above the budget: then every growth is refused until
// enough is given back; `take` never does). Giving back more than was
// charged is the caller's error (checked).
//
// Lifetime: reference-counted; whatever holds charges holds the account,
// so it outlives the document that made it while anything charged lives.
// Threads: the tree it counts changes on its own thread only, but the
// bodies a document's requests receive are charged on the threads that
// receive them (html_request.h): every member may run on any thread, and
// `allows` followed by `charge` is a question and an answer that another
// thread's charge may come between (`take` is the one step that never
// passes the budget).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_handle.h"

namespace tool {

class memory_account : public resource {
 public:
  explicit memory_account(size_t budget_bytes) : budget(budget_bytes) {}

  // Whether `bytes` more fit the budget.
  bool allows(size_t bytes) const {
    const size_t now = charged.load(std::memory_order_relaxed);
    return bytes <= budget && now <= budget - bytes;
  }
  void charge(size_t bytes) { charged.fetch_add(bytes, std::memory_order_relaxed); }
  // Charges `bytes` when they fit the budget; false, with nothing charged,
  // when they do not.
  bool take(size_t bytes) {
    size_t now = charged.load(std::memory_order_relaxed);
    do {
      if (bytes > budget || now > budget - bytes) return false;
    } while (!charged.compare_exchange_weak(now, now + bytes, std::memory_order_relaxed));
    return true;
  }
  void give_back(size_t bytes) {
    size_t now = charged.load(std::memory_order_relaxed);
    TOOL_ASSERT(bytes <= now);
    while (!charged.compare_exchange_weak(now, bytes < now ? now - bytes : 0, std::memory_order_relaxed)) {
    }
  }
  // What is charged now.
  size_t held() const { return charged.load(std::memory_order_relaxed); }
  // What may still be charged before the budget is reached.
  size_t room() const {
    const size_t now = held();
    return now < budget ? budget - now : 0;
  }

  // Set by the owner before anything is charged (tests lower it).
  size_t budget;

 private:
  std::atomic<size_t> charged{0};
};

}  // namespace tool
