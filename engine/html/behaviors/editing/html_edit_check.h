// The hard checks of the editing code. A failed check is a caller's
// programming error that would leave a recorded action half applied: it is
// reported through the one hook (tool::assert_report, with the expression
// text, the file and the line) and then thrown as html::behavior::
// edit_failure, so that the operation that guards its work can take back
// what it recorded. Only the editing operations throw; they catch what they
// throw before it reaches a caller outside the editing code.
#pragma once

#include "engine/tool/tl_error.h"

namespace html {
namespace behavior {

// Thrown by a failed editing check; what() is the expression text, cut to
// 255 characters.
class edit_failure : public tool::error {
 public:
  explicit edit_failure(const char* expression);
};

// Reports the expression and throws edit_failure.
[[noreturn]] void edit_check_failed(const char* expression, const char* file, unsigned line);

}  // namespace behavior
}  // namespace html

// Checks `cond`; when it is false the expression text is reported and thrown.
#define EDIT_CHECK(cond)                                                         \
  do {                                                                           \
    if (!(cond)) ::html::behavior::edit_check_failed(#cond, __FILE__, __LINE__); \
  } while (0)
