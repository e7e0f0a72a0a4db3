// Two small tokenizers:
//  - stream_tokenizer splits source text read from a character stream into
//    numbers, numbers with units, strings, names, comments, operator runs
//    and parentheses (the script Tokenizer class is built on it);
//  - word_tokenizer splits narrow text into words, quoted strings and single
//    delimiter characters, with configurable character sets; the readers
//    below use it to read "name: value" lists and named blocks into
//    dictionaries.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_instream.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace tool {

// Reads from a tool::instream<char16_t>, whose U+FFFF marks the end of an
// island (one embedded piece of source inside a larger document).
class stream_tokenizer {
 public:
  enum token_kind : int {
    T_END = 0,
    T_NUMBER = 256,
    T_NUMBER_UNIT = 257,
    T_COLOR = 258,
    T_STRING = 259,
    T_NAME = 260,
    T_COMMENT = 261,
    T_OPERATOR = 262,
    T_OPEN_PAREN = 263,
    T_CLOSE_PAREN = 264,
    T_ERROR = 265,  // a line break inside a string
    T_ISLAND_END = 266,
    // Any other character is a token of its own, returned as itself.
  };

  stream_tokenizer(instream<char16_t>& in, bool dash_in_names)
      : input(in), lookahead(0), dash_in_names(dash_in_names) {}

  // The pushed-back character when there is one (clearing it), else the
  // next one of the input.
  char16_t get_char() {
    if (lookahead) {
      const char16_t c = lookahead;
      lookahead = 0;
      return c;
    }
    return input.get_char();
  }
  // Pushes a character back (0 pushes nothing).
  void push_back(char16_t c) { lookahead = c; }
  bool has_lookahead() const { return lookahead != 0; }

  // The next token's kind; token_text holds its text (strings without their
  // quotes, escapes decoded).
  int next_token();
  // next_token, then on_token_end: -1 when a character is pushed back (the
  // token ended one position before the stream's position), else 0.
  int next();
  // Up to six hexadecimal digits starting with `first`: a colour.
  int read_color(char16_t first);

  slice<char16_t> text() const { return token_text; }

  instream<char16_t>& input;
  array<char16_t> token_text;
  char16_t lookahead;
  bool dash_in_names;
  // Called with -1 when a token starts: its first character is one position
  // before the stream's position, having been pushed back.
  std::function<void(int)> on_token_start;
  std::function<void(int)> on_token_end;

 private:
  int read_name(char16_t first);
  int read_number(char16_t first);
};

class word_tokenizer {
 public:
  enum token_kind : int { T_END = 0, T_DELIMITER = 1, T_WORD = 2, T_QUOTED = 3 };
  enum : int { CASE_KEEP = 0, CASE_UPPER = 1, CASE_LOWER = 2 };

  word_tokenizer(const char* text, uint32_t length, int case_mode = CASE_KEEP);
  explicit word_tokenizer(slice<char> text, int case_mode = CASE_KEEP);

  void set_delimiters(const char* s) { delimiters = make_slice(s); }
  void set_white_space(const char* s) { white_space = make_slice(s); }
  void set_quotes(const char* s) { quotes = make_slice(s); }
  void set_escape(char c) { escape = c; }

  // 0 at the end, 1 a delimiter, 2 a word, 3 a quoted string.
  int next();
  // The token's text, case-converted by case_mode unless the tokenizer is
  // inside an unterminated quoted string.
  string token_text() const;
  char delimiter() const { return last_delimiter; }
  // Moves back to where the last next() began.
  void unread() { pos = last_start; }

  // Reads "name { key: value ...; key: value }" from here on: values of
  // several words or strings are joined without separators. True at the
  // closing "}", false at anything malformed (pairs read so far stay).
  bool parse_named_block(string& name, dictionary<string, string>& out);

  int state;  // 0 between tokens, 1 in a word, 2 in a quoted string
  int case_mode;
  char closing_quote;
  string token;
  const char* start;
  const char* end;
  const char* pos;
  const char* token_start;
  const char* last_start;
  string white_space;  // " \t\r"
  string delimiters;   // ",;=\n"
  string quotes;       // "'\""
  char escape;         // 0: none
  char last_delimiter;
  char last_quote;
  bool line_comments;   // "//" to the end of the line
  bool block_comments;  // "/*" to "*/"
};

// Reads "name: value; name: value" into the dictionary (a repeated name is
// overwritten): true when the whole text was read, false at the first
// malformed pair (pairs read before it stay). The narrow form knows no
// quotes; the wide form lets values be quoted ('x y').
bool parse_name_value_list(const string& text, dictionary<string, string>& out);
bool parse_name_value_list(const ustring& text, dictionary<string, ustring>& out);

}  // namespace tool
