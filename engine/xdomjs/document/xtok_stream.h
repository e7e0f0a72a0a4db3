// Input streams of the script Tokenizer: the characters of an element's
// text nodes, one UTF-16 unit at a time, for the markup scanner and the
// code lexer.
//
// Every text node reads as a line feed followed by its characters; the line
// feed takes no index in the node, so `read_index` is the index in `node`
// of the next character. A non-empty `terminator` ends the island of a
// pushed tokenizer: when the unread text begins with it, every read answers
// U+FFFF and consumes nothing until the terminator changes. The end of the
// text reads as 0, for good.
//
// The element stream clears the character marks of each text node it loads
// and drops the layout of the text block that shows it, so that a
// highlighter can tokenize and then mark the text afresh. Everything runs
// on the UI thread; the stream holds the element through its walker.
#pragma once

#include "engine/html/dom/html_node.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_instream.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"
#include "engine/xdomjs/document/xnode_iterator.h"

namespace dvjs {

class xtok_stream : public tool::resource, public tool::instream<char16_t> {
 public:
  explicit xtok_stream(const tool::ustring& name);

  char16_t get_char() override;
  // The characters of the next text node and the node; false when there is
  // none.
  virtual bool read_chunk(tool::array<char16_t>& chars, html::node*& out) = 0;

  int read_index() const { return rest.start ? int(rest.start - chunk.head()) : end_index; }

  tool::array<char16_t> chunk;
  tool::slice<char16_t> rest;
  html::node* node = nullptr;  // owned by its document
  tool::ustring terminator;
  bool at_end = false;
  int end_index = 0;  // the read index once the text has ended
};

class element_xtok_stream : public xtok_stream {
 public:
  explicit element_xtok_stream(html::node* element);
  bool read_chunk(tool::array<char16_t>& chars, html::node*& out) override;

  node_walker walker;
};

}  // namespace dvjs
