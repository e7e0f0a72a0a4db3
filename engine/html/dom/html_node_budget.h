// Charging nodes to a memory account (tool::memory_account): the nodes,
// text and attributes that the scripts of an untrusted document make are
// charged to its account, so that one page cannot take the process's
// memory; a trusted document has no account and none of this runs for it.
//
// A node is charged its own footprint (own_footprint: its kind's fixed
// size, its characters with their per-character records and the room
// their layout will take, its attributes' pairs and values; never its
// children) and remembers the account and the
// bytes (node::account, node::charged), which it gives back when it goes.
// Growth is asked before it is made (fits: the footprint a change would
// give the node, against what the account holds with the node's own charge
// taken off), then recharged once made, so a refused change leaves the
// tree as it was. A node charged to one account and recharged to another
// moves: the first gets its bytes back.
//
// Costs: own_footprint and recharge are constant but for the attributes
// they count; the subtree forms walk the subtree once, by a loop (deep
// trees built in code do not recurse).
#pragma once

#include <cstddef>

#include "engine/tool/tl_memory_account.h"
#include "engine/tool/tl_slice.h"

namespace html {

class node;
class element;
class text;

// What laying out a character of text takes, about: its glyph, cluster and
// advance in the line's run, with the line's share. A text is charged it
// when it is made, since its layout is made later, on the window's thread,
// where nothing may be refused; a comment is charged as a text.
inline constexpr size_t text_layout_bytes_per_unit = 32;

// The footprint of a text node with `units` UTF-16 characters: its fixed
// bytes and characters, the room of their layout, and the per-character
// records `t` keeps (null: a new text without them).
size_t text_footprint(const text* t, size_t units);
// The bytes one attribute pair of that value length adds to an element.
size_t attribute_footprint(size_t value_units);

// The bytes the node is charged for by itself.
size_t own_footprint(const node* n);
// The same over the node and all its descendants (children lists only).
size_t subtree_footprint(const node* n);

// Whether the node may grow to `footprint` bytes in the account: true
// without an account, and for any size not above its present charge there.
bool fits(const tool::memory_account* a, const node* n, size_t footprint);
// Whether a new subtree of `bytes` fits (true without an account).
inline bool fits(const tool::memory_account* a, size_t bytes) { return !a || a->allows(bytes); }

// Charges the node its footprint now in the account (null: nothing).
void recharge(tool::memory_account* a, node* n);
// recharge of each node of the subtree.
void recharge_subtree(tool::memory_account* a, node* n);
// What the node was charged leaves its account (the node is going).
void give_back_charge(node* n);

}  // namespace html
