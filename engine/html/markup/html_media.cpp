/*
 * Compiles a media text against the document's URL and styles, has the view evaluate the resulting
 * conduit, and takes the answer from the conduit's result field.
 */
#include "engine/html/markup/html_media.h"

#include "engine/html/base/html_debug.h"
#include "engine/html/css/html_media_condition.h"
#include "engine/html/dom/html_document.h"

namespace html {

bool media_condition_holds(document* d, tool::slice<char16_t> text, int32_t line) {
  if (!text.length) return true;
  const tool::string url = d->get_url().src;
  tool::handle<tool::eval::conduit> c;
  bool complete = false;
  // Only a parse_error becomes false here; any other exception passes on to the caller.
  try {
    c = compile_media_condition(text, nullptr, url, line, &d->styles, complete);
  } catch (const tool::eval::parse_error&) {
    debug_printf(2, 1, "error parsing media section at (%s(%d))\n", url.c_str(), line);
    return false;
  }
  if (!complete) return true;
  html::view* v = d->get_view();
  if (!v) return true;
  eval_media_query(v, d, c);
  return c->result;
}

}  // namespace html
