// html::child_list: the children of an element, strong handles to the nodes
// in document order.
//
// The list is a pointer, null until it first holds something, and two
// counts (below). The pointer leads to a heap block: a header and
// `allocated` handle places, the live ones `size`
// places from `front` on. Room is kept before the first child as well as
// after the last, and an edit moves the shorter side of the list: taking
// the first child out or putting one in front moves nothing. Handles are
// relocated bitwise (a handle is one pointer, and nothing points at it), so
// moving them never touches a reference count. Emptying the list keeps its
// block.
//
// Numbering: a child does not store its position, which every edit in
// front of it would change, but a slot number from which the position
// follows, `position = slot - base()` (node::index). Taking out the first
// child moves the base instead of renumbering every follower; an element's
// edits (html_element.cpp) renumber whichever side of an edit is shorter.
// Element children number their places among the element children the
// same way against `element_base()`. Both bases live in the block and are
// zero for a list that never had one.
//
// The list also counts the element children and, among them, the
// documents (the content of frames), kept by every edit (a node keeps its
// kind while it is in a list), so that a walk looking for elements passes
// over a list of texts without reading one of them, and takes a list of
// elements only, without a document, without asking each node its kind.
// The counts sit beside the block pointer, in the element, not in the
// block: a walk learns that an element holds no elements (the leaves, half
// of a page's elements) without loading its block.
//
// Holes: a child taken out of the middle of a long list may leave a hole
// in its place instead of moving a side of the list (vacate), so that a
// move (a remove and an insert at the end) costs the same at any length.
// The live children keep their slots, which then count places, holes
// included; appending after holes takes the next place, and a node put
// before a child (put_before) fills the nearest hole. Holes never stand
// first or last: the first and last child are read without closing them. Any read of the
// children in order or by position (head, begin, operator[], index)
// first closes the holes in one pass, renumbering the slots from the first
// hole on (settle): a run of moves costs one pass, not one per move.
// size() and the counts never count holes. The holes count sits in the
// block.
//
// Access out of range reports and yields a spare null handle, as the
// engine's arrays do.
#pragma once

#include <cstdint>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"

namespace html {

class node;

// The base at which an element renumbers its list from zero (a list taken
// from the front for ever keeps its slot numbers within 32 bits).
inline constexpr int32_t max_child_base = 1 << 30;

class child_list {
 public:
  using handle = tool::handle<node>;

  child_list() : _data(nullptr), _elements(0), _documents(0) {}
  // Over storage that already holds a live list (in-place re-classing of
  // its element): the block pointer and the counts stay as they are.
  explicit child_list(tool::reclass_t) {}
  child_list(const child_list&) = delete;
  child_list& operator=(const child_list&) = delete;
  child_list(child_list&& l) noexcept : _data(l._data), _elements(l._elements), _documents(l._documents) {
    l._data = nullptr;
    l._elements = l._documents = 0;
  }
  child_list& operator=(child_list&& l) noexcept;
  ~child_list();

  // --- size and access ----------------------------------------------------------------
  int size() const { return _data ? int(_data->size - _data->holes) : 0; }
  int length() const { return size(); }
  // How many of the children are elements; read from the list alone.
  int element_size() const { return int(_elements); }
  // How many of the children are documents; read from the list alone.
  int document_size() const { return int(_documents); }
  handle* head() const {
    if (_data && _data->holes) settle();
    return _data ? places(_data) + _data->front : nullptr;
  }
  // Where the list's block starts (null without one), read from the list
  // alone: for a walk that asks memory for the block before it reads it.
  const void* block_address() const { return _data; }
  handle* begin() const { return head(); }
  handle* end() const {
    handle* h = head();
    return h ? h + _data->size : nullptr;
  }
  handle& operator[](int i) {
    if (__builtin_expect(TOOL_ASSERT(i >= 0 && i < size()), 1)) return head()[i];
    return tool::spare_element<handle>();
  }
  const handle& operator[](int i) const {
    if (__builtin_expect(TOOL_ASSERT(i >= 0 && i < size()), 1)) return head()[i];
    return tool::spare_element<handle>();
  }
  // The first and last child, read without closing holes (the first and
  // the last place of a list with holes are children).
  handle& first() { return end_place(false); }
  const handle& first() const { return end_place(false); }
  handle& last() { return end_place(true); }
  const handle& last() const { return end_place(true); }
  operator tool::slice<handle>() const {
    return size() ? tool::slice<handle>(head(), uint32_t(size())) : tool::slice<handle>();
  }
  // A copy of the handles, for a walk that edits the list.
  tool::array<handle> copy() const { return tool::array<handle>(tool::slice<handle>(*this)); }
  // The position of the first handle to n, or -1.
  int get_index(const node* n) const;

  // --- edits (the nodes' slots are the caller's, but for an append after holes) ---------
  // Appends n (null handles are kept as they are).
  void push(const handle& n) { insert(size(), n); }
  // Appends a node (not null) with the one reference the list holds taken
  // for it, no handle copied, and numbers its slot: the place after the
  // last, holes or not. For a list built one new child after another.
  void push_new(node* n);
  void push(tool::slice<handle> nodes);
  // Inserts n at `at` (limited to the list), moving the shorter side.
  void insert(int at, const handle& n);
  // Takes out the handle at `at` and answers it, moving the shorter side.
  handle remove(int at);
  // Moves every handle out into an array, leaving the list empty.
  tool::array<handle> take();
  // Removes the last handle.
  void pop() { remove(size() - 1); }
  // Releases every handle; the block stays, its bases back at zero.
  void clear();
  // Holds the nodes of `nodes` in their order in place of its own.
  child_list& operator=(tool::slice<handle> nodes);

  // --- holes (html_element.cpp's unlinking; see the header) ------------------------------
  // Places in use, holes included: the slot after the last place is
  // base() + places_used().
  int places_used() const { return _data ? int(_data->size) : 0; }
  bool has_holes() const { return _data && _data->holes; }
  // Whether n stands at the place its slot names, read without closing
  // holes.
  bool holds(const node* n, int32_t slot) const;
  // Takes out the handle at `place` (holes counted) and answers it,
  // leaving a hole unless it was the last place; nothing else moves.
  handle vacate(int place);
  // Puts n at `place` (holes counted), before the child standing there
  // (places_used() appends), and answers the place it took. Holes stay
  // open: a hole just before the place, or the nearest one within a few
  // places, takes n, and the handles between it and the place move over by
  // one; near an end the shorter side moves, the front against a lower
  // base; elsewhere the list opens a gap of holes, half its length, at the
  // place (one pass) and n takes its middle, so that nodes put next beside
  // n find holes beside them. The list numbers n's slot and the slots of
  // the handles it moves (the element numbering stays the caller's). A
  // node put first or last moves nothing, and a run of nodes each put
  // beside the one before costs a few moves a node.
  int put_before(int place, const handle& n);
  // Closes the holes: the live handles slide towards the front, and each
  // one that moved takes its new slot (base() + position).
  void settle() const;

  // The handles moved and the slots renumbered by edits of child lists,
  // counted on the thread (the measure of their cost).
  static inline thread_local uint64_t work = 0;

  // --- numbering ----------------------------------------------------------------------
  int32_t base() const { return _data ? _data->base : 0; }
  int32_t element_base() const { return _data ? _data->element_base : 0; }
  // Moves the bases (a list without a block has them at zero).
  void set_bases(int32_t b, int32_t eb) {
    if (_data) {
      _data->base = b;
      _data->element_base = eb;
    }
  }

 private:
  struct block {
    uint32_t front;
    uint32_t size;
    uint32_t allocated;
    int32_t base;
    int32_t element_base;
    uint32_t holes;  // places vacated and not yet closed; also puts the handles on an eight-byte boundary
  };
  static_assert(sizeof(block) % alignof(handle) == 0);
  static_assert(sizeof(handle) == sizeof(void*), "handles are relocated bitwise");
  static handle* places(block* b) { return reinterpret_cast<handle*>(b + 1); }
  // Makes room for one more place at the front (at_front) or at the end.
  bool make_room(bool at_front);
  void release_all();
  // Rebuilds the block with a gap of holes at `place` (holes elsewhere
  // closed), every child numbered again; answers where the gap starts, or
  // -1 when no block could be had.
  int open_gap(int place);
  // Adds `by` to the slots of the `count` places from `place` on (holes
  // passed over).
  void renumber(uint32_t place, uint32_t count, int32_t by);
  handle& end_place(bool last) const {
    if (__builtin_expect(TOOL_ASSERT(size() > 0), 1)) return places(_data)[_data->front + (last ? _data->size - 1 : 0)];
    return tool::spare_element<handle>();
  }

  block* _data;
  uint32_t _elements;
  uint32_t _documents;
};

}  // namespace html
