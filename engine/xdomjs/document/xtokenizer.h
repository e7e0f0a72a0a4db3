// The script class "Tokenizer": cuts the text of an element into tokens,
// one "nextToken" at a time, as markup (HTML, SVG, XML: the parser's markup
// scanner) or as source code (style sheets, scripts, JSON: the engine's
// stream tokenizer), and follows each token with a range over it.
//
// Languages nested in one another are read by pushing a tokenizer of the
// other kind over the current one, optionally until a terminator text, and
// popping it again: all tokenizers of one script object share one input
// stream (xtok_stream.h), so the one below goes on exactly where the popped
// one stopped - at the terminator, which the stream leaves unread. A
// tokenizer that reaches its terminator answers "island-end" until it is
// popped; a markup tokenizer ends the token it is in there first.
//
// Ownership: the script object holds one reference to its current (top)
// tokenizer; each pushed tokenizer holds its parent; each holds the stream
// and its range. Everything runs on the UI thread.
#pragma once

#include <functional>

#include "engine/html/markup/html_markup_scanner.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_tokenizer.h"
#include "engine/xdomjs/document/xrange.h"
#include "engine/xdomjs/document/xtok_stream.h"

namespace dvjs {

class xtokenizer : public tool::resource {
 public:
  xtokenizer(xtok_stream* s, xtokenizer* parent_tokenizer);

  // The kind name of the next token (a script string), null at the end.
  virtual JSValue next_token(JSContext* ctx) = 0;
  virtual tool::ustring token_value() = 0;
  virtual tool::ustring attribute_name() { return tool::ustring(); }
  virtual tool::ustring tag_name() { return tool::ustring(); }
  virtual bool is_markup() const { return false; }
  virtual bool is_code() const { return false; }

  tool::handle<xtok_stream> stream;
  tool::handle<xtokenizer> parent;
  tool::handle<range> token_range;
  tool::ustring saved_terminator;

 protected:
  // The stream position `offset` units from the read position, into the
  // range's start or end.
  std::function<void(int)> position_callback(bool start);
};

class xtokenizer_markup : public xtokenizer {
 public:
  xtokenizer_markup(xtok_stream* s, xtokenizer* parent_tokenizer);
  JSValue next_token(JSContext* ctx) override;
  tool::ustring token_value() override;
  tool::ustring attribute_name() override;
  tool::ustring tag_name() override;
  bool is_markup() const override { return true; }

 private:
  // The scanner's view of the stream: the end of the island reads as the
  // end of the input, so the scanner ends its token there and reads no
  // further.
  struct island_input : tool::instream<char16_t> {
    explicit island_input(xtok_stream* s) : instream(tool::ustring()), stream(s) {}
    char16_t get_char() override;
    xtok_stream* stream;
    bool at_terminator = false;
  };
  island_input input;
  html::markup_scanner scanner;
};

class xtokenizer_source : public xtokenizer {
 public:
  xtokenizer_source(xtok_stream* s, xtokenizer* parent_tokenizer, bool css);
  JSValue next_token(JSContext* ctx) override;
  tool::ustring token_value() override;
  bool is_code() const override { return true; }

 private:
  tool::stream_tokenizer lexer;
};

// Registers "Tokenizer" on the context's global object.
void register_tokenizer_class(JSContext* ctx);

// The tokenizer a script object works with now, or null.
xtokenizer* tokenizer_of(JSValueConst v);

}  // namespace dvjs
