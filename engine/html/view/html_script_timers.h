// html::script_timer_queue: the pending script timeouts and intervals of a
// view (SCRIPT_TIMEOUT and SCRIPT_INTERVAL), kept apart from its element
// timers.
//
// The element timers are few by design (ELEMENT_TIMER_LIMIT), each backed
// by a platform timer of its own; a script may keep any number of timeouts
// pending, so they wait here instead, and one platform timer of the view
// stands for the whole queue, armed for the earliest due time. The queue
// counts the pending timers of each element (pending_for), by which the
// script host bounds what one document keeps pending; the memory of each
// is charged to the script runtime's accounting as well.
//
// Timers are ordered by due time, then by arming: timers due at the same
// time leave in the order they were armed, a re-armed one after those
// armed before it. A timer is named by its element, id and kind; arming a
// name that is pending replaces that timer.
//
// Costs: arming, killing and taking the earliest timer are O(log n) (a
// binary heap over the timers, with an open-addressed index of the names
// beside it); the lookup of a name is O(1) on average. The queue holds its
// elements weakly: a timer whose element is gone stays until it is taken,
// and its taker drops it.
//
// Not thread-safe: the view's UI thread owns it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

namespace html {

class element;

struct script_timer {
  tool::weak_handle<html::element> element;  // the element (a document) it was armed on
  uint64_t id = 0;
  uint32_t kind = 0;                      // SCRIPT_TIMEOUT or SCRIPT_INTERVAL
  uint32_t period = 0;                    // milliseconds from arming to firing, at least 1
  uint64_t due = 0;                       // the view's clock at the arming plus the period
  tool::handle<tool::resource> callback;  // the timer_function it runs
};

class script_timer_queue {
 public:
  script_timer_queue() = default;
  script_timer_queue(const script_timer_queue&) = delete;
  script_timer_queue& operator=(const script_timer_queue&) = delete;

  // Arms a timer due `period` (at least 1) milliseconds after `now`,
  // replacing a pending timer of the same element, id and kind.
  void arm(element* e, uint64_t id, uint32_t kind, uint32_t period, uint64_t now,
           const tool::handle<tool::resource>& callback);
  // Takes the timer of the element, id and kind out of the queue; false
  // when none is pending.
  bool kill(element* e, uint64_t id, uint32_t kind);
  bool contains(element* e, uint64_t id, uint32_t kind) const;
  // The due time of the earliest timer; UINT64_MAX when the queue is
  // empty.
  uint64_t next_due() const;
  // Takes the earliest timer out when it is due at `now` (due <= now).
  bool take_due(uint64_t now, script_timer& out);
  // Empties the queue and answers its timers, so that the caller releases
  // their callbacks (which may run code) with the queue already empty.
  tool::array<script_timer> take_all();
  int size() const { return heap.size(); }
  // The timers pending on the element (O(1) on average).
  int pending_for(const element* e) const;
  // The queue's own memory for one timer.
  static constexpr size_t bytes_per_timer() { return sizeof(entry); }

 private:
  struct entry {
    script_timer timer;
    uintptr_t owner = 0;  // the element's address at arming: the name outlives the element
    uint64_t order = 0;   // the arming order among equal due times
    int slot = -1;        // its place in the index
  };
  // A place of the index: a name and the heap position of its timer.
  struct slot {
    uintptr_t owner = 0;
    uint64_t id = 0;
    uint32_t kind = 0;
    int32_t pos = EMPTY;
  };
  static constexpr int32_t EMPTY = -1;
  static constexpr int32_t REMOVED = -2;

  static bool earlier(const entry& a, const entry& b) {
    return a.timer.due != b.timer.due ? a.timer.due < b.timer.due : a.order < b.order;
  }
  static uint64_t hash(uintptr_t owner, uint64_t id, uint32_t kind);
  // The slot of the name, or -1.
  int find(uintptr_t owner, uint64_t id, uint32_t kind) const;
  // A free slot for a new name (the index grows first when it must).
  int claim(uintptr_t owner, uint64_t id, uint32_t kind);
  void rebuild_index(int capacity);
  void place(int pos, entry&& e);
  void sift_up(int pos);
  void sift_down(int pos);
  // Takes the entry at the heap position out.
  entry remove_at(int pos);
  void count(uintptr_t owner, int change);

  tool::array<entry> heap;
  tool::array<slot> index;  // a power of two in size, or empty
  int index_used = 0;       // slots that are not EMPTY (REMOVED included)
  uint64_t next_order = 0;
  std::unordered_map<uintptr_t, int> owner_counts;  // pending timers by owner
};

}  // namespace html
