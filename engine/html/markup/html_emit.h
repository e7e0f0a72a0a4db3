// The markup emitter: nodes write themselves back as HTML markup into an
// html::ostream (node::emit for a node's outer markup, element::emit_content
// for an element's inner markup). What it writes reads back through the
// parser: tag names in lower case, attribute values in quotation marks and
// escaped, empty elements closed with "/>", raw-text elements (SCRIPT,
// STYLE, TEXTAREA ...) unescaped, engine-made elements (an implied TBODY,
// layout wrappers) left out with their content kept.
//
// Three things do not read back as written: a comment's text is escaped
// but comments are read without decoding; raw text holding its own end
// tag or a CDATA opening is cut or unwrapped by the reader; U+0086 and
// U+0087 are read as fragment markers.
//
// html::emit_marks lets a caller learn where two positions fall in the
// output: on_start is called when the output reaches `start`, on_end when
// it reaches `end` (in a text, at a character index 0 to length - 1). An
// empty callback is skipped.
#pragma once

#include <functional>

#include "engine/html/dom/html_bookmark.h"
#include "engine/html/markup/html_ostream.h"

namespace html {

struct emit_marks {
  bookmark start;
  bookmark end;
  std::function<void()> on_start;
  std::function<void()> on_end;

  void reached_start() const {
    if (on_start) on_start();
  }
  void reached_end() const {
    if (on_end) on_end();
  }
};

}  // namespace html
