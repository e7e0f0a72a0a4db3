/*
 * Turns error codes into the message texts carried by the two error types. Each constructor looks
 * up the format for its code, and fill puts the arguments into it. The lookups return static
 * literals, with an empty one for an unknown code, so fill never receives null.
 */
#include "engine/tool/eval/tl_eval_errors.h"

#include "engine/tool/tl_array.h"

namespace tool::eval {

namespace {

constexpr uint32_t max_message = 1023;

// The format with each "%s" replaced by the next argument, cut to the
// longest message an error carries.
ustring fill(const char16_t* format, slice<char16_t> a, slice<char16_t> b) {
  // The whole text is built first and cut only at the end, so a long argument can push the rest of
  // the format out of the message.
  array<char16_t> out;
  const slice<char16_t> args[2] = {a, b};
  int next = 0;
  for (const char16_t* p = format; *p; ++p) {
    // Looking one unit ahead is within bounds, because at the last character p[1] is the
    // terminator. Inserted arguments are not scanned again, so a "%s" inside one stays as it is.
    if (p[0] == u'%' && p[1] == u's') {
      if (next < 2) out.push(args[next].start, args[next].length);
      // Counts placeholders even past the second, so a third would be dropped from the text
      // without reading beyond args.
      ++next;
      ++p;
    } else {
      out.push(*p);
    }
  }
  return ustring(out.head(), uint32_t(tool::min(out.size(), int(max_message))));
}

}  // namespace

const char16_t* parse_error_format(int code) {
  switch (code) {
    // The argument is inserted as text, so the caller must pass the code already written in
    // hexadecimal digits.
    case PE_UNKNOWN_CHARACTER: return u"unknown character with code 0x%s";
    case PE_UNEXPECTED_TOKEN: return u"unexpected token '%s'";
    case PE_REQUIRED_TOKEN: return u"got '%s' but required %s";
    case PE_NOT_LVALUE: return u"is not an l-value";
    case PE_BAD_NAME_TOKEN: return u"bad name token '%s'";
    case PE_UNKNOWN_CONSTANT: return u"unknown variable '%s'";
    case PE_TOO_DEEP: return u"expression nested too deeply";
    case PE_TOO_MANY_VARIABLES: return u"too many variables";
    default: return u"";
  }
}

const char16_t* runtime_error_format(int code) {
  switch (code) {
    case RE_NOT_A_NUMBER: return u"is not a number";
    case RE_ATTRIBUTE_READ_ONLY: return u"attribute '%s' not found or is read only";
    case RE_ATTRIBUTE_NOT_FOUND: return u"attribute '%s' not found";
    case RE_STATE_READ_ONLY: return u"state flag '%s' not found or is read only";
    case RE_STATE_NOT_FOUND: return u"state flag '%s' not found";
    case RE_FUNCTION_NOT_FOUND: return u"function '%s' not found";
    case RE_BAD_LENGTH: return u"bad length unit value";
    case RE_EVENT_NOT_FOUND: return u"event '%s' not found";
    case RE_NOT_ENUMERABLE: return u"left side is not enumerable";
    case RE_NOT_A_FUNCTION: return u"is not a function";
    case RE_CONSTANT_NOT_FOUND: return u"constant '%s' not found";
    case RE_WRONG_ARGUMENTS: return u"wrong number of arguments";
    case RE_ATTRIBUTE_ON_NULL: return u"attempt to get/set attribute '%s' on null";
    case RE_PROPERTY_ON_NULL: return u"attempt to get/set property '%s' on null";
    case RE_STATE_ON_NULL: return u"attempt to get/set state '%s' on null";
    case RE_TOO_DEEP: return u"calls nested too deeply";
    case RE_TOO_LONG: return u"evaluation ran too long";
    default: return u"";
  }
}

parse_error::parse_error(int c, int l, slice<char16_t> arg1, slice<char16_t> arg2) {
  code = c;
  line = l;
  message = fill(parse_error_format(c), arg1, arg2);
}

eval_runtime_error::eval_runtime_error(int c, const string& u, int l, slice<char16_t> name) {
  code = c;
  url = u;
  line = l;
  // No run-time format has more than one placeholder, so the second argument is empty; formats
  // without one ignore name.
  message = fill(runtime_error_format(c), name, slice<char16_t>());
}

}  // namespace tool::eval
