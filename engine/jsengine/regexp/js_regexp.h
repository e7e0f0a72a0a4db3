// The script engine's regular expressions: the compiler of ECMAScript
// patterns (with the Annex B extensions outside unicode mode) to a compact
// byte program, and the backtracking executor that runs such a program over
// the characters of a string.
//
// A compiled program starts with a 7-byte header (little-endian):
//   0  flags (REGEX_*; REGEX_NAMED_GROUPS when group names follow)
//   1  capture count, group 0 included (1..255)
//   2  value-stack size (0..255)
//   3  bytecode length (32 bits): the instructions only
//   7  the instructions, then with REGEX_NAMED_GROUPS the name of each group
//      1 .. count-1 as zero-terminated UTF-8 (a lone zero for an unnamed one)
// The program is stored inside RegExp objects, so this layout is kept as is.
//
// The library uses, from the runtime: lre_realloc (allocation through the
// context's runtime), lre_check_stack_overflow (the native-stack check of the
// compiler's recursion) and lre_check_interrupt (the interrupt poll of the
// executor). The allocator context handed to regex_compile and regex_exec is
// the script context.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Flag bits (byte 0 of a program).
#define REGEX_GLOBAL (1 << 0)
#define REGEX_IGNORE_CASE (1 << 1)
#define REGEX_MULTILINE (1 << 2)
#define REGEX_DOT_ALL (1 << 3)
#define REGEX_UNICODE (1 << 4)
#define REGEX_STICKY (1 << 5)
#define REGEX_NAMED_GROUPS (1 << 7)  // set by the compiler

#define REGEX_HEADER_LEN 7

// The instruction set. Jump offsets are signed 32-bit values relative to the
// end of the instruction.
enum {
  REOP_invalid,               // 1: never emitted
  REOP_char16,                // 3: 16-bit character
  REOP_char32,                // 5: 32-bit character (0xFFFFFFFF never matches)
  REOP_dot,                   // 1: any character but a line terminator
  REOP_any,                   // 1: any character
  REOP_line_start,            // 1
  REOP_line_end,              // 1
  REOP_goto,                  // 5: offset
  REOP_fork_jump_first,       // 5: offset; on failure the next instruction
  REOP_fork_next_first,       // 5: offset; on failure the target
  REOP_match,                 // 1
  REOP_capture_start,         // 2: group
  REOP_capture_end,           // 2: group
  REOP_capture_reset,         // 3: first group, last group
  REOP_count_loop,            // 5: offset; decrement the top counter, jump while not zero
  REOP_push_count,            // 5: 32-bit value
  REOP_pop,                   // 1
  REOP_word_boundary,         // 1
  REOP_not_word_boundary,     // 1
  REOP_backref,               // 2: group
  REOP_backref_backward,      // 2: group
  REOP_class16,               // 3 + 4n + 32: 16-bit count n, n pairs of 16-bit low and high, then the map
  REOP_class32,               // 3 + 8n: 16-bit count n, n pairs of 32-bit low and high
  REOP_lookahead,             // 5: offset to the end of the body
  REOP_negative_lookahead,    // 5: offset
  REOP_push_position,         // 1
  REOP_jump_if_advanced,      // 5: offset; pop a position, jump when the input moved since, else fail
  REOP_step_back,             // 1
  REOP_greedy_simple_repeat,  // 17: body length, minimum, maximum, characters per iteration
  REOP_COUNT,
};

// A class16 instruction ends with the set's units below 256 as a map of
// 256 bits (bit u of byte u / 8): the units most text holds, and every unit
// of 8-bit text, are tested by one read.
#define REGEX_CLASS_MAP_BYTES 32

// The size of each instruction, the opcode byte included (the class
// instructions without their interval tables and map).
extern const uint8_t regex_opcode_size[REOP_COUNT];
// The size of the instruction at code + pos, its class table included.
int regex_instruction_size(const uint8_t* code, int pos);

// Compiles a pattern (plen bytes followed by a zero byte; UTF-8 with
// REGEX_UNICODE, otherwise CESU-8). Returns the program, allocated with
// lre_realloc(opaque, ...) and owned by the caller, with its size in
// *plen_out; on failure null, *plen_out = 0 and the message in error_msg
// (cut to error_msg_size).
uint8_t* regex_compile(int* plen_out, char* error_msg, int error_msg_size, const char* pattern, size_t plen, int flags,
                       void* opaque);

// (in line: every run reads both)
inline int regex_get_flags(const uint8_t* bc_buf) { return bc_buf[0]; }
inline int regex_get_capture_count(const uint8_t* bc_buf) { return bc_buf[1]; }
// The first group name, or null without REGEX_NAMED_GROUPS.
const char* regex_get_group_names(const uint8_t* bc_buf);

// Results of regex_exec.
#define REGEX_EXEC_MATCH 1
#define REGEX_EXEC_NO_MATCH 0
#define REGEX_EXEC_MEMORY (-1)       // the state stack could not grow
#define REGEX_EXEC_INTERRUPTED (-2)  // the runtime's interrupt handler stopped the run; its error is pending

// Runs a program over cbuf (clen characters of 1 << cbuf_type bytes: 0 for
// 8-bit, 1 for 16-bit) from character index cindex (at most clen). capture
// receives 2 x capture count positions (pointers into cbuf; null for a group
// that did not take part), set for a match only. Returns one of REGEX_EXEC_*.
// hints, when given, is what regex_scan_hints found for the program: the
// run then tries matches only where they can be.
struct RegexHints;
int regex_exec(uint8_t** capture, const uint8_t* bc_buf, const uint8_t* cbuf, int cindex, int clen, int cbuf_type,
               void* opaque, const RegexHints* hints = nullptr);

// What a program tells about where its matches can be.
#define REGEX_NEEDLE_MAX 16
#define REGEX_HINT_RANGES 4
struct RegexHints {
  // A searching program whose every match consumes a first character the
  // analysis can name: bit u of units for a unit u below 256, high for
  // every unit from 256 up. A search skips the positions where no match
  // can start.
  bool units_known;
  bool high;
  uint8_t units[32];
  // The units below 256 of that set as ranges of bytes (range_count 0 when
  // they take more than REGEX_HINT_RANGES, or none): 8-bit text is searched
  // for them sixteen units at a time.
  uint8_t range_count;
  uint8_t range_lo[REGEX_HINT_RANGES];
  uint8_t range_hi[REGEX_HINT_RANGES];
  // Code units that every match holds in a row (case sensitive; none when
  // needle_len is 0): a run over text without them after its start index
  // cannot match.
  uint8_t needle_len;
  uint16_t needle[REGEX_NEEDLE_MAX];
  // the needle's units as bytes, for 8-bit text; needle_high when one of
  // them is 256 or more (8-bit text then holds no needle)
  uint8_t needle_bytes[REGEX_NEEDLE_MAX];
  bool needle_high;
  // A search whose every match starts with the needle (needle_leads): its
  // tries are only where the needle is. A search whose matches are the
  // needle and nothing else, without other groups (literal): a match is
  // where the needle is found, without running the program.
  bool needle_leads;
  bool literal;
  // A search whose matches are a greedy run of one character matcher, of at
  // least tail_min characters and without bound, that reaches the end of the
  // text (x*$, \s+$), or are so past the text's start (tail_past_start:
  // ^\s+|\s+$): tail is that repeat's place in the search's body, -1 when
  // there is none. Such a match starts where the run of those characters
  // the text ends with starts, or later (not read by code points).
  int16_t tail;
  bool tail_past_start;
  uint32_t tail_min;
};
// Fills *out from a compiled program (its work space allocated with
// lre_realloc); false when it tells nothing.
bool regex_scan_hints(const uint8_t* bc_buf, RegexHints* out, void* opaque);

// Reads one escape after a backslash (*pp points at the letter): the code
// point, -1 for a malformed \x, \u or octal form, -2 when the letter is not a
// character escape (*pp is then left alone). allow_utf16: 0 legacy, 1 also
// \u{...}, 2 (unicode mode) also \u{...}, escaped surrogate pairs joined and
// only \0 as an octal form.
int lre_parse_escape(const uint8_t** pp, int allow_utf16);

// The case canonical form of a character: in unicode mode ASCII A-Z to a-z
// and others by simple case folding; otherwise a-z to A-Z and others to
// their upper case when that is one character of 128 or more.
uint32_t regex_canonicalize_char(uint32_t c, bool is_unicode);

// The runtime's services (defined with the runtime; opaque is the context).
void* lre_realloc(void* opaque, void* ptr, size_t size);
int lre_check_stack_overflow(void* opaque, size_t alloca_size);
// Counts `steps` polls of the runtime's interrupt handler at once, as the
// interpreter counts one at each jump; non-zero (with InternalError
// "interrupted" pending) stops the run.
int lre_check_interrupt(void* opaque, int steps);
