// The value serialisation format shared by its writer (js_serialize_write.cpp)
// and its reader (js_serialize_read.cpp): the version byte, the record tags
// and the first atom index of the stream's own atom table.
#pragma once

#include <stdint.h>

#include "engine/jsengine/core/js_atom.h"

enum {
  // a stream that holds compiled code, whose instruction set is this one
  BC_VERSION = 5,
  // a stream of values only: its records are those of the earlier version,
  // which wrote this byte for every stream, so values stored or sent by
  // either side still read; compiled code under it is refused
  BC_VERSION_VALUES = 2,
  BC_VERSION_SWAPPED = 0x40,  // or-ed into the version byte of byte-swapped output
};

// the tag byte that starts every value record
enum {
  BC_TAG_NULL = 1,
  BC_TAG_UNDEFINED,
  BC_TAG_BOOL_FALSE,
  BC_TAG_BOOL_TRUE,
  BC_TAG_INT32,
  BC_TAG_FLOAT64,
  BC_TAG_STRING,
  BC_TAG_OBJECT,
  BC_TAG_ARRAY,
  BC_TAG_BIG_INT,
  BC_TAG_BIG_FLOAT,
  BC_TAG_BIG_DECIMAL,
  BC_TAG_TEMPLATE_OBJECT,
  BC_TAG_FUNCTION_BYTECODE,
  BC_TAG_MODULE,
  BC_TAG_TYPED_ARRAY,
  BC_TAG_ARRAY_BUFFER,
  BC_TAG_SHARED_ARRAY_BUFFER,
  BC_TAG_DATE,
  BC_TAG_OBJECT_VALUE,
  BC_TAG_OBJECT_REFERENCE,
};

// Code relies on the predefined atoms being the same on both sides; plain
// data carries every name in its own atom table (index 0 is the empty atom).
static inline uint32_t bc_first_atom(bool allow_bytecode) { return allow_bytecode ? JS_ATOM_END : 1; }
