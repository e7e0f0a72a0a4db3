// Quick readings of a bracket's text, for questions the parser would
// otherwise answer with its look-ahead over the whole bracket.
//
// An object or array literal: does a plain "=" follow
// its matching bracket (so that it is a destructuring target)? The parser's
// look-ahead answers that by running the tokenizer over the whole bracket,
// which for a large literal (a module's table of methods) is a second full
// tokenisation: atoms looked up, strings and numbers built and freed. This
// reading only classifies characters.
//
// Contract: `js_bracket_quick_not_assigned` returns true only when the
// look-ahead scan, run from the same bracket, would name a token other than
// "=": it finds the matching bracket by the scan's own rules (strings,
// templates with their substitutions, comments, and the scan's test of the
// token before a "/" for a regular expression), and a mismatched bracket
// ends the reading as it ends the scan. Wherever the text might read
// otherwise than this simple view assumes, it answers false ("ask the
// scan"): any byte outside ASCII between tokens, a backslash outside a
// literal, "#", "@", a NUL byte, HTML-like comment marks, a "/" after a word
// whose kind depends on the mode (let, static, await, ...), a number run
// into a word, more nesting than the scan's limit, an unterminated literal
// or comment, and a "=" after the bracket. Text the tokenizer rejects may
// get either answer; the scan answers "not =" there too, and the parse
// reports the fault when it reaches it.
//
// The reading answers for the brackets inside too: `note` is called with
// each "{" or "[" inside whose own reading would answer true (it reads the
// same text by the same rules), as their ends are met, also when the outer
// reading then answers false; but not with one right after a ")" or "]"
// (blanks and comments between), which is a body, a block or an index,
// never a literal the parser asks about.
//
// Costs: one pass over the bracket's bytes, no allocation, bounded stack.
#pragma once

#include <stdint.h>

using JSBracketNote = void (*)(void* opaque, const uint8_t* open);

// `open` points at a "{" or "[" of a zero-terminated text; `note` may be null.
bool js_bracket_quick_not_assigned(const uint8_t* open, JSBracketNote note, void* opaque);

// What stood inside a bracket, by the look-ahead scan's reading of it.
struct JSBracketInside {
  bool semicolon;    // a ";" directly inside (the scan's SKIP_HAS_SEMI)
  bool equals_sign;  // an "=" character anywhere outside literals and comments: an
                     // "=" token (SKIP_HAS_ASSIGNMENT) may stand inside, or not ("==", "+=")
  // a literal the tokenizer may reject, where the scan would end early: a
  // number other than plain decimal digits, or a string, template or regular
  // expression holding a backslash or a byte outside ASCII
  bool odd_literal;
};

// The same reading of the bracket at `open` (a "(", "[" or "{") to its
// matching bracket: true with *inside filled where the look-ahead scan,
// run from it, reads through to that bracket; false where the reading would
// ask the scan, as above, and where the scan ends at a mismatched bracket.
bool js_bracket_quick_inside(const uint8_t* open, JSBracketInside* inside);

// A "(" in an expression: whether the text at p (just after it) cannot begin
// a parameter list, so that no look-ahead for "=>" is needed: it begins with
// a number, a string or template, "(", "!", "~", "+", one of null, false,
// true, this, function, new, typeof, void, delete and class, or a name
// followed by a token that continues an expression (".", "(", "[", "?", "|",
// "&", "*", "%", "^", ">", "!", "+"). Judged from the text alone, so false
// wherever the tokenizer might read it otherwise (escapes, HTML-like
// comments, non-ASCII text, words the mode may reserve).
bool js_text_opens_no_parameter_list(const uint8_t* p);
