// The expression language's names and its view of the host.
//
// Every name the language meets (variables, host names, attributes, state
// flags, properties, functions) is known by a small integer id from one
// process-wide table. The built-in functions and string members come first,
// with fixed ids, so that the compiler and the machine can dispatch them by
// number; other names follow in the order they are first met. Ids are never
// released, so code compiled at any time stays valid for the life of the
// process. The table may be used from any thread.
//
// The language reaches its host only through tool::object (tl_value.h): the
// machine asks the environment object for global names, variables, calls
// and length conversions, and any object value for its attributes, state
// flags, properties, truth and items. Compile-time constants ("@name") come
// from a const_resolver.
#pragma once

#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_value.h"

namespace tool::eval {

// The ids of the built-in names.
enum builtin_name : int {
  ID_UNKNOWN = 0,
  ID_LENGTH = 1,
  ID_TO_UPPER = 2,
  ID_TO_LOWER = 3,
  ID_INT = 4,
  ID_FLOAT = 5,
  ID_MIN = 6,
  ID_MAX = 7,
  ID_LIMIT = 8,
  ID_SUBSTR = 9,
  ID_RGB = 10,
  ID_RGBA = 11,
  ID_PIXELS = 12,
  ID_COMPARE = 13,
  ID_TO_URL = 14,
  ID_VAR = 15,
  ID_COLOR = 16,
  BUILTIN_ID_COUNT = 17,
};

// The id of a name, interning it when it is new.
int name_id(slice<char16_t> text);
// The text of an id; empty for an id that was never given out.
ustring name_of(int id);

// Answers the compile-time constants of "@name" expressions.
class const_resolver {
 public:
  virtual ~const_resolver() = default;
  // True, with the constant's value in `out`, when the name is known.
  virtual bool resolve(slice<char16_t> name, value& out) = 0;
};

}  // namespace tool::eval
