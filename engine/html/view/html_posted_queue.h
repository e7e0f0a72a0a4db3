// html::posted_queue: the view's posted behavior events, oldest first.
//
// Posting with replacement takes the oldest equal queued event out (equal:
// everything but the reason) and queues the new one at the end. Pages that
// start or end thousands of animations in one step post thousands of
// events that way, so the queue finds equal events through an index of
// their code, target and source instead of comparing with every waiting
// one.
//
// Invariants: `size()` counts the live events; a taken-out event leaves an
// empty slot that `take` and compaction drop, so the order of the live ones
// never changes. Every live event has one index entry naming its slot.
//
// Costs: `push` and `take_equal` are constant on average (a scan of the
// events sharing code, target and source); `take` and `snapshot` are linear.
//
// Misuse: the queue has no lock of its own; the view holds posted_lock
// around every call.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/html/events/html_events.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

namespace html {

class posted_queue {
 public:
  // Queues e at the end.
  void push(const tool::handle<posted_event>& e);
  // Takes the oldest queued event equal to e (all but the reason) out of the
  // queue; answers whether there was one.
  bool take_equal(const event_behavior& e);
  // Moves the live events, oldest first, into out (emptied first) and
  // empties the queue.
  void take(tool::array<tool::handle<posted_event>>& out);
  void clear();
  int size() const { return live; }
  // The live events, oldest first.
  tool::array<tool::handle<posted_event>> snapshot() const;

 private:
  struct key {
    uint32_t code;
    const void* target;
    const void* source;
    bool operator==(const key& o) const { return code == o.code && target == o.target && source == o.source; }
  };
  struct key_hash {
    size_t operator()(const key& k) const;
  };
  static key key_of(const event_behavior& e);
  void compact();

  tool::array<tool::handle<posted_event>> slots;
  std::unordered_map<key, std::vector<int>, key_hash> index;
  int live = 0;
};

}  // namespace html
