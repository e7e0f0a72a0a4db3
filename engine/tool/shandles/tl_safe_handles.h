// Safe handles: 32-bit values through which hosts and extensions refer to
// engine objects, resolved through one process-wide table.
//
// A handle carries its table index, the kind of object it names and a
// sequence number:
//   bit 31      always 1 (a valid handle is never 0)
//   bits 30-16  the low 15 bits of the sequence number taken at creation
//   bits 15-12  the kind (0-15), given by the creator
//   bits 11-0   the table index (0-4095)
// A handle whose slot has been freed, or reused by a later creation, no
// longer owns the slot and is refused; so is one of the wrong kind when the
// caller checks kinds.
//
// Duplicates: a handle may be duplicated into further handles that name the
// same object. A source and its duplicates form a chain (source -> first
// duplicate -> ...); closing the source hands the object to the first
// duplicate, which becomes the new source.
//
// Every operation may be called from any thread: one recursive lock guards
// the table, the counters and the flags (a release made under the lock may
// destroy an object whose holder then closes its handle on the same thread).
// Failures never throw: an operation answers 0, null, false or -1 and leaves
// the reason in sh::last_error().
#pragma once

#include <cstdint>

#include "engine/tool/tl_handle.h"

namespace sh {

constexpr uint32_t SAFEHANDLENUMOFTERENTRIES = 4096;

// Kinds of the objects the engine hands out.
enum handle_kind : uint32_t {
  KIND_NODE = 1,         // html::node: elements and other nodes
  KIND_GRAPHICS = 2,     // gool::graphics
  KIND_IMAGE = 3,        // gool::image
  KIND_PATH = 4,         // gool::path
  KIND_TEXT_LAYOUT = 5,  // gool::text_layout
  KIND_ARCHIVE = 6,      // an archive a host holds in memory (engine/api)
};

// Entry flags.
constexpr uint32_t SH_HAS_DUPLICATES = 0x1;       // duplicates have been made from this source
constexpr uint32_t SH_IS_DUPLICATE = 0x2;         // the entry is a duplicate
constexpr uint32_t SH_NO_DUPLICATE = 0x10000000;  // the handle may not be duplicated
constexpr uint32_t SH_THREAD_BOUND = 0x20000000;  // only the creating thread may use the handle
constexpr uint32_t SH_CALLER_FLAGS = 0xFF000000;  // the bits taken from callers

// Result codes left in last_error().
constexpr uint32_t SH_OK = 0;
constexpr uint32_t SH_ERR_NO_TABLE = 0x10000001;        // before sh::init
constexpr uint32_t SH_ERR_TABLE_FULL = 0x10000002;      // no free slot
constexpr uint32_t SH_ERR_INVALID_HANDLE = 0x10000003;  // 0, or not owning its slot; a broken chain link
constexpr uint32_t SH_ERR_FROZEN = 0x10000004;          // the table is frozen
constexpr uint32_t SH_ERR_BAD_INDEX = 0x10000005;       // index outside 0-4095 or an empty slot
constexpr uint32_t SH_ERR_BAD_ARGUMENT = 0x10000006;    // bad argument or record size, not applicable
constexpr uint32_t SH_ERR_IN_USE = 0x10000007;          // the handle is in use
constexpr uint32_t SH_ERR_NOT_PERMITTED = 0x10000009;   // wrong thread, or a duplicate restriction

// The statistics record: ten 32-bit words; the caller sets `size` to 40.
struct statistics_record {
  uint32_t size;
  uint32_t reserved1;
  uint32_t created;  // entries created, duplicates included
  uint32_t duplicates_created;
  uint32_t reserved2;
  uint32_t live;  // live entries, duplicates included
  uint32_t live_duplicates;
  uint32_t reserved3;
  uint32_t broken_links;  // broken chain links met
  uint32_t next_free;     // where the next search for a free slot starts
};
static_assert(sizeof(statistics_record) == 40);

// Visitor of sh::enumerate: (handle, user word); false stops the walk.
using visitor = bool (*)(uint32_t handle, uintptr_t user);

// Allocates (or clears) the table: every slot free, statistics cleared,
// table flags reset to "initialised". False when it cannot be allocated.
bool init();
// Closes every live handle (without releasing pinned objects) and leaves
// the table frozen. False without doing anything when already frozen.
bool shutdown();

// A new handle for the object (which may be null), or 0.
uint32_t create(tool::resource* object, uint32_t kind);
// As create, with caller flags (only SH_CALLER_FLAGS bits are taken).
uint32_t create_with_flags(tool::resource* object, uint32_t kind, uint32_t reserved, uint32_t flags);
// A new duplicate of the handle (of its source's object), or 0.
uint32_t duplicate(uint32_t handle);
// Removes the entry; true when removed. Works while frozen; refused while
// the handle is in use.
bool close(uint32_t handle);
// Closes the handle whatever its use count, releasing the object's pin when
// it was in use; true when it was in use.
bool force_close(uint32_t handle);
// Pins the handle's object: the use count goes up, and the step from 0 to 1
// adds a reference to the object the handle names.
bool use(uint32_t handle);
// Unpins: the step from 1 to 0 releases that reference. Unpinning a handle
// that is not in use reports "false" and fails.
bool unuse(uint32_t handle);

// How many times the handle is pinned; -1 for a handle that names nothing.
int32_t use_count(uint32_t handle);

// The object the handle names (a duplicate's: its source's), or null. Works
// while frozen.
tool::resource* object_of(uint32_t handle);
// The object named by the entry at an index, or null.
tool::resource* object_at(uint32_t index);
// The kind bits of any value (no table access).
inline uint32_t kind_of(uint32_t handle) { return (handle >> 12) & 0xF; }
// The entry flags, or 0.
uint32_t flags_of(uint32_t handle);
// Adds caller flags (bits are only ever added); true when stored.
bool set_flags(uint32_t handle, uint32_t flags);
// Replaces the object of an entry that is neither shared nor in use.
bool set_object(uint32_t handle, tool::resource* object);
bool is_valid(uint32_t handle);
bool is_duplicate(uint32_t handle);
bool is_shared(uint32_t handle);
// The number of duplicates in the handle's family, or -1.
int32_t duplicate_count(uint32_t handle);

// Freezes or thaws the table; returns the new state.
bool set_frozen(bool frozen);
// Visits every live entry in slot order, without holding the lock while the
// visitor runs, with the table frozen. True when every entry was visited
// (the table then stays frozen); a visitor answering false thaws it.
bool enumerate(visitor v, uintptr_t user);
// Copies the statistics into a record whose `size` is 40.
bool statistics(statistics_record* record);
uint32_t last_error();
inline uint32_t capacity() { return SAFEHANDLENUMOFTERENTRIES; }
inline uint32_t kind_count() { return 16; }
inline uint32_t kind_limit() { return 16; }

// The kind of the handles of an exposed class: each exposed class's header
// specialises it, e.g.
//   template <> struct kind_for<html::node> { static constexpr uint32_t value = sh::KIND_NODE; };
template <class T> struct kind_for;

// The safe-handle holder of an exposed class T (derived from tool::resource
// and from shandle<T>): the handle is created the first time it is asked
// for and closed when the object is destroyed.
template <class T> class shandle {
 public:
  shandle() : _handle(0) {}
  // Over storage that already holds a live holder (in-place re-classing of
  // the object): the registration stays as it is.
  explicit shandle(tool::reclass_t) {}
  // A copy is another object: it gets a handle of its own when asked.
  shandle(const shandle&) : _handle(0) {}
  shandle& operator=(const shandle&) { return *this; }
  ~shandle() {
    if (_handle) sh::close(_handle);
  }

  uint32_t handle() {
    if (!_handle) _handle = sh::create(static_cast<tool::resource*>(static_cast<T*>(this)), kind_for<T>::value);
    return _handle;
  }
  // The object an incoming handle names, when the handle is of T's kind and
  // valid; null otherwise (the API reports a bad handle).
  static T* resolve(uint32_t h) {
    if (kind_of(h) != kind_for<T>::value) return nullptr;
    tool::resource* r = object_of(h);
    return r ? static_cast<T*>(r) : nullptr;
  }

 private:
  uint32_t _handle;
};

}  // namespace sh
