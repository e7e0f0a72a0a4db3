// html::parent_link: a node's link to its parent element, and the memory of
// the document the node belongs to.
//
// The link is weak, as a tool::weak_handle: it reads null once the element
// is gone. Every write goes through it, so it can keep two things that
// make node::get_document cost a step, not a walk of every ancestor, on a
// tree built one child at a time at any depth:
//  - the number of links that name the node it is the parent link of (how
//    many nodes have this node as their parent: children, and the nodes
//    that hang off it outside the child list);
//  - the node's remembered document, valid while the tree-edit count
//    (tree_edits) still has the value it had when the answer was written.
//
// Invariant: a remembered answer that is valid is the answer a walk up the
// parents would give now. A write of a link changes only the answers of
// the nodes whose walk passes through its holder, so:
//  - writing the link of a node that no link names (a leaf, as a node
//    just made and appended is) forgets that node's answer only;
//  - writing any other link counts a tree edit, which forgets every
//    answer of the process;
//  - an element named by links counts a tree edit as it dies, since the
//    links that named it read null from then on without being written.
//
// Costs: a write is a few stores, and a tree edit is one atomic increment;
// an answer asked again after edits that did not touch its walk is one
// step. Threads: each tree belongs to one thread; the tree-edit count is
// shared by all and changes atomically (an edit of one thread's tree
// forgets the answers of another's, which costs them a walk, never a
// wrong answer).
//
// Misuse: the links-in count is the link's own; nothing else may write it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/tool/tl_handle.h"

namespace html {

class element;
class document;

// The tree-edit count of the process (see above).
extern std::atomic<uint64_t> tree_edits;
// Counts a tree edit: every remembered document is forgotten.
inline void note_tree_edit() { tree_edits.fetch_add(1, std::memory_order_relaxed); }

// A template over the element class only so that its members are compiled
// where the element class is complete; html::parent_link is the one used.
template <class E> class basic_parent_link {
 public:
  basic_parent_link() : _document(nullptr), _stamp(0), _links_in(0) {}
  // Over storage that already holds a live link (in-place re-classing of
  // its node): every field stays as the storage holds it.
  explicit basic_parent_link(tool::reclass_t) : _target(tool::reclass) {}
  // The element the link named hears that one link fewer names it.
  ~basic_parent_link() {
    if (E* old = _target.ptr()) --old->parent._links_in;
  }
  basic_parent_link(const basic_parent_link&) = delete;
  basic_parent_link& operator=(const basic_parent_link&) = delete;

  basic_parent_link& operator=(E* p) {
    E* old = _target.ptr();
    if (old == p) return *this;
    if (old) --old->parent._links_in;
    if (p) ++p->parent._links_in;
    _target = p;
    // Only the holder's own answer changes when no link names it.
    if (_links_in)
      note_tree_edit();
    else
      __atomic_store_n(&_stamp, uint64_t(0), __ATOMIC_RELAXED);
    return *this;
  }
  basic_parent_link& operator=(const tool::handle<E>& h) { return *this = h.ptr(); }
  basic_parent_link& operator=(const tool::weak_handle<E>& w) { return *this = w.ptr(); }
  basic_parent_link& operator=(std::nullptr_t) { return *this = static_cast<E*>(nullptr); }

  // The parent, or null when there is none or it is gone.
  E* ptr() const { return _target.ptr(); }
  E* operator->() const { return ptr(); }
  operator E*() const { return ptr(); }
  bool is_null() const { return ptr() == nullptr; }

  // How many links name the holder of this link.
  uint32_t links_in() const { return _links_in; }

  // The remembered document: true with it in `out` while valid. The two
  // words are read and written whole (a host's call on another thread
  // reads them to find the node's window while the tree's thread writes).
  bool remembered(document*& out) const {
    if (__atomic_load_n(&_stamp, __ATOMIC_RELAXED) != tree_edits.load(std::memory_order_relaxed)) return false;
    out = __atomic_load_n(&_document, __ATOMIC_RELAXED);
    return true;
  }
  // Remembers the holder's document as of the tree-edit count `now`.
  void remember(document* d, uint64_t now) const {
    __atomic_store_n(&_document, d, __ATOMIC_RELAXED);
    __atomic_store_n(&_stamp, now, __ATOMIC_RELAXED);
  }

 private:
  template <class> friend class basic_parent_link;
  tool::weak_handle<E> _target;
  mutable document* _document;
  // 0 is never a valid count: the count starts at 1.
  mutable uint64_t _stamp;
  uint32_t _links_in;
};

using parent_link = basic_parent_link<element>;

}  // namespace html
