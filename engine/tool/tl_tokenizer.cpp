// The stream and word tokenizers and the list and block readers.
#include "engine/tool/tl_tokenizer.h"

namespace tool {

namespace {

// The slash is left out because next_token must first rule out a comment; it tests for the slash
// beside this set. Characters such as "<" or "!" are not here either, so "<=" comes back as the
// character "<" followed by the operator "=".
bool is_operator_char(char16_t c) {
  switch (c) {
    case u'%':
    case u'&':
    case u'*':
    case u'+':
    case u'-':
    case u'.':
    case u':':
    case u';':
    case u'=':
    case u'?':
    case u'[':
    case u']':
    case u'^':
    case u'{':
    case u'}': return true;
    default: return false;
  }
}

constexpr char16_t island_end = 0xFFFF;

}  // namespace

// --- stream tokenizer -------------------------------------------------------------------

int stream_tokenizer::next_token() {
  token_text.clear();
  for (;;) {
    const char16_t c = get_char();
    if (c == 0) return T_END;
    if (!is_space(c)) {
      push_back(c);
      break;
    }
  }
  if (on_token_start) on_token_start(-1);
  const char16_t c = get_char();

  if (c == u'"' || c == u'\'') {
    for (;;) {
      char16_t ch = get_char();
      // The end of the input closes a string just as its quote does, so the text gathered so far
      // is still returned as T_STRING.
      if (ch == 0 || ch == c) break;
      if (ch == u'\n') return T_ERROR;
      // An escaped character is pushed without the tests above, so \" puts a quote in the text
      // without ending the string, and a backslash before a line feed avoids T_ERROR. For other
      // characters the backslash is dropped: \q gives q.
      if (ch == u'\\') {
        ch = get_char();
        if (ch == 0) break;
        switch (ch) {
          case u'b': ch = 0x08; break;
          case u'f': ch = 0x0C; break;
          case u'n': ch = 0x0A; break;
          case u'r': ch = 0x0D; break;
          case u't': ch = 0x09; break;
          default: break;  // a backslash and anything else stand for themselves
        }
      }
      token_text.push(ch);
    }
    return T_STRING;
  }
  if (c == u'#') return read_name(c);
  if (c == u'(') return T_OPEN_PAREN;
  if (c == u')') return T_CLOSE_PAREN;
  if (c == u'/') {
    const char16_t n = get_char();
    if (n == u'/') {
      token_text.push(u"//", 2);
      for (;;) {
        const char16_t ch = get_char();
        if (ch == 0 || ch == u'\n' || ch == island_end) break;
        token_text.push(ch);
      }
      return T_COMMENT;
    }
    if (n == u'*') {
      token_text.push(u"/*", 2);
      char16_t prev = 0;
      for (;;) {
        const char16_t ch = get_char();
        if (ch == 0 || ch == island_end) break;
        token_text.push(ch);
        if (prev == u'*' && ch == u'/') break;
        prev = ch;
      }
      return T_COMMENT;
    }
    // A lone slash: the character after it goes back, and c falls through to the operator run
    // below.
    push_back(n);
  }
  if (c == u'/' || is_operator_char(c)) {
    token_text.push(c);
    for (;;) {
      const char16_t ch = get_char();
      if (ch != u'/' && !is_operator_char(ch)) {
        push_back(ch);  // the end (0) is not pushed back
        break;
      }
      token_text.push(ch);
    }
    return T_OPERATOR;
  }
  if (c == island_end) return T_ISLAND_END;
  if (is_digit(c)) return read_number(c);
  if (is_alpha(c) || c == u'$' || c == u'@' || c == u'_') return read_name(c);
  // Nothing is put in token_text here or for parentheses; the returned value alone identifies the
  // token.
  return int(c);
}

// Takes the first character unchecked. A name starting with "#" accepts dashes whatever
// dash_in_names says, so "#main-menu" is one token, while "a-b" with the flag off gives a name,
// the operator "-" and a name.
int stream_tokenizer::read_name(char16_t first) {
  const bool dashes = first == u'#' || dash_in_names;
  token_text.push(first);
  for (;;) {
    const char16_t ch = get_char();
    if (is_alnum(ch) || ch == u'_' || ch == u'$' || (dashes && ch == u'-')) {
      token_text.push(ch);
      continue;
    }
    push_back(ch);
    return T_NAME;
  }
}

int stream_tokenizer::read_number(char16_t first) {
  token_text.push(first);
  char16_t ch = get_char();
  // Hexadecimal numbers take no unit: "0x1Fpx" gives T_NUMBER "0x1F" and leaves "px" for the next
  // token.
  if (first == u'0' && (ch == u'x' || ch == u'X')) {
    token_text.push(ch);
    for (ch = get_char(); is_xdigit(ch); ch = get_char()) token_text.push(ch);
    push_back(ch);
    return T_NUMBER;
  }
  bool dot = false;
  for (;; ch = get_char()) {
    if (is_digit(ch)) {
      token_text.push(ch);
      continue;
    }
    if (ch == u'.' && !dot) {
      dot = true;
      token_text.push(ch);
      continue;
    }
    // An "e" is taken as an exponent before units are considered, yet units starting with it
    // survive: for "2em" the "e" is pushed, no digit follows, and the letter loop below adds "m",
    // giving T_NUMBER_UNIT "2em".
    if (ch == u'e' || ch == u'E') {
      token_text.push(ch);
      ch = get_char();
      if (ch == u'+' || ch == u'-') {
        token_text.push(ch);
        ch = get_char();
      }
      while (is_digit(ch)) {
        token_text.push(ch);
        ch = get_char();
      }
    }
    break;
  }
  if (is_alpha(ch)) {
    do {
      token_text.push(ch);
      ch = get_char();
    } while (is_alpha(ch));
    push_back(ch);
    return T_NUMBER_UNIT;
  }
  push_back(ch);
  return T_NUMBER;
}

int stream_tokenizer::next() {
  const int t = next_token();
  // A name or number has to read one character too many to find its end: after "ab" in "ab+" the
  // "+" is pushed back and the callback gets -1. After "(" nothing is pushed back and it gets 0.
  if (on_token_end) on_token_end(has_lookahead() ? -1 : 0);
  return t;
}

int stream_tokenizer::read_color(char16_t first) {
  token_text.clear();
  token_text.push(first);
  // The count includes the first digit, so no character is read beyond a sixth; a shorter colour
  // such as "fff;" pushes the ";" back.
  while (token_text.size() < 6) {
    const char16_t ch = get_char();
    if (!is_xdigit(ch)) {
      push_back(ch);
      break;
    }
    token_text.push(ch);
  }
  return T_COLOR;
}

// --- word tokenizer ----------------------------------------------------------------------

word_tokenizer::word_tokenizer(const char* text, uint32_t length, int case_mode)
    : state(0),
      case_mode(case_mode),
      closing_quote(0),
      start(text),
      end(text + (text ? length : 0)),
      pos(text),
      token_start(text),
      last_start(text),
      white_space(" \t\r"),
      delimiters(",;=\n"),
      quotes("'\""),
      escape(0),
      last_delimiter(0),
      last_quote(0),
      line_comments(false),
      block_comments(false) {}

// Both constructors keep pointers into the text, not a copy, so the text must outlive the
// tokenizer.
word_tokenizer::word_tokenizer(slice<char> text, int case_mode) : word_tokenizer(text.start, text.length, case_mode) {}

// Scans from pos until a token is complete. A delimiter or quote that ends a word is not consumed,
// so the following call starts on it: with ":" as a delimiter, "a:b" gives the word a, the
// delimiter and the word b. White space after a word is consumed. The state is left as it was at
// the return, and token_text relies on that.
int word_tokenizer::next() {
  last_start = pos;
  if (pos >= end) return T_END;
  last_delimiter = 0;
  last_quote = 0;
  token.clear();
  state = 0;
  auto begin_word = [this] {
    if (state == 0) {
      state = 1;
      token_start = pos;
    }
  };
  while (pos < end) {
    const char c = *pos;
    if (state != 2 && c == '/' && pos + 1 < end &&
        ((line_comments && pos[1] == '/') || (block_comments && pos[1] == '*'))) {
      if (pos[1] == '/') {
        while (pos < end && *pos != '\n') ++pos;
        // The line feed goes with the comment, so it is not reported as a delimiter even when it
        // is in that set.
        if (pos < end) ++pos;  // the line feed
      } else {
        pos += 2;
        while (pos < end && !(pos[0] == '*' && pos + 1 < end && pos[1] == '/')) ++pos;
        pos = pos < end ? pos + 2 : end;
      }
      if (state == 1) return T_WORD;
      continue;
    }
    if (delimiters.chars().contains(c)) {
      if (state == 0) {
        last_delimiter = c;
        token_start = pos++;
        return T_DELIMITER;
      }
      if (state == 1) {
        last_delimiter = c;
        return T_WORD;
      }
      // Inside quotes delimiters are plain text, as is the other kind of quote further down.
      token += c;
      ++pos;
      continue;
    }
    if (quotes.chars().contains(c)) {
      if (state == 0) {
        state = 2;
        closing_quote = last_quote = c;
        token_start = pos++;
        continue;
      }
      if (state == 1) {
        last_delimiter = c;
        return T_WORD;
      }
      ++pos;
      if (c == closing_quote) {
        state = 0;
        return T_QUOTED;
      }
      token += c;
      continue;
    }
    if (white_space.chars().contains(c)) {
      ++pos;
      if (state == 1) return T_WORD;
      if (state == 2) token += c;
      continue;
    }
    // Tested after the delimiter, quote and white space sets, so an escape character that is also
    // in one of them has no effect as an escape. The character after it is taken literally, even a
    // delimiter or the closing quote. As the very last character it is ordinary text.
    if (escape && c == escape && pos + 1 < end) {
      begin_word();
      token += pos[1];
      pos += 2;
      continue;
    }
    begin_word();
    token += c;
    ++pos;
  }
  // A quoted string cut off by the end of the text comes back as T_WORD with state still 2, which
  // makes token_text skip the case conversion.
  return state == 0 ? T_END : T_WORD;
}

string word_tokenizer::token_text() const {
  string t(token.chars());
  if (state == 2) return t;
  if (case_mode == CASE_UPPER)
    t.to_upper();
  else if (case_mode == CASE_LOWER)
    t.to_lower();
  return t;
}

// The delimiters must include "{", "}", ":" and ";" before this is called; the default set lacks
// three of them. With those set, "box { a: 1 2; b: x }" gives the name "box", a = "12" and b =
// "x".
bool word_tokenizer::parse_named_block(string& name, dictionary<string, string>& out) {
  if (next() != T_WORD) return false;
  name = token_text();
  if (next() != T_DELIMITER || delimiter() != '{') return false;
  int t = next();
  for (;;) {
    if (t == T_DELIMITER && delimiter() == '}') return true;
    if (t == T_DELIMITER && delimiter() == ';') {
      t = next();
      continue;
    }
    if (t != T_WORD && t != T_QUOTED) return false;
    const string key = token_text();
    if (next() != T_DELIMITER || delimiter() != ':') return false;
    t = next();
    if (t != T_WORD && t != T_QUOTED) return false;
    string value = token_text();
    while ((t = next()) == T_WORD || t == T_QUOTED) value += token_text().chars();
    out[key] = value;
  }
}

namespace {

// Name, ":" and value pairs separated by ";".
template <class Store> bool read_pairs(word_tokenizer& wt, Store store) {
  // A value is exactly one token, so "a: b c" stores a and then fails, because c is read as a name
  // with no ":" after it. Repeated or trailing semicolons are skipped, and empty text succeeds
  // with nothing stored.
  for (;;) {
    const int t = wt.next();
    if (t == word_tokenizer::T_END) return true;
    if (t == word_tokenizer::T_DELIMITER && wt.delimiter() == ';') continue;
    if (t != word_tokenizer::T_WORD) return false;
    const string name = wt.token_text();
    if (wt.next() != word_tokenizer::T_DELIMITER || wt.delimiter() != ':') return false;
    const int v = wt.next();
    if (v != word_tokenizer::T_WORD && v != word_tokenizer::T_QUOTED) return false;
    store(name, wt.token_text());
  }
}

// Braces are delimiters so that they split words and make read_pairs fail instead of becoming part
// of a value. The line feed counts as white space, which lets a list span several lines.
void set_list_syntax(word_tokenizer& wt, const char* quotes) {
  wt.set_delimiters(";:{}");
  wt.set_white_space(" \t\r\n");
  wt.set_quotes(quotes);
  wt.set_escape('\x01');
}

}  // namespace

bool parse_name_value_list(const string& text, dictionary<string, string>& out) {
  word_tokenizer wt(text.chars(), word_tokenizer::CASE_KEEP);
  set_list_syntax(wt, "");
  return read_pairs(wt, [&out](const string& name, const string& value) { out[name] = value; });
}

bool parse_name_value_list(const ustring& text, dictionary<string, ustring>& out) {
  // A named local, because the tokenizer points into its characters until read_pairs returns.
  const string narrow(text);
  word_tokenizer wt(narrow.chars(), word_tokenizer::CASE_KEEP);
  set_list_syntax(wt, "'\"");
  return read_pairs(wt, [&out](const string& name, const string& value) { out[name] = ustring(value); });
}

}  // namespace tool
