// Values that cross from one party's realm to another's (xparty.h): what
// the scripts of one party give another - an event's detail, a window's
// parameters, a value a tool::value carried out of one realm into a
// context of another party - arrives as a copy of its data, made in the
// receiver's realm, so that nothing of the giver's realm (a prototype, a
// function, a promise's resolving functions) reaches the receiver.
//
// The copy, by kind of value:
//   - primitives as they are (strings, symbols and big integers are the
//     runtime's, of no realm);
//   - an array as a new array of copies of its elements, up to its length;
//     an ordinary object (an object literal, an instance of a script class,
//     a proxy of one) as a new plain object of copies of its own enumerable
//     string-keyed properties, read in the giver's realm (its getters and
//     traps run there, on its own objects);
//   - an Error as a new Error of the receiver's with the same message; a
//     date as a date; an ArrayBuffer, typed array or DataView as one of the
//     same kind over a copy of its bytes;
//   - a Window object as the receiver's object of that window, null when
//     the receiver does not reach it; the engine's value classes Length,
//     Color, Duration and Angle, nodes and images as the tool::value
//     conversions make them (a node the receiver does not reach is null);
//   - nothing else arrives: functions, promises, native assets and functors
//     and objects of other classes are undefined, and an object's property
//     holding one is left out.
// A value met twice (shared, or in a cycle) is copied once, and the copies
// share it as the original does. Objects nest at most max_depth (256)
// levels, and one copy takes at most 2^22 elements and properties together
// (an array counts its length): a deeper or larger value, and a getter or
// trap that throws, fail the copy with a TypeError of the receiver's realm
// (the giver's exception, an object of its realm, is dropped).
//
// Costs: a walk of the value, one property read per property. Runs on the
// runtime's thread; the giver's getters may run scripts.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

namespace dvjs {

// A copy of `v` made in `to`'s realm (a new reference), read through
// `from` (the giver's context; null reads through `to`); the exception
// marker, with a TypeError of `to` pending, when the copy failed.
JSValue copy_across(JSContext* to, JSValueConst v, JSContext* from);

}  // namespace dvjs
