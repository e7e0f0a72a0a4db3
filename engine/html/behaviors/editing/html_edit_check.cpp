#include "engine/html/behaviors/editing/html_edit_check.h"

#include <cstring>

#include "engine/tool/tl_assert.h"

namespace html {
namespace behavior {

namespace {
// The expression cut to the 255 characters an editing failure carries.
struct cut_expression {
  explicit cut_expression(const char* e) {
    const size_t n = e ? strnlen(e, sizeof(text) - 1) : 0;
    if (n) memcpy(text, e, n);
    text[n] = 0;
  }
  char text[256];
};
}  // namespace

edit_failure::edit_failure(const char* expression) : tool::error(cut_expression(expression).text) {}

void edit_check_failed(const char* expression, const char* file, unsigned line) {
  tool::assert_report(expression, file, line);
  throw edit_failure(expression);
}

}  // namespace behavior
}  // namespace html
