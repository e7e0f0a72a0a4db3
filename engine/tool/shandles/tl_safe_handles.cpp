// The process-wide safe-handle table.
#include "engine/tool/shandles/tl_safe_handles.h"

#include <uv.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_util.h"

namespace sh {

namespace {

// One slot. `object` holds the named resource's address, or, for a
// duplicate, its source's handle value. `link_count` holds a source's number
// of duplicates, or a duplicate's predecessor in the chain (a handle).
struct entry {
  // The whole value is stored, not just a mark, because lookup compares it: an old handle to a
  // reused slot differs in its sequence bits and is refused.
  uint32_t handle;  // the handle owning the slot; 0 = free
  uintptr_t object;
  uint32_t link_count;
  // Chain links are handles rather than slot indexes, so a link to a slot that has since been
  // freed fails in lookup instead of reaching a stranger's entry.
  uint32_t next;  // the next duplicate of the chain, 0 at the end
  uint32_t flags;
  // Counted per handle, not per family: pinning a duplicate leaves its source's count at 0, so the
  // source can still be closed.
  uint32_t use_count;  // how many times the handle is pinned
  // Compared only when SH_THREAD_BOUND is set, but recorded at every creation, because set_flags
  // may add that flag later, from another thread.
  uv_thread_t thread;  // the creating thread
};

// Table flags.
constexpr uint32_t table_initialised = 0x01;
constexpr uint32_t table_frozen = 0x02;
// Set when a search finds no free slot and cleared by free_slot, so that creations on a full table
// fail without scanning it again.
constexpr uint32_t table_full = 0x04;
// Set while enumerate walks; close then needs only a live handle and skips the frozen, thread and
// in-use checks.
constexpr uint32_t table_enumerating = 0x10;

// Validation options.
constexpr uint32_t ignore_use = 1;
constexpr uint32_t allow_frozen = 2;
constexpr uint32_t skip_thread_check = 4;

entry* table = nullptr;
// Goes up with each creation and is not reset by init, so handles made after a second init do not
// repeat the numbers of those just before it.
uint32_t sequence = 0;
uint32_t table_flags = 0;
statistics_record stats{};
// One word for the whole process, not one per thread: it holds the outcome stored last by
// whichever thread stored it.
std::atomic<uint32_t> error_word{SH_OK};

// Built once and never destroyed, so that objects destroyed at exit can
// still close their handles.
tool::mutex& table_lock() {
  // A function-local static is constructed once even when several threads arrive here first
  // together.
  static tool::mutex* m = new tool::mutex();
  return *m;
}

inline void set_error(uint32_t e) { error_word.store(e, std::memory_order_relaxed); }

// The slot a handle owns, or -1.
int lookup(uint32_t handle) {
  if (!handle || !table) return -1;
  // The twelve index bits give at most 4095, the last slot of the 4096-entry table, so no range
  // check is needed. The mask and the table size must change together.
  const uint32_t i = handle & 0xFFF;
  return table[i].handle == handle ? int(i) : -1;
}

// The checks most operations make before touching an entry; the slot index,
// or -1 with the reason in last_error.
int validate(uint32_t handle, uint32_t options) {
  if (!table) {
    set_error(SH_ERR_NO_TABLE);
    return -1;
  }
  const int i = lookup(handle);
  if (i < 0) {
    set_error(SH_ERR_INVALID_HANDLE);
    return -1;
  }
  // The order of the checks decides which error is reported: a bad handle on a frozen table gives
  // SH_ERR_INVALID_HANDLE, not SH_ERR_FROZEN.
  if ((table_flags & table_frozen) && !(options & allow_frozen)) {
    set_error(SH_ERR_FROZEN);
    return -1;
  }
  const entry& e = table[i];
  if ((e.flags & SH_THREAD_BOUND) && !(options & skip_thread_check)) {
    const uv_thread_t self = uv_thread_self();
    if (!uv_thread_equal(&self, &e.thread)) {
      set_error(SH_ERR_NOT_PERMITTED);
      return -1;
    }
  }
  if (!(options & ignore_use) && e.use_count != 0) {
    set_error(SH_ERR_IN_USE);
    return -1;
  }
  // Success overwrites the previous error, so last_error has to be read before the next operation
  // on the table.
  set_error(SH_OK);
  return i;
}

// The object an entry names: its own, or a duplicate's source's (0 when
// the source cannot be found).
uintptr_t named_object(int i) {
  const entry& e = table[i];
  if (!(e.flags & SH_IS_DUPLICATE)) return e.object;
  // One step is enough: duplicate records the family's source even when it is given a duplicate,
  // and close_at redirects the rest of the family when a source goes.
  const int s = lookup(uint32_t(e.object));
  return s < 0 ? 0 : table[s].object;
}

int find_free_slot() {
  if (table_flags & table_full) return -1;
  // Taking slot 4095 leaves the hint at 4096, which wraps to 0 here before it is used as an index.
  if (stats.next_free >= SAFEHANDLENUMOFTERENTRIES) stats.next_free = 0;
  const uint32_t hint = stats.next_free;
  int found = -1;
  if (table[hint].handle == 0) {
    found = int(hint);
  } else {
    // Searches from the hint to the end, then from the start up to the hint. With hint 5 taken,
    // slots 6 to 4095 are tried, then 0 to 4.
    for (uint32_t i = hint + 1; i < SAFEHANDLENUMOFTERENTRIES && found < 0; ++i)
      if (table[i].handle == 0) found = int(i);
    for (uint32_t i = 0; i < hint && found < 0; ++i)
      if (table[i].handle == 0) found = int(i);
  }
  if (found < 0) {
    table_flags |= table_full;
    return -1;
  }
  const uint32_t i = uint32_t(found);
  if (!TOOL_ASSERT(i < SAFEHANDLENUMOFTERENTRIES)) return -1;
  stats.next_free = i + 1;
  return found;
}

// Zeroing the entry clears its handle, which is what marks the slot free. The hint moves back to
// this slot, so the next creation takes it first, under a new sequence number. Callers must have
// finished reading the entry, and its links must already be detached.
void free_slot(int i) {
  std::memset(static_cast<void*>(&table[i]), 0, sizeof(entry));
  --stats.live;
  stats.next_free = uint32_t(i);
  table_flags &= ~table_full;
}

// Shared by create, create_with_flags and duplicate; the caller holds the lock. The object's
// address is stored without adding a reference: only use() takes one.
uint32_t create_entry(uintptr_t object, uint32_t kind, uint32_t flags) {
  if (!table) {
    set_error(SH_ERR_NO_TABLE);
    return 0;
  }
  const int i = find_free_slot();
  if (i < 0) {
    set_error(SH_ERR_TABLE_FULL);
    return 0;
  }
  entry& e = table[i];
  std::memset(static_cast<void*>(&e), 0, sizeof(entry));
  e.object = object;
  ++sequence;
  // Sequence 1, kind 1 and slot 0 give 0x80011000; the next creation, of the same kind in slot 1,
  // gives 0x80021001. Bit 31 is forced on, so the result cannot be 0, and a kind above 15 keeps
  // only its low four bits.
  e.handle = 0x80000000u | ((sequence << 16) & 0xFFFF0000u) | ((kind << 12) & 0xF000u) | (uint32_t(i) & 0xFFFu);
  e.thread = uv_thread_self();
  // The mask keeps callers from setting SH_HAS_DUPLICATES or SH_IS_DUPLICATE, which close_at
  // relies on to choose how to unlink an entry.
  e.flags |= flags & SH_CALLER_FLAGS;
  ++stats.created;
  ++stats.live;
  set_error(SH_OK);
  return e.handle;
}

// Removes the entry at i, keeping its duplicate chain whole. The lock is held.
bool close_at(int i) {
  entry& e = table[i];
  if (!(e.flags & (SH_HAS_DUPLICATES | SH_IS_DUPLICATE))) {
    free_slot(i);
    return true;
  }

  if (e.flags & SH_IS_DUPLICATE) {
    const int s = lookup(uint32_t(e.object));
    // For a duplicate, link_count is the predecessor's handle: the source itself or another
    // duplicate. Both links are resolved before anything is written, so a failure here leaves the
    // chain as it was.
    const int p = lookup(e.link_count);
    if (s < 0 || p < 0) {
      ++stats.broken_links;
      set_error(SH_ERR_INVALID_HANDLE);
      return false;
    }
    // With S -> D1 -> D2, closing D1 makes S.next name D2 and D2's predecessor S, and S's count
    // drops from 2 to 1.
    table[p].next = e.next;
    if (e.next) {
      const int n = lookup(e.next);
      if (n >= 0) {
        table[n].link_count = table[p].handle;
      } else {
        ++stats.broken_links;
        table[p].next = 0;
      }
    }
    entry& src = table[s];
    const int32_t left = int32_t(src.link_count) - 1;
    src.link_count = uint32_t(left > 0 ? left : 0);
    // Without duplicates the source becomes a plain entry again, which closes by the short path
    // above and may be given a new object by set_object.
    if (left <= 0) {
      src.flags &= ~SH_HAS_DUPLICATES;
      src.next = 0;
    }
    free_slot(i);
    --stats.live_duplicates;
    return true;
  }

  // A source with duplicates: its first duplicate takes its place. The chain
  // is checked whole before anything changes.
  const int f = lookup(e.next);
  if (int32_t(e.link_count) <= 0 || f < 0) {
    set_error(SH_ERR_INVALID_HANDLE);
    return false;
  }
  // The step limit ends the walk if the links form a loop; a sound chain cannot be longer than the
  // table.
  uint32_t steps = 0;
  for (uint32_t h = table[f].next; h; h = table[lookup(h)].next) {
    if (lookup(h) < 0 || ++steps > SAFEHANDLENUMOFTERENTRIES) {
      set_error(SH_ERR_INVALID_HANDLE);
      return false;
    }
  }
  entry& first = table[f];
  // Only the source reference of the later duplicates changes. Their predecessor links stay right,
  // because the first duplicate keeps its own handle and slot.
  for (uint32_t h = first.next; h; h = table[lookup(h)].next) table[lookup(h)].object = first.handle;
  first.object = e.object;
  // Takes over the source's caller flags together with SH_HAS_DUPLICATES, and drops
  // SH_IS_DUPLICATE. Closing S in S -> D1 -> D2 leaves D1 as source with the object and a count of
  // 1.
  first.flags = e.flags;
  const int32_t left = int32_t(e.link_count) - 1;
  first.link_count = uint32_t(left > 0 ? left : 0);
  if (left <= 0) {
    if (first.next) {
      ++stats.broken_links;
      first.next = 0;
    }
    first.flags &= ~SH_HAS_DUPLICATES;
  }
  free_slot(i);
  // The slot freed was the source's, but the family has one duplicate fewer, since the first one
  // is now a source.
  --stats.live_duplicates;
  return true;
}

// Answers true whatever close returns, so that one entry that cannot be removed does not stop the
// shutdown walk.
bool shutdown_visitor(uint32_t handle, uintptr_t) {
  close(handle);
  return true;
}

}  // namespace

bool init() {
  tool::mutex_guard guard(&table_lock());
  if (!table) {
    table = static_cast<entry*>(std::calloc(SAFEHANDLENUMOFTERENTRIES, sizeof(entry)));
    if (!table) return false;
  } else {
    // A second init reuses the block. Clearing it drops every handle without touching the objects
    // they named.
    std::memset(static_cast<void*>(table), 0, SAFEHANDLENUMOFTERENTRIES * sizeof(entry));
  }
  stats = statistics_record{};
  stats.size = sizeof(statistics_record);
  table_flags = table_initialised;
  set_error(SH_OK);
  return true;
}

bool shutdown() {
  {
    tool::mutex_guard guard(&table_lock());
    // The lock is given up before enumerate starts, since the recursive lock would otherwise stay
    // held while the visitor runs.
    if (table_flags & table_frozen) return false;
  }
  return enumerate(&shutdown_visitor, 0);
}

uint32_t create(tool::resource* object, uint32_t kind) {
  tool::mutex_guard guard(&table_lock());
  return create_entry(reinterpret_cast<uintptr_t>(object), kind, 0);
}

uint32_t create_with_flags(tool::resource* object, uint32_t kind, uint32_t, uint32_t flags) {
  tool::mutex_guard guard(&table_lock());
  return create_entry(reinterpret_cast<uintptr_t>(object), kind, flags);
}

uint32_t duplicate(uint32_t handle) {
  tool::mutex_guard guard(&table_lock());
  // No options are passed, so a handle that is in use, bound to another thread or in a frozen
  // table cannot be duplicated.
  const int i = validate(handle, 0);
  if (i < 0) return 0;
  if (table[i].flags & SH_NO_DUPLICATE) {
    set_error(SH_ERR_NOT_PERMITTED);
    return 0;
  }
  int s = i;
  if (table[i].flags & SH_IS_DUPLICATE) {
    s = lookup(uint32_t(table[i].object));
    if (s < 0) {
      set_error(SH_ERR_INVALID_HANDLE);
      return 0;
    }
  }
  // Created before any link is changed, so a full table leaves the family untouched. The new entry
  // gets none of the given handle's caller flags.
  const uint32_t nh = create_entry(0, kind_of(handle), 0);
  if (!nh) return 0;
  const int ni = int(nh & 0xFFF);
  entry& src = table[s];
  ++src.link_count;
  src.flags |= SH_HAS_DUPLICATES;

  entry& given = table[i];
  entry& dup = table[ni];
  dup.link_count = handle;
  // The new entry goes directly after the given one, not at the end: duplicating S in S -> D1
  // gives S -> D2 -> D1.
  dup.next = given.next;
  if (given.next) {
    const int n = lookup(given.next);
    if (n >= 0) {
      table[n].link_count = nh;
    } else {
      ++stats.broken_links;
      dup.next = 0;
    }
  }
  given.next = nh;
  // Names the source even when the given handle is a duplicate, which keeps every family one level
  // deep.
  dup.object = src.handle;
  dup.flags |= SH_IS_DUPLICATE;
  ++stats.duplicates_created;
  ++stats.live_duplicates;
  return nh;
}

bool close(uint32_t handle) {
  tool::mutex_guard guard(&table_lock());
  int i;
  if (table_flags & table_enumerating) {
    // During a walk a live handle is enough, which lets shutdown close entries that are pinned or
    // bound to another thread.
    i = lookup(handle);
    if (i < 0) {
      set_error(table ? SH_ERR_INVALID_HANDLE : SH_ERR_NO_TABLE);
      return false;
    }
  } else {
    // Without ignore_use a pinned handle is refused with SH_ERR_IN_USE; it must be unpinned first,
    // or closed by force_close.
    i = validate(handle, allow_frozen);
    if (i < 0) return false;
  }
  return close_at(i);
}

// The pin follows the object the entry names (a duplicate's source's), and
// is taken and dropped symmetrically: every entry in use can be unpinned
// and then closed.
bool force_close(uint32_t handle) {
  tool::mutex_guard guard(&table_lock());
  const int i = validate(handle, ignore_use);
  if (i < 0) return false;
  const bool was_in_use = table[i].use_count != 0;
  table[i].use_count = 0;
  // Must be read before close_at, which zeroes the slot holding the address or the link to the
  // source.
  tool::resource* object = reinterpret_cast<tool::resource*>(named_object(i));
  close_at(i);
  // Released after the entry is gone: the object's destruction may close
  // its handle again, which is then refused harmlessly.
  if (was_in_use && object) object->release();
  // Set again because the release may have re-entered close and left SH_ERR_INVALID_HANDLE. A
  // false result with SH_OK thus means the handle was closed without having been in use.
  set_error(SH_OK);
  return was_in_use;
}

bool use(uint32_t handle) {
  tool::mutex_guard guard(&table_lock());
  const int i = validate(handle, ignore_use);
  if (i < 0) return false;
  // However often a handle is pinned, it holds one reference: two calls of use add one, and the
  // second unuse releases it. An entry with a null object is counted all the same.
  if (++table[i].use_count == 1) {
    tool::resource* object = reinterpret_cast<tool::resource*>(named_object(i));
    if (object) object->add_ref();
  }
  return true;
}

int32_t use_count(uint32_t handle) {
  tool::mutex_guard guard(&table_lock());
  const int i = validate(handle, ignore_use);
  return i < 0 ? -1 : int32_t(table[i].use_count);
}

bool unuse(uint32_t handle) {
  tool::mutex_guard guard(&table_lock());
  const int i = validate(handle, ignore_use);
  if (i < 0) return false;
  if (table[i].use_count == 0) {
    TOOL_ASSERT(false);
    set_error(SH_ERR_BAD_ARGUMENT);
    return false;
  }
  if (--table[i].use_count == 0) {
    // Resolved anew rather than remembered. The address is still the one use() referenced, because
    // set_object refuses shared and pinned entries and a promoted duplicate inherits its source's
    // object.
    tool::resource* object = reinterpret_cast<tool::resource*>(named_object(i));
    // The entry is not touched after this: the release may destroy the
    // object, whose holder then closes the handle on this thread.
    if (object) object->release();
  }
  return true;
}

tool::resource* object_of(uint32_t handle) {
  tool::mutex_guard guard(&table_lock());
  // No reference is added for the caller; the pointer is good only while something else, such as a
  // pin from use(), keeps the object alive.
  const int i = validate(handle, ignore_use | allow_frozen);
  if (i < 0) return nullptr;
  if (table[i].flags & SH_IS_DUPLICATE) {
    const int s = lookup(uint32_t(table[i].object));
    if (s < 0) {
      set_error(SH_ERR_INVALID_HANDLE);
      return nullptr;
    }
    return reinterpret_cast<tool::resource*>(table[s].object);
  }
  return reinterpret_cast<tool::resource*>(table[i].object);
}

tool::resource* object_at(uint32_t index) {
  tool::mutex_guard guard(&table_lock());
  if (!table) {
    set_error(SH_ERR_NO_TABLE);
    return nullptr;
  }
  if (index >= SAFEHANDLENUMOFTERENTRIES) {
    set_error(SH_ERR_BAD_INDEX);
    return nullptr;
  }
  if (table_flags & table_frozen) {
    set_error(SH_ERR_FROZEN);
    return nullptr;
  }
  // An entry whose object is null is answered like an empty slot, with SH_ERR_BAD_INDEX. The
  // thread binding is not checked here.
  const uintptr_t object = table[index].handle ? named_object(int(index)) : 0;
  if (!object) {
    set_error(SH_ERR_BAD_INDEX);
    return nullptr;
  }
  set_error(SH_OK);
  return reinterpret_cast<tool::resource*>(object);
}

uint32_t flags_of(uint32_t handle) {
  tool::mutex_guard guard(&table_lock());
  const int i = validate(handle, ignore_use);
  // 0 stands both for an entry without flags and for a refusal; last_error tells them apart.
  return i < 0 ? 0 : table[i].flags;
}

bool set_flags(uint32_t handle, uint32_t flags) {
  tool::mutex_guard guard(&table_lock());
  const int i = validate(handle, 0);
  if (i < 0) return false;
  entry& e = table[i];
  const uint32_t add = flags & SH_CALLER_FLAGS;
  // The whole call is refused, not just the one bit: asking for 0x30000000 on a shared handle does
  // not add SH_THREAD_BOUND either.
  if ((e.flags & (SH_HAS_DUPLICATES | SH_IS_DUPLICATE)) && (add & SH_NO_DUPLICATE)) {
    set_error(SH_ERR_NOT_PERMITTED);
    return false;
  }
  e.flags |= add;
  return true;
}

bool set_object(uint32_t handle, tool::resource* object) {
  tool::mutex_guard guard(&table_lock());
  const int i = validate(handle, 0);
  if (i < 0) return false;
  entry& e = table[i];
  if ((e.flags & (SH_HAS_DUPLICATES | SH_IS_DUPLICATE)) || e.use_count) return false;
  e.object = reinterpret_cast<uintptr_t>(object);
  return true;
}

bool is_valid(uint32_t handle) {
  tool::mutex_guard guard(&table_lock());
  // Also false for a live handle when the table is frozen or the handle is bound to another
  // thread.
  return validate(handle, ignore_use) >= 0;
}

bool is_duplicate(uint32_t handle) {
  tool::mutex_guard guard(&table_lock());
  const int i = validate(handle, ignore_use);
  return i >= 0 && (table[i].flags & SH_IS_DUPLICATE);
}

bool is_shared(uint32_t handle) {
  tool::mutex_guard guard(&table_lock());
  const int i = validate(handle, ignore_use);
  return i >= 0 && (table[i].flags & (SH_HAS_DUPLICATES | SH_IS_DUPLICATE));
}

int32_t duplicate_count(uint32_t handle) {
  tool::mutex_guard guard(&table_lock());
  const int i = validate(handle, ignore_use);
  if (i < 0) return -1;
  const entry& e = table[i];
  if (e.flags & SH_IS_DUPLICATE) {
    const int s = lookup(uint32_t(e.object));
    if (s < 0) {
      set_error(SH_ERR_INVALID_HANDLE);
      return -1;
    }
    // The source is not counted: in S -> D1 -> D2 all three handles answer 2.
    return int32_t(table[s].link_count);
  }
  if (e.flags & SH_HAS_DUPLICATES) return int32_t(e.link_count);
  // A handle without duplicates answers -1, not 0, also after its last duplicate has been closed.
  set_error(SH_ERR_BAD_ARGUMENT);
  return -1;
}

bool set_frozen(bool frozen) {
  tool::mutex_guard guard(&table_lock());
  if (!table) {
    set_error(SH_ERR_NO_TABLE);
    return false;
  }
  if (frozen)
    table_flags |= table_frozen;
  else
    table_flags &= ~table_frozen;
  // False means either thawed or no table; only the latter sets an error.
  return frozen;
}

bool enumerate(visitor v, uintptr_t user) {
  {
    tool::mutex_guard guard(&table_lock());
    if (!table) {
      set_error(SH_ERR_NO_TABLE);
      return false;
    }
    if (!v) {
      set_error(SH_ERR_BAD_ARGUMENT);
      return false;
    }
    if (table_flags & table_frozen) {
      set_error(SH_ERR_FROZEN);
      return false;
    }
    // Freezing also refuses a nested enumerate or shutdown called from the visitor.
    table_flags |= table_frozen | table_enumerating;
  }
  bool complete = true;
  for (uint32_t i = 0; i < SAFEHANDLENUMOFTERENTRIES; ++i) {
    uint32_t handle;
    {
      // The slot is read under the lock; the visitor runs without it.
      tool::mutex_guard guard(&table_lock());
      // A thaw through set_frozen(false), by the visitor or another thread, ends the walk at the
      // next slot.
      if (!(table_flags & table_frozen)) {
        complete = false;
        break;
      }
      handle = table[i].handle;
    }
    if (handle && !v(handle, user)) {
      tool::mutex_guard guard(&table_lock());
      table_flags &= ~table_frozen;
      complete = false;
      break;
    }
  }
  tool::mutex_guard guard(&table_lock());
  // Only the walk mark is removed. After a complete walk the table stays frozen until
  // set_frozen(false) or init.
  table_flags &= ~table_enumerating;
  return complete;
}

bool statistics(statistics_record* record) {
  tool::mutex_guard guard(&table_lock());
  if (!record || record->size != sizeof(statistics_record)) {
    set_error(SH_ERR_BAD_ARGUMENT);
    return false;
  }
  *record = stats;
  // Before init the internal record's size is still 0, so the copy would otherwise overwrite the
  // caller's 40.
  record->size = sizeof(statistics_record);
  return true;
}

// Takes no lock, which is why the word is atomic; relaxed order is enough because no other data is
// read on the strength of it.
uint32_t last_error() { return error_word.load(std::memory_order_relaxed); }

}  // namespace sh
