// Methods whose body only gives back a value it reads without running
// code: `return this.satisfied;`, `return this.elms.length;`, `return
// this.elms[index];`, `return true;`, an empty body, or the answer of such
// a method of a value it read, `return this.v.size();`. A method call of
// such a function can answer without a frame when every named read of the
// body is remembered at its own field entry and the last step is a plain
// data read (js_interp.cpp, call_method): no read can run code or throw, so
// nothing could tell the two apart.
//
// A recognised body is, in final code, either a constant and `return`
// (`undefined`, `null`, the booleans, the small integer pushes) or
// `return_undef` alone; or `push_this`, the store of this into its local
// (`put_loc*`), its read back (`get_loc*`), one or more `get_field_site`
// (each reading from the value before), then `return`, `get_length` and
// `return`, or `get_arg0`, `get_array_el` and `return`; or, after the
// reads, `get_field2_site`, an optional `get_arg0` and `tail_call_method`
// of that many arguments.
#pragma once

#include <stdint.h>
#include <string.h>

#include "engine/jsengine/compiler/js_bytecode.h"

// The local an instruction names when it is one of the three forms of an
// access (the short ones from first, the 8-bit and the 16-bit operand
// form), with its length; -1 otherwise. The readers of bodies share it
// (js_ctor_forward.cpp too).
static inline int js_code_local(const uint8_t* pc, const uint8_t* end, int first, int op8, int op16, int* len) {
  if (pc >= end) return -1;
  if (*pc >= first && *pc <= first + 3) {
    *len = 1;
    return *pc - first;
  }
  if (*pc == op8 && end - pc >= 2) {
    *len = 2;
    return pc[1];
  }
  if (*pc == op16 && end - pc >= 3) {
    uint16_t k;
    memcpy(&k, pc + 1, sizeof(k));
    *len = 3;
    return k;
  }
  return -1;
}

// JSFunctionBytecode::method_reads before the first method call looked
#define JS_METHOD_READS_UNKNOWN 0u
// ... and when the body is anything else
#define JS_METHOD_READS_NONE 1u
// A recognised body: this, with the position of its first read step (a
// constant, return_undef or the first get_field_site) in bits 8 and up ...
#define JS_METHOD_READS_BODY 2u
// ... and one that ends in a call of the method of the value it read
// (`return this.v.size();`, `return this.v.at(i);`), answered when that
// method is a JS_METHOD_READS_BODY one
#define JS_METHOD_READS_FORWARD 3u

// What the body of b is (JS_METHOD_READS_NONE, or JS_METHOD_READS_BODY or
// JS_METHOD_READS_FORWARD with its first step's position), read from the
// code and kept in b->method_reads.
uint32_t js_method_reads_make(JSFunctionBytecode* b);

// The first read step of a body that b->method_reads (JS_METHOD_READS_BODY)
// describes.
static inline const uint8_t* js_method_reads_start(const JSFunctionBytecode* b) {
  return b->byte_code_buf + (b->method_reads >> 8);
}

// The kind of b's body (JS_METHOD_READS_NONE, JS_METHOD_READS_BODY or
// JS_METHOD_READS_FORWARD), found at the first call that asks once b has
// its final code.
static inline uint32_t method_reads_of(JSFunctionBytecode* b) {
  uint32_t reads = b->method_reads;
  if (reads == JS_METHOD_READS_UNKNOWN) {
    // code that waits for its first run has no body to read yet: the call
    // takes the frame, which makes the code, and the next call looks
    if (b->waiting_code) return JS_METHOD_READS_NONE;
    reads = js_method_reads_make(b);
  }
  return reads & 0xff;
}
