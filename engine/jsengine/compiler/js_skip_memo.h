// The parser's memory of bracket look-aheads: for a bracket of the source,
// what a look-ahead scan started there answered (the token after its
// matching bracket and what stood inside), so that the parser, reaching a
// bracket that an enclosing scan has already read through, does not read it
// again. Without it, nested brackets are read once per enclosing scan, and
// the cost of a wrapped module body grows with its nesting depth.
//
// An answer holds for the source position and the lexical context it was
// read in (strictness, reserved yield/await, the number and JSX modes): the
// same text reads as other tokens in another context, so a lookup in a
// context the answer was not read in finds nothing. Answers of brackets
// holding a translation comment are not kept.
//
// Costs: a lookup and an insertion are one hash probe on average; an entry
// takes 12 bytes. The table is first made at a size read from the source's
// length (from 64 to 4096 entries: about one kept bracket in 64 bytes of
// source, at most half full), so that a large source's table is not grown
// and rehashed from the smallest size, and then grows by doubling; it holds
// at most one entry per bracket of the source. Failing to grow only drops
// the answer: the next look-ahead scans again. Brackets at offsets from
// 4 GiB - 1 on, and answers whose token does not fit 16 bits, are not kept.
// The table belongs to one parse state and is freed with it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "engine/jsengine/core/js_runtime.h"

// The context under which the quick reading of a bracket (js_bracket_scan.h)
// keeps its answers: they hold in every lexical context, and no context of
// a scan has this bit.
constexpr uint32_t JS_SKIP_MEMO_QUICK_CONTEXT = 1u << 31;

struct JSSkipMemoAnswer {
  int16_t tok;      // the token after the matching bracket ("of" as TOK_OF)
  uint8_t bits;     // SKIP_HAS_* of the bracket's own contents
  bool line_break;  // a line terminator stands before that token
};

struct JSSkipMemoEntry {
  uint32_t position;  // the bracket's offset from the source start, plus one (0: free)
  uint32_t context;
  JSSkipMemoAnswer answer;
};
static_assert(sizeof(JSSkipMemoEntry) == 12, "a table entry is three words");

// The table's sizes at its first answer, in entries.
constexpr uint32_t JS_SKIP_MEMO_FIRST_MIN = 64;
constexpr uint32_t JS_SKIP_MEMO_FIRST_MAX = 4096;

struct JSSkipMemo {
  JSSkipMemoEntry* entries;  // capacity entries, a power of two, or null
  uint32_t capacity;
  uint32_t count;
  uint32_t first_capacity;  // the size the table is made at (0: JS_SKIP_MEMO_FIRST_MIN)
};

// An empty table for a source of source_len bytes.
void js_skip_memo_init(JSSkipMemo* m, size_t source_len);

// The answer kept for the bracket at `position` read in `context`, or null.
const JSSkipMemoAnswer* js_skip_memo_find(const JSSkipMemo* m, size_t position, uint32_t context);
// Keeps an answer; an answer already kept for the same bracket and context
// is replaced (they are equal: scans are deterministic).
void js_skip_memo_add(JSContext* ctx, JSSkipMemo* m, size_t position, uint32_t context, const JSSkipMemoAnswer& answer);
// Frees the table and leaves it empty.
void js_skip_memo_free(JSContext* ctx, JSSkipMemo* m);
