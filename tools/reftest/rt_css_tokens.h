// A style sheet's tokens as CSS 2.1 reads them (its grammar's tokenizer),
// for the lifts that undo the engine's own reading of sheet text
// (rt_sheet_lifts.h): identifiers, functions, at-keywords and hashes with
// their escapes decoded, strings (a string that an unescaped newline ends
// is a bad string), url() tokens (a bad url when its address is not one
// run of address characters between optional white space), numbers,
// percentages and dimensions (a number with the identifier after it as its
// unit), white space, comments, CDO and CDC, and single characters.
//
// Every token keeps where it stands, so that a lift writes the text again
// from the original, token by token. A text's tokens cover it whole, in
// order, without gaps; the end of the text closes an open string, comment
// or url.
//
// Costs: linear in the text.
#pragma once

#include <string>
#include <vector>

namespace reftest {

enum class css_token_kind {
  ident,
  function,    // an identifier and its "("
  at_keyword,  // "@" and an identifier
  hash,        // "#" and a name (which need not be an identifier)
  string,
  bad_string,
  url,
  bad_url,
  number,
  percentage,
  dimension,
  whitespace,
  comment,
  cdo,    // "<!--"
  cdc,    // "-->"
  delim,  // any other single character, ":" ";" "," and the brackets among them
};

struct css_token {
  css_token_kind kind = css_token_kind::delim;
  size_t start = 0, end = 0;
  std::string value;        // the name, string or address with escapes decoded (UTF-8); the character of a delim
  std::string unit;         // a dimension's unit, decoded
  bool escaped = false;     // its text holds an escape
  bool ident_name = false;  // a hash whose name is an identifier (an id selector)

  bool is(char c) const { return kind == css_token_kind::delim && value.size() == 1 && value[0] == c; }
};

std::vector<css_token> css_tokens(const std::string& text);

// The identifier's text as the engine reads it (rt_sheet_lifts.h): the
// characters that an identifier may hold as they are, any other escaped as
// a hex escape of six digits, which no character after it can lengthen.
std::string css_ident_text(const std::string& decoded);

}  // namespace reftest
