// html::selector_source: the one lexical reader of CSS text.
//
// The style-sheet parser derives from it; the selector compiler, the at-rule
// readers and the value readers take it and pull tokens from it. It reads
// UTF-16 text it does not own (the creator keeps the text alive while the
// stream exists), counts lines for diagnostics, and splits the same text in
// three ways:
//   get_token        selectors and statements
//   get_value_token  property values (numbers with units, colours, url(),
//                    calc() and other functions, !important)
//   get_name_token   declaration names, variables ("--x", var(x)), attr(x)
//                    and expressions
// Each returns a token kind (css_token below) and leaves the token's text in
// token_text() until the next scan. unget() goes back to the start of the
// last token, so that it is read again.
//
// Character classes come from the engine's Unicode tables. Escapes decode to
// one code point (a surrogate pair for a supplementary one); 0, surrogates
// and values beyond U+10FFFF decode to U+FFFD. Every newline the stream
// passes is counted, also inside strings and raw function texts, so line
// numbers stay right after tokens that span lines.
#pragma once

#include <cstdint>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace html {

// Token kinds. A token that is one character is that character's code;
// longer tokens have codes from 256.
namespace css_token {
enum kind : int {
  error = -1,
  end_of_text = 0,
  white_space = 32,         // a run of white space (get_token without skipping)
  name = 256,               // an identifier
  hash_name = 257,          // "#" and a name (the text after "#", maybe empty)
  colon_name = 258,         // ":" and an identifier
  double_colon_name = 259,  // "::" and an identifier
  dot_name = 260,           // "." and a name (maybe empty)
  at_name = 261,            // "@" and an identifier
  string = 262,             // quoted text, escapes decoded, no quotes
  integer = 263,            // digits (values: with a leading sign)
  dimension = 264,          // a number and a length unit, or "*" alone
  real = 265,               // a number with a fraction and no unit
  duration = 266,           // a number and "s" or "ms"
  angle = 267,              // a number and "deg", "grad", "rad" or "turn"
  resolution = 268,         // a number and "dpi"
  includes_op = 269,        // "~="
  percent_op = 270,         // "%="
  dash_op = 271,            // "|="
  prefix_op = 272,          // "^="
  suffix_op = 273,          // "$="
  substring_op = 274,       // "*="
  equal_op = 275,           // "=="
  url = 276,                // url(...): the address
  path = 277,               // path(...): the path text
  icon = 278,               // icon(...): the raw argument text
  calc = 279,               // calc(...): the raw inner expression
  function = 280,           // a name and "(" (consumed): the name
  color = 281,              // "#" and hex digits
  selector = 282,           // selector(...): the raw argument text
  library = 283,            // library(...): the raw argument text
  important = 284,          // "!important"
  variable = 285,           // "--name" or var(name): the name
  attr = 287,               // attr(name): the name
};
}  // namespace css_token

class selector_source {
 public:
  // A stream over `text`; lines count from `first_line`.
  selector_source(tool::slice<char16_t> text, const tool::string& url, int first_line);
  virtual ~selector_source();
  selector_source(const selector_source&) = delete;
  selector_source& operator=(const selector_source&) = delete;

  // --- tokenizers ----------------------------------------------------------------------
  // Selectors and statements. With `skip_space` white space is skipped
  // (lines counted) before the token; without it a run of white space is
  // the token 32. `letters_only` makes identifiers letters and escapes only,
  // so that "2n+1" reads as 2, n, +, 1.
  int get_token(bool skip_space = true, bool letters_only = false);
  // Property values.
  int get_value_token();
  // Declaration names, variables and expressions.
  int get_name_token();

  // The text of the last token, valid until the next scan.
  tool::slice<char16_t> token_text() const { return token; }
  // Goes back to the start of the last token, line counter included.
  void unget();

  // The text from the position up to (not including) the first of the stop
  // characters, which is consumed. Newlines are never stop characters. At
  // the end of the text without a stop character: an empty slice, the
  // position at the end.
  tool::slice<char16_t> read_until(const char16_t* stops);
  // Skips white space; the next character (not consumed), 0 at the end.
  char16_t skip_spaces();
  // At "/": skips a "//" or "/*" comment and answers true. False, position
  // unchanged, when no comment starts here (or fewer than five characters
  // remain); false with the position on the last character for a "/*"
  // that never ends.
  bool skip_comment();

  // An identifier right at the position whose characters may also be "@"
  // (attribute names of selectors): css_token::name, or error.
  int get_attribute_name();

  // --- nesting -------------------------------------------------------------------------
  // The readers of nested constructs (a function inside a function's
  // arguments, ":not()" inside ":not()") enter one level each and give up
  // beyond max_nesting, so hostile text ends in a failure, not in a stack
  // overflow.
  static constexpr int max_nesting = 64;
  class nesting_guard {
   public:
    explicit nesting_guard(selector_source& s) : _s(s) { ++_s.nesting; }
    ~nesting_guard() { --_s.nesting; }
    nesting_guard(const nesting_guard&) = delete;
    nesting_guard& operator=(const nesting_guard&) = delete;
    // False when the level entered is too deep.
    bool ok() const { return _s.nesting <= max_nesting; }

   private:
    selector_source& _s;
  };
  int nesting = 0;

  // --- position ------------------------------------------------------------------------
  const tool::string& source_url() const { return url; }
  int get_line() const { return line; }
  // The line on which the last token started.
  int token_start_line() const { return token_line; }
  const char16_t* position() const { return pos; }
  const char16_t* token_start() const { return tstart; }
  const char16_t* text_start() const { return start; }
  const char16_t* text_end() const { return end; }
  bool at_end() const { return pos >= end; }

  // --- scanning helpers (each appends to the token text) ----------------------------------
  enum identifier_flavour { plain_identifier, dotted_identifier, at_identifier };
  // A quoted string at the quote; false at the end of the text without the
  // closing quote.
  bool scan_string();
  // An identifier: a letter, "_", "-" (or "@" for the "@" flavour) or an
  // escape first; then also digits, and "." or "@" for those flavours.
  bool scan_identifier(identifier_flavour f = plain_identifier);
  // An identifier whose later characters may also be "!".
  bool scan_expr_identifier();
  // Letters and escapes; always true, maybe empty.
  bool scan_letters();
  // Letters, digits, "_", "-" and escapes; always true, maybe empty.
  bool scan_name_chars();
  // At "#": "#" and 3 to 8 hex digits making the whole word after it.
  bool scan_hex_color();
  // Decimal digits; true when at least one was read.
  bool scan_digits();
  // At a digit, ".", "-", "+" or "*": a number with its unit; answers the
  // token kind, or 0 when the text is no number.
  int scan_number();
  // At a backslash: decodes one escape into `code` and leaves the position
  // on the escape's last character. False (position unchanged) for any
  // other character and at a backslash that ends the text.
  bool unescape(uint32_t& code);

 protected:
  // The character at the position, 0 at the end.
  char16_t ch() const { return pos < end ? *pos : char16_t(0); }
  // The character n places after the position, 0 beyond the end.
  char16_t peek(int n) const { return n < end - pos ? pos[n] : char16_t(0); }
  // Moves on by one character, counting a newline.
  void step() {
    if (pos < end) {
      if (*pos == u'\n') ++line;
      ++pos;
    }
  }
  void begin_token() {
    tstart = pos;
    token_line = line;
    token.clear();
  }
  // Appends a code point to the token text.
  void append_code(uint32_t code);
  // The character at the position, or its escape, appended as a name
  // character; false when it is neither an accepted character nor an
  // escape.
  template <class Accept> bool take_name_char(Accept accept);
  // Raw text up to the ")" that closes the function (nested parentheses
  // kept when `nested`); the ")" is consumed. False at the end of the text.
  bool scan_raw_argument(bool nested);
  // The argument of url() and path(): a quoted string, or raw text.
  int scan_url_argument(int kind);
  // The token after an identifier of the value tokenizer.
  int value_identifier();

  tool::string url;
  int line;
  const char16_t* start;
  const char16_t* end;
  const char16_t* pos;
  const char16_t* tstart;
  int token_line;
  tool::array<char16_t> token;
};

}  // namespace html
