// tool::memory_account: what a holder (an untrusted document and its
// frames) is charged for of the process's memory, against the budget it
// may take. Growth asks `allows` before it is made and is then `charge`d;
// what is given back leaves the account. A charge is a counter add.
//
// Invariants: `charged` is the sum of the charges not yet given back (a
// charge may leave it above the budget: then every growth is refused until
// enough is given back). Giving back more than was charged is the caller's
// error (checked).
//
// Lifetime: reference-counted; whatever holds charges holds the account,
// so it outlives the document that made it while anything charged lives.
// Threads: not thread-safe; the thread of the tree it counts owns it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_handle.h"

namespace tool {

class memory_account : public resource {
 public:
  explicit memory_account(size_t budget_bytes) : budget(budget_bytes) {}

  // Whether `bytes` more fit the budget.
  bool allows(size_t bytes) const { return bytes <= budget && charged <= budget - bytes; }
  void charge(size_t bytes) { charged += bytes; }
  void give_back(size_t bytes) {
    TOOL_ASSERT(bytes <= charged);
    charged -= bytes < charged ? bytes : charged;
  }

  size_t charged = 0;
  size_t budget;
};

}  // namespace tool
