/*
 * Keeps posted events in order of arrival and lets an equal one be withdrawn without walking the
 * whole queue. The slots hold the order, the index maps a key to slot numbers, and a counter
 * tracks the filled slots. Withdrawing empties a slot instead of removing it, so the numbers in
 * the index stay true until compaction renumbers them.
 */
#include "engine/html/view/html_posted_queue.h"

#include <functional>

namespace html {

namespace {

// Queued copies are equal when everything but the reason is.
bool same_posted(const event_behavior& a, const event_behavior& b) {
  return a.code_word == b.code_word && a.target.ptr() == b.target.ptr() && a.source.ptr() == b.source.ptr() &&
         a.data == b.data && a.name == b.name && a.to_target_only == b.to_target_only;
}

// Empty slots are dropped once they outnumber the live events (and are
// more than a handful), so a queue that replaces forever stays bounded.
constexpr int COMPACT_AFTER = 32;

}  // namespace

size_t posted_queue::key_hash::operator()(const key& k) const {
  size_t h = std::hash<const void*>()(k.target);
  h = h * 1000003u ^ std::hash<const void*>()(k.source);
  return h * 1000003u ^ k.code;
}

// Uses only fields that same_posted compares too, so equal events share a key and one index entry
// holds every candidate.
posted_queue::key posted_queue::key_of(const event_behavior& e) {
  return key{e.code_word, e.target.ptr(), e.source.ptr()};
}

void posted_queue::push(const tool::handle<posted_event>& e) {
  if (!e) return;
  // The size before the push is the new event's slot number, so this line must come first.
  index[key_of(*e)].push_back(slots.size());
  slots.push(e);
  ++live;
}

bool posted_queue::take_equal(const event_behavior& e) {
  auto found = index.find(key_of(e));
  if (found == index.end()) return false;
  std::vector<int>& at = found->second;
  // Numbers are appended in rising order, so the oldest equal event goes first. Emptied slots lose
  // their number, hence no null check.
  for (size_t i = 0; i < at.size(); ++i) {
    if (!same_posted(*slots[at[i]], e)) continue;
    slots[at[i]] = nullptr;
    at.erase(at.begin() + long(i));
    if (at.empty()) index.erase(found);
    --live;
    // With 40 slots and 7 live, 33 are empty and compaction runs; with 100 and 60 it waits. It
    // comes last because it clears the index that `found` and `at` point into.
    if (slots.size() - live > COMPACT_AFTER && slots.size() - live > live) compact();
    return true;
  }
  return false;
}

void posted_queue::compact() {
  tool::array<tool::handle<posted_event>> kept;
  // Taking also resets slots, index and count, so pushing the events back numbers them from 0 in
  // the same order.
  take(kept);
  for (const tool::handle<posted_event>& e : kept) push(e);
}

void posted_queue::take(tool::array<tool::handle<posted_event>>& out) {
  out.clear();
  out.reserve(live);
  for (const tool::handle<posted_event>& e : slots)
    if (e) out.push(e);
  clear();
}

void posted_queue::clear() {
  slots.clear();
  index.clear();
  live = 0;
}

tool::array<tool::handle<posted_event>> posted_queue::snapshot() const {
  tool::array<tool::handle<posted_event>> out;
  for (const tool::handle<posted_event>& e : slots)
    if (e) out.push(e);
  return out;
}

}  // namespace html
