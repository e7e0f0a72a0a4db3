// Functions that make no arguments object (js_frame_arguments.cpp): the test
// over a function's resolved code that its `arguments` is only read, and the
// list of instructions the label pass writes in their place.
//
// A function qualifies when every read of its arguments local is one of
//   arguments.length             -> get_arguments_length
//   arguments[key]               -> get_argument (the key's code between)
//   X.apply(Y, arguments)        -> apply_arguments (any method call with
//                                   two arguments, the last `arguments`)
// and nothing else names the local: no store, no other use of its value
// (but for up to four locals that only ever hold it: `var a = arguments`
// in the code every call runs first, before any label or jump, the local's
// only write, its reads after it and of the forms above), no
// closure that captures it, no direct eval, no `with`, no parameter
// expressions of a sloppy function, and the function is an ordinary one (no
// generator or async function). A function whose arguments object would be
// unmapped (strict, or with a parameter list that is not simple) also
// writes none of its parameters and lets no closure capture one, so its
// parameters keep the values as passed. The key's code must run straight
// on (no label, jump or control transfer inside it), so the value stack
// between the read and its use is known exactly.
//
// The new instructions read the frame's count and values while the local
// is still undefined; when a use needs the object itself (a key that is
// not an index below the count, an apply that is not the built-in one) the
// object is made then, with the contents it would have had from the start,
// kept in the local, and every later use goes through it. The read of the
// local itself goes.
//
// Cost: one walk over the code, and for each read a walk to its use.
#pragma once

#include "engine/jsengine/compiler/js_compiler.h"

// One instruction of the resolved code that the label pass replaces: the
// read of the local (op OP_nop: nothing is written) or its use (one of the
// three instructions above, whose operand is the local).
struct JSFrameArgumentUse {
  int pos;
  int op;
};

// The list, in its own room while it is short. Not to be copied: items
// may point into the record.
struct JSFrameArgumentUses {
  static constexpr int kOwnSize = 16;
  JSFrameArgumentUse own[kOwnSize];
  JSFrameArgumentUse* items = own;  // in code order; past own, the runtime's allocator
  int count = 0;
  int size = kOwnSize;
  JSFrameArgumentUses() = default;
  JSFrameArgumentUses(const JSFrameArgumentUses&) = delete;
  JSFrameArgumentUses& operator=(const JSFrameArgumentUses&) = delete;
};

// Fills *uses (empty on entry) and returns true when s qualifies;
// otherwise (or without memory, which raises nothing) returns false with an
// empty list.
bool js_find_frame_argument_uses(JSContext* ctx, JSFunctionDef* s, JSFrameArgumentUses* uses);
// Gives back a list that grew past its own room, and empties it.
void js_free_frame_argument_uses(JSContext* ctx, JSFrameArgumentUses* uses);
