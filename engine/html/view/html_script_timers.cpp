// The queue of a view's script timers: a binary heap by (due time, arming
// order) and an open-addressed index from a timer's name to its heap
// position, kept in step by every move of the heap.
#include "engine/html/view/html_script_timers.h"

#include <utility>

#include "engine/html/dom/html_element.h"
#include "engine/tool/tl_assert.h"

namespace html {

uint64_t script_timer_queue::hash(uintptr_t owner, uint64_t id, uint32_t kind) {
  // a 64-bit finaliser over the three parts: ids are small counters and
  // owners aligned addresses, so their low bits alone would cluster
  uint64_t h = uint64_t(owner) * 0x9E3779B97F4A7C15ull ^ id ^ (uint64_t(kind) << 56);
  // The index keeps only the low bits of the hash, so these shifts fold the high bits down into
  // them.
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

// Answers a place in the index, not a heap position. The loop ends because `claim` keeps at least
// half the places empty.
int script_timer_queue::find(uintptr_t owner, uint64_t id, uint32_t kind) const {
  const int n = index.size();
  if (!n) return -1;
  const uint64_t mask = uint64_t(n - 1);
  for (uint64_t i = hash(owner, id, kind) & mask;; i = (i + 1) & mask) {
    const slot& s = index[int(i)];
    // Only an empty place ends the search. A removed one is passed over, since the wanted timer
    // may have been stored beyond it.
    if (s.pos == EMPTY) return -1;
    if (s.pos >= 0 && s.owner == owner && s.id == id && s.kind == kind) return int(i);
  }
}

// The capacity must be a power of two, because the mask replaces a modulo, and larger than the
// heap. Removed places vanish, and each heap entry learns its new slot.
void script_timer_queue::rebuild_index(int capacity) {
  index.clear();
  index.size(capacity);
  index_used = 0;
  const uint64_t mask = uint64_t(capacity - 1);
  for (int pos = 0; pos < heap.size(); ++pos) {
    entry& e = heap[pos];
    uint64_t i = hash(e.owner, e.timer.id, e.timer.kind) & mask;
    while (index[int(i)].pos != EMPTY) i = (i + 1) & mask;
    index[int(i)] = slot{e.owner, e.timer.id, e.timer.kind, pos};
    e.slot = int(i);
    ++index_used;
  }
}

int script_timer_queue::claim(uintptr_t owner, uint64_t id, uint32_t kind) {
  // at most half the places taken (removed ones count), so probes stay short
  if ((index_used + 1) * 2 > index.size()) {
    // With 8 live timers the target is 36, so the capacity becomes 64. With 3 it is 16, so a table
    // of 16 only sheds its removed places.
    int capacity = 16;
    while (capacity < (heap.size() + 1) * 4) capacity *= 2;
    rebuild_index(capacity);
  }
  const uint64_t mask = uint64_t(index.size() - 1);
  // Takes the first empty or removed place without looking for the same name further on, so the
  // caller must have removed that name before.
  uint64_t i = hash(owner, id, kind) & mask;
  while (index[int(i)].pos >= 0) i = (i + 1) & mask;
  // A removed place is still counted in `index_used`, so only a fresh one raises it.
  if (index[int(i)].pos == EMPTY) ++index_used;
  index[int(i)] = slot{owner, id, kind, EMPTY};
  return int(i);
}

// Every heap move goes through here, because the entry's slot is what leads back to the index
// place that must learn the new position.
void script_timer_queue::place(int pos, entry&& e) {
  heap[pos] = static_cast<entry&&>(e);
  index[heap[pos].slot].pos = pos;
}

// The entry is held aside while later parents move down, so its own index position is right only
// after the last `place`.
void script_timer_queue::sift_up(int pos) {
  entry moving = static_cast<entry&&>(heap[pos]);
  while (pos > 0) {
    const int parent = (pos - 1) / 2;
    if (!earlier(moving, heap[parent])) break;
    place(pos, static_cast<entry&&>(heap[parent]));
    pos = parent;
  }
  place(pos, static_cast<entry&&>(moving));
}

void script_timer_queue::sift_down(int pos) {
  const int n = heap.size();
  entry moving = static_cast<entry&&>(heap[pos]);
  for (;;) {
    int child = pos * 2 + 1;
    if (child >= n) break;
    // The earlier child must move up, or it would end up below a later sibling. Position 1
    // compares children 3 and 4.
    if (child + 1 < n && earlier(heap[child + 1], heap[child])) ++child;
    if (!earlier(heap[child], moving)) break;
    place(pos, static_cast<entry&&>(heap[child]));
    pos = child;
  }
  place(pos, static_cast<entry&&>(moving));
}

void script_timer_queue::count(uintptr_t owner, int change) {
  const auto at = owner_counts.try_emplace(owner, 0).first;
  at->second += change;
  // Dropping the owner at zero keeps the map to owners with waiting timers.
  if (at->second <= 0) owner_counts.erase(at);
}

int script_timer_queue::pending_for(const element* e) const {
  const auto at = owner_counts.find(uintptr_t(e));
  return at == owner_counts.end() ? 0 : at->second;
}

script_timer_queue::entry script_timer_queue::remove_at(int pos) {
  entry out = static_cast<entry&&>(heap[pos]);
  // Marked removed rather than empty, so searches for names stored further along still get past
  // this place.
  index[out.slot].pos = REMOVED;
  count(out.owner, -1);
  const int last = heap.size() - 1;
  // The last entry needs no replacement; moving it onto itself could give the removed name a
  // position again.
  if (pos != last) {
    place(pos, static_cast<entry&&>(heap[last]));
    heap.pop();
    // the moved entry may belong either above or below its new place
    if (pos > 0 && earlier(heap[pos], heap[(pos - 1) / 2]))
      sift_up(pos);
    else
      sift_down(pos);
  } else {
    heap.pop();
  }
  return out;
}

void script_timer_queue::arm(element* e, uint64_t id, uint32_t kind, uint32_t period, uint64_t now,
                             const tool::handle<tool::resource>& callback) {
  // Arming a name that is already waiting replaces its timer.
  kill(e, id, kind);
  entry fresh;
  fresh.timer.element = e;
  fresh.timer.id = id;
  fresh.timer.kind = kind;
  // A period of 0 becomes 1, so a timer armed at 1000 is due at 1001 and cannot be taken again at
  // the same `now`.
  fresh.timer.period = period ? period : 1;
  fresh.timer.due = now + fresh.timer.period;
  fresh.timer.callback = callback;
  fresh.owner = uintptr_t(e);
  fresh.order = next_order++;
  // Claimed before the heap grows, because a rebuild inside `claim` indexes every heap entry and
  // must not meet an unfinished one.
  fresh.slot = claim(fresh.owner, id, kind);
  count(fresh.owner, 1);
  heap.push(entry());
  place(heap.size() - 1, static_cast<entry&&>(fresh));
  sift_up(heap.size() - 1);
}

bool script_timer_queue::kill(element* e, uint64_t id, uint32_t kind) {
  const int s = find(uintptr_t(e), id, kind);
  if (s < 0) return false;
  remove_at(index[s].pos);
  return true;
}

bool script_timer_queue::contains(element* e, uint64_t id, uint32_t kind) const {
  return find(uintptr_t(e), id, kind) >= 0;
}

uint64_t script_timer_queue::next_due() const { return heap.size() ? heap[0].timer.due : UINT64_MAX; }

// Takes one timer per call, a due time equal to `now` included. It leaves the queue, so it must be
// armed again to repeat.
bool script_timer_queue::take_due(uint64_t now, script_timer& out) {
  if (!heap.size() || heap[0].timer.due > now) return false;
  out = static_cast<script_timer&&>(remove_at(0).timer);
  return true;
}

// The timers come out in heap order: the first is the earliest, the rest are not sorted.
tool::array<script_timer> script_timer_queue::take_all() {
  tool::array<script_timer> out;
  out.reserve(heap.size());
  for (entry& e : heap) out.push(static_cast<script_timer&&>(e.timer));
  heap.clear();
  index.clear();
  index_used = 0;
  owner_counts.clear();
  return out;
}

}  // namespace html
