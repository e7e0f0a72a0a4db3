// dvjs::iterator: the native side of the shared script class "Iterator"
// ("[Symbol.toStringTag]" "Iterator", "next", "[Symbol.iterator]"). A
// binding that iterates subclasses it; wrapping makes a new "Iterator"
// object holding one reference, and its "next" calls the native `next`,
// whose result object is what the script receives: {value} while there are
// items, {done: true} after (never both properties).
//
// The class's constructor is published nowhere; called with `new` (through
// a prototype's "constructor") it fails with nothing thrown, so the script
// catches null. A member applied to an object of another class fails with
// the TypeError "Iterator was deleted".
#pragma once

#include <cstdint>

#include "engine/html/dom/html_element.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_handle.h"

namespace dvjs {

class iterator : public tool::resource {
 public:
  // The next iteration result: an object with "value", or with "done"
  // true once there is nothing left; the exception marker on failure.
  virtual JSValue next(JSContext* ctx) = 0;
};

// An iterator over the items of one element that it reads afresh at every
// step (class names, attributes, child nodes, element children). The
// position advances on every step, also past the end, so an iterator whose
// list later grows past its position yields again. It keeps its element
// alive; a null element yields nothing.
class element_items_iterator : public iterator {
 public:
  explicit element_items_iterator(html::element* e) : element(e) {}
  JSValue next(JSContext* ctx) final;

  int32_t position = -1;
  tool::handle<html::element> element;

 protected:
  // The number of items now, and item i (i below that number) as a new
  // script value.
  virtual int count() const = 0;
  virtual JSValue item(JSContext* ctx, int i) const = 0;
};

// {value: v}, taking over v; the exception marker passes through.
JSValue iteration_value(JSContext* ctx, JSValue v);
// {done: true}.
JSValue iteration_done(JSContext* ctx);

// A new "Iterator" object over the iterator (the class is registered in
// the context on first use); null for no iterator.
JSValue iterator_to_js(JSContext* ctx, iterator* it);

// Registers "Iterator" in the context.
void init_iterator(JSContext* ctx);

// The constructor of a class whose objects only native code makes: fails
// without an exception of its own, so the script catches null.
JSValue refused_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv);

// An own-property hook's answer for a found data property (configurable,
// writable, enumerable) of the value: 1, the descriptor filled when asked
// for (the value taken over), else the value dropped; -1 for the exception
// marker.
int found_data_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValue value);

// Whether the atom is an array index (an integer atom, or the text of a
// canonical index below 2^32 - 1), with the index.
bool atom_array_index(JSContext* ctx, JSAtom atom, uint32_t& out);

}  // namespace dvjs
