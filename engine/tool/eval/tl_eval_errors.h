// The errors of the expression language: what the compiler throws
// (parse_error) and what the machine throws (eval_runtime_error). They are
// the language's only way of failing; the style and document code that
// compiles and runs expressions catches them and prints the message with its
// own source position.
//
// Every error carries its code, the message (at most 1,023 characters), the
// source URL (the conduit's for runtime errors; left empty by the compiler,
// whose callers print their own) and a line counted from 1 relative to the
// first line the caller gave the compiler.
#pragma once

#include <cstdint>

#include "engine/tool/tl_string_t.h"

namespace tool::eval {

// Compile errors.
enum parse_error_code : int {
  PE_UNKNOWN_CHARACTER = 1,   // "unknown character with code 0x%x"
  PE_UNEXPECTED_TOKEN = 2,    // "unexpected token '%s'"
  PE_REQUIRED_TOKEN = 3,      // "got '%s' but required %s"
  PE_NOT_LVALUE = 4,          // "is not an l-value"
  PE_BAD_NAME_TOKEN = 5,      // "bad name token '%s'" (never raised by the compiler)
  PE_UNKNOWN_CONSTANT = 6,    // "unknown variable '%s'"
  PE_TOO_DEEP = 7,            // "expression nested too deeply"
  PE_TOO_MANY_VARIABLES = 8,  // "too many variables"
};

// Runtime errors.
enum runtime_error_code : int {
  RE_NOT_A_NUMBER = 1,
  RE_ATTRIBUTE_READ_ONLY = 2,
  RE_ATTRIBUTE_NOT_FOUND = 3,
  RE_STATE_READ_ONLY = 4,
  RE_STATE_NOT_FOUND = 5,
  RE_FUNCTION_NOT_FOUND = 6,
  RE_BAD_LENGTH = 7,
  RE_EVENT_NOT_FOUND = 8,  // never raised by the machine
  RE_NOT_ENUMERABLE = 9,
  RE_NOT_A_FUNCTION = 10,
  RE_CONSTANT_NOT_FOUND = 11,
  RE_WRONG_ARGUMENTS = 12,
  RE_ATTRIBUTE_ON_NULL = 13,
  RE_PROPERTY_ON_NULL = 14,
  RE_STATE_ON_NULL = 15,
  RE_TOO_DEEP = 16,
  RE_TOO_LONG = 17,  // "evaluation ran too long"
};

struct error {
  int code = 0;
  ustring message;
  string url;
  int line = 0;
};

struct parse_error : error {
  // The message of `code`; `arg1` and `arg2` fill its "%s" places in order.
  parse_error(int code, int line, slice<char16_t> arg1 = slice<char16_t>(), slice<char16_t> arg2 = slice<char16_t>());
};

struct eval_runtime_error : error {
  // The message of `code`, with `name` in its "%s" place.
  eval_runtime_error(int code, const string& url, int line, slice<char16_t> name = slice<char16_t>());
};

// The message formats, for diagnostics and tests ("" for an unknown code).
const char16_t* parse_error_format(int code);
const char16_t* runtime_error_format(int code);

}  // namespace tool::eval
