#include "engine/html/dom/html_child_list.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/html/dom/html_node.h"

namespace html {

namespace {

// Handles move as their bytes: the source places are left as raw storage.
void relocate(child_list::handle* to, const child_list::handle* from, uint32_t n) {
  child_list::work += n;
  if (n) std::memmove(static_cast<void*>(to), static_cast<const void*>(from), size_t(n) * sizeof(child_list::handle));
}

// A hole is a place whose bytes hold this value: no node lives at
// address 1, and a null handle stays a child of its own.
const uintptr_t hole_bits = 1;

bool is_hole(const child_list::handle* p) {
  uintptr_t bits;
  std::memcpy(&bits, static_cast<const void*>(p), sizeof bits);
  return bits == hole_bits;
}

void make_hole(child_list::handle* p) { std::memcpy(static_cast<void*>(p), &hole_bits, sizeof hole_bits); }

// Most places a block holds: the header and the places stay within 2^32
// bytes, and positions within 2^31.
constexpr uint64_t max_places = 0x7FFFFFFF / sizeof(child_list::handle);

// The most handles put_before moves over to reach a hole or an end before
// it opens a gap instead.
constexpr int max_shift = 32;

}  // namespace

child_list::~child_list() {
  release_all();
  std::free(_data);
}

child_list& child_list::operator=(child_list&& l) noexcept {
  if (&l != this) {
    release_all();
    std::free(_data);
    _data = l._data;
    _elements = l._elements;
    _documents = l._documents;
    l._data = nullptr;
    l._elements = l._documents = 0;
  }
  return *this;
}

child_list& child_list::operator=(tool::slice<handle> nodes) {
  // The nodes may be this list's own: they are held across the release.
  const tool::array<handle> keep(nodes);
  clear();
  push(keep);
  return *this;
}

void child_list::release_all() {
  if (!_data) return;
  settle();
  // Each handle is released after it left the list: a node's release may
  // reach back into this list.
  while (size()) {
    handle h = remove(size() - 1);
  }
}

tool::array<child_list::handle> child_list::take() {
  tool::array<handle> out(tool::slice<handle>(*this));
  clear();
  return out;
}

void child_list::clear() {
  release_all();
  if (_data) {
    _data->front = 0;
    _data->base = 0;
    _data->element_base = 0;
  }
}

bool child_list::holds(const node* n, int32_t slot) const {
  if (!_data || !n) return false;
  const int64_t place = int64_t(slot) - _data->base;
  if (place < 0 || place >= int64_t(_data->size)) return false;
  const handle* p = places(_data) + _data->front + place;
  return !is_hole(p) && p->ptr() == n;
}

child_list::handle child_list::vacate(int place) {
  block* d = _data;
  if (!TOOL_ASSERT(d && place >= 0 && uint32_t(place) < d->size)) return handle();
  handle* p = places(d) + d->front + place;
  if (!TOOL_ASSERT(!is_hole(p))) return handle();
  handle out(std::move(*p));
  p->~handle();
  if (place == 0) {
    // The first place goes, and the holes after it with it: the base moves
    // on, so that the first place of a list with holes is always a child.
    ++d->front;
    --d->size;
    ++d->base;
    while (d->size && is_hole(places(d) + d->front)) {
      ++d->front;
      --d->size;
      --d->holes;
      ++d->base;
    }
  } else if (uint32_t(place) == d->size - 1) {
    // The last place goes, and the holes before it with it.
    --d->size;
    while (d->size && is_hole(places(d) + d->front + d->size - 1)) {
      --d->size;
      --d->holes;
    }
  } else {
    make_hole(p);
    ++d->holes;
  }
  if (out && out->is_element()) {
    --_elements;
    if (out->is_document()) --_documents;
  }
  if (!d->size) d->front = 0;
  // More holes than children: the list closes them now, so that its block
  // stays within twice what it holds (one pass for as many vacated places).
  if (d->holes > d->size - d->holes) settle();
  return out;
}

void child_list::settle() const {
  block* d = _data;
  if (!d || !d->holes) return;
  handle* p = places(d) + d->front;
  uint32_t w = 0;
  for (uint32_t r = 0; r < d->size; ++r) {
    if (is_hole(p + r)) continue;
    if (w != r) {
      relocate(p + w, p + r, 1);
      if (node* n = p[w].ptr()) {
        n->slot = d->base + int32_t(w);
        ++work;
      }
    }
    ++w;
  }
  d->size = w;
  d->holes = 0;
  if (!d->size) d->front = 0;
}

void child_list::renumber(uint32_t from, uint32_t count, int32_t by) {
  handle* p = places(_data) + _data->front;
  for (uint32_t i = from; i < from + count; ++i)
    if (is_hole(p + i))
      continue;
    else if (node* c = p[i].ptr()) {
      c->slot += by;
      ++work;
    }
}

int child_list::put_before(int place, const handle& n) {
  const handle h(n);  // n may lie in this list
  const int used = places_used();
  place = place < 0 ? 0 : (place > used ? used : place);
  if (!_data || place == used) {
    insert(size(), h);
    if (h) h->slot = base() + place;
    return place;
  }
  block* d = _data;
  handle* p = places(d) + d->front;
  const auto took = [&](int at) {
    if (h) {
      h->slot = d->base + at;
      if (h->is_element()) {
        ++_elements;
        if (h->is_document()) ++_documents;
      }
    }
    return at;
  };
  // The nearest hole takes the node when it is nearer than an end: the
  // handles between move over by one.
  const int reach = tool::min(place, used - place);
  const int near = tool::min(reach, max_shift);
  for (int k = 0; d->holes && k <= near; ++k) {
    const int left = place - 1 - k, right = place + k;
    if (left >= 0 && is_hole(p + left)) {
      relocate(p + left, p + left + 1, uint32_t(k));
      renumber(uint32_t(left), uint32_t(k), -1);
      new (p + place - 1) handle(h);
      --d->holes;
      return took(place - 1);
    }
    if (right < used && is_hole(p + right)) {
      relocate(p + place + 1, p + place, uint32_t(k));
      renumber(uint32_t(place + 1), uint32_t(k), 1);
      new (p + place) handle(h);
      --d->holes;
      return took(place);
    }
  }
  // Far from both ends and from any hole, the list opens a gap of holes at
  // the place, in one pass over it, and the node takes the gap's middle:
  // the next nodes put before or after it (a list sorted by moving each
  // row beside the last one moved) find a hole beside their place.
  if (reach > max_shift) {
    const int gap = open_gap(place);
    if (gap < 0) return -1;
    d = _data;
    p = places(d) + d->front;
    const int at = gap + int(d->holes / 2);
    new (p + at) handle(h);
    --d->holes;
    return took(at);
  }
  // Otherwise the shorter side moves: in front, the handles before the
  // place move down one against a base one lower (putting a node first
  // moves nothing); behind, the ones after it move up one.
  if (place <= used - place) {
    if (d->base < 1) {
      // A base of zero is raised by the list's length, once for as many
      // nodes put in front.
      const int32_t by = tool::max(used, 16);
      renumber(0, uint32_t(used), by);
      d->base += by;
    }
    if (!make_room(true)) return -1;
    d = _data;
    p = places(d) + d->front;
    relocate(p - 1, p, uint32_t(place));
    --d->front;
    --d->base;
    renumber(0, uint32_t(place), -1);
    p = places(d) + d->front;
  } else {
    if (!make_room(false)) return -1;
    d = _data;
    p = places(d) + d->front;
    relocate(p + place + 1, p + place, uint32_t(used - place));
    renumber(uint32_t(place + 1), uint32_t(used - place), 1);
  }
  new (p + place) handle(h);
  ++d->size;
  return took(place);
}

int child_list::open_gap(int place) {
  block* d = _data;
  const uint32_t live = d->size - d->holes;
  const uint32_t gap = tool::max<uint32_t>(2 * max_shift, live);
  const uint64_t used = uint64_t(live) + gap;
  const uint64_t want = used + used / 4 + 4;
  if (want > max_places) {
    TOOL_REPORT("a child list of at most 2^31 bytes");
    return -1;
  }
  block* b = static_cast<block*>(std::malloc(sizeof(block) + size_t(want) * sizeof(handle)));
  if (!b) {
    TOOL_REPORT("child list block");
    return -1;
  }
  *b = *d;
  b->allocated = uint32_t(want);
  b->front = uint32_t((want - used) / 2);
  b->size = uint32_t(used);
  b->holes = gap;
  handle* from = places(d) + d->front;
  handle* to = places(b) + b->front;
  uint32_t w = 0, start = 0;
  for (uint32_t r = 0; r < d->size; ++r) {
    if (r == uint32_t(place)) {
      start = w;
      for (uint32_t g = 0; g < gap; ++g) make_hole(to + w++);
    }
    if (is_hole(from + r)) continue;
    relocate(to + w, from + r, 1);
    if (node* n = to[w].ptr()) {
      n->slot = b->base + int32_t(w);
      ++work;
    }
    ++w;
  }
  std::free(d);
  _data = b;
  return int(start);
}

int child_list::get_index(const node* n) const {
  const handle* p = head();
  for (int i = 0; i < size(); ++i)
    if (p[i].ptr() == n) return i;
  return -1;
}

void child_list::push(tool::slice<handle> nodes) {
  const tool::array<handle> keep(nodes);
  for (const handle& n : keep) push(n);
}

bool child_list::make_room(bool at_front) {
  block* d = _data;
  if (d) {
    const uint32_t behind = d->allocated - d->front - d->size;
    if (at_front ? d->front > 0 : behind > 0) return true;
    // A list with room mostly on the other side slides its handles over
    // instead of growing.
    const uint32_t spare = at_front ? behind : d->front;
    if (spare * 2 >= d->size + 2) {
      const uint32_t to = at_front ? d->front + (spare + 1) / 2 : d->front - (spare + 1) / 2;
      relocate(places(d) + to, places(d) + d->front, d->size);
      d->front = to;
      return true;
    }
  }
  const uint64_t live = d ? d->size : 0;
  const uint64_t want = tool::max<uint64_t>(4, live * 2);
  if (want > max_places) {
    TOOL_REPORT("a child list of at most 2^31 bytes");
    return false;
  }
  block* b = static_cast<block*>(std::malloc(sizeof(block) + size_t(want) * sizeof(handle)));
  if (!b) {
    TOOL_REPORT("child list block");
    return false;
  }
  // The handles go to the middle of the new block when it grows at the
  // front, to its start otherwise.
  b->allocated = uint32_t(want);
  b->size = uint32_t(live);
  b->front = at_front ? uint32_t((want - live) / 2) : 0;
  b->base = d ? d->base : 0;
  b->element_base = d ? d->element_base : 0;
  b->holes = d ? d->holes : 0;
  if (d) relocate(places(b) + b->front, places(d) + d->front, d->size);
  std::free(d);
  _data = b;
  return true;
}

void child_list::insert(int at, const handle& n) {
  const handle h(n);  // n may lie in this list
  // Appending takes the place after the last one, holes or not; any other
  // insertion closes them first.
  if (has_holes() && at < size()) settle();
  const int sz = places_used();
  at = has_holes() ? sz : (at < 0 ? 0 : (at > sz ? sz : at));
  // The handles before the new place move down one when they are fewer
  // than the ones after it.
  const bool front_side = at < sz - at;
  if (!make_room(front_side)) return;
  block* d = _data;
  handle* p = places(d);
  if (front_side) {
    relocate(p + d->front - 1, p + d->front, uint32_t(at));
    --d->front;
  } else {
    relocate(p + d->front + at + 1, p + d->front + at, uint32_t(sz - at));
  }
  new (p + d->front + at) handle(h);
  ++d->size;
  // After holes the slot counts them (the caller numbered it by position).
  if (d->holes && h) h->slot = d->base + at;
  if (h && h->is_element()) {
    ++_elements;
    if (h->is_document()) ++_documents;
  }
}

void child_list::push_new(node* n) {
  if (!make_room(false)) return;
  block* d = _data;
  new (places(d) + d->front + d->size) handle(n);
  n->slot = d->base + int32_t(d->size);
  ++d->size;
  if (n->is_element()) {
    ++_elements;
    if (n->is_document()) ++_documents;
  }
}

child_list::handle child_list::remove(int at) {
  settle();
  const int sz = size();
  if (!TOOL_ASSERT(at >= 0 && at < sz)) return handle();
  block* d = _data;
  handle* p = places(d) + d->front;
  handle out(std::move(p[at]));
  p[at].~handle();
  if (at < sz - 1 - at) {
    // The handles before it move up one.
    relocate(p + 1, p, uint32_t(at));
    ++d->front;
  } else {
    relocate(p + at, p + at + 1, uint32_t(sz - 1 - at));
  }
  --d->size;
  if (out && out->is_element()) {
    --_elements;
    if (out->is_document()) --_documents;
  }
  if (!d->size) d->front = 0;
  return out;
}

}  // namespace html
