/*
 * Splits style sheet text into tokens and turns decoded names back into identifier text.
 * css_tokens drives a reader over the text: each call of next picks a token kind from the first
 * characters, consumes the token and records its end, which is where the following call starts.
 * The helpers for names, escapes and urls move a shared index forward as they decode. next
 * consumes at least one character, so the loop ends and the tokens join without gaps.
 */
#include "tools/reftest/rt_css_tokens.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace reftest {

namespace {

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool digit(char c) { return c >= '0' && c <= '9'; }
// Every byte of a multi-byte UTF-8 character is 0x80 or above, so such characters pass through
// names whole although the reader works byte by byte.
bool non_ascii(char c) { return static_cast<unsigned char>(c) >= 0x80; }
bool name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || non_ascii(c); }
bool name_char(char c) { return name_start(c) || digit(c) || c == '-'; }

void append_utf8(std::string& out, unsigned long cp) {
  // Zero, surrogates and values past the Unicode range have no valid encoding here and become
  // U+FFFD. As an example of the encoding, 0xE9 gives the bytes C3 A9.
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

class reader {
 public:
  explicit reader(const std::string& t) : s(t) {}

  // Reading past the end gives a zero character, so look-ahead needs no bounds test. A zero may
  // also stand in the text itself, so loops that accept arbitrary characters test the index
  // against the size instead.
  char at(size_t k) const { return k < s.size() ? s[k] : '\0'; }
  // A valid escape at k: a backslash not before a newline.
  bool escape_at(size_t k) const {
    return at(k) == '\\' && k + 1 < s.size() && s[k + 1] != '\n' && s[k + 1] != '\r' && s[k + 1] != '\f';
  }
  bool ident_start_at(size_t k) const {
    if (name_start(at(k)) || escape_at(k)) return true;
    return at(k) == '-' && (name_start(at(k + 1)) || escape_at(k + 1));
  }
  // A point counts only with a digit after it: "+.5" starts a number, "+." does not.
  bool number_at(size_t k) const {
    size_t j = k;
    if (at(j) == '+' || at(j) == '-') ++j;
    return digit(at(j)) || (at(j) == '.' && digit(at(j + 1)));
  }

  // The escape at i, decoded into out; i moves past it (and past the one
  // white space that ends a hex escape).
  void escape(size_t& i, std::string& out) {
    ++i;  // the backslash
    if (hex(at(i))) {
      unsigned long cp = 0;
      int n = 0;
      // At most six digits are taken, so cp cannot overflow. In "\41 B" the digits give "A", the
      // space ends the escape and is dropped, and "B" follows.
      while (n < 6 && hex(at(i))) {
        cp = cp * 16 + std::strtoul(std::string(1, s[i]).c_str(), nullptr, 16);
        ++i;
        ++n;
      }
      if (at(i) == '\r' && at(i + 1) == '\n')
        i += 2;
      else if (space(at(i)))
        ++i;
      append_utf8(out, cp);
      return;
    }
    // Only one byte is copied; the remaining bytes of a multi-byte character are picked up by the
    // caller as ordinary characters.
    if (i < s.size()) out += s[i++];
  }

  // A name (identifier characters and escapes) from i.
  std::string name(size_t& i, bool& escaped) {
    // escaped is only ever set, never cleared, so one flag can cover both the value and the unit
    // of a token.
    std::string out;
    for (;;) {
      if (name_char(at(i))) {
        out += s[i++];
      } else if (escape_at(i)) {
        escaped = true;
        escape(i, out);
      } else {
        return out;
      }
    }
  }

  // i must be inside the text. The branches are tried in order, and delim takes whatever none of
  // them claims.
  css_token next(size_t i) {
    css_token t;
    t.start = i;
    const char c = s[i];
    if (space(c)) {
      while (space(at(i))) ++i;
      t.kind = css_token_kind::whitespace;
    } else if (c == '/' && at(i + 1) == '*') {
      const size_t close = s.find("*/", i + 2);
      i = close == std::string::npos ? s.size() : close + 2;
      t.kind = css_token_kind::comment;
    } else if (c == '"' || c == '\'') {
      t.kind = css_token_kind::string;
      ++i;
      for (;;) {
        if (i >= s.size()) break;
        if (s[i] == c) {
          ++i;
          break;
        }
        if (s[i] == '\n' || s[i] == '\r' || s[i] == '\f') {
          t.kind = css_token_kind::bad_string;  // the newline is the next token's
          break;
        }
        if (s[i] == '\\') {
          t.escaped = true;
          if (i + 1 >= s.size()) {
            ++i;
          } else if (s[i + 1] == '\n' || s[i + 1] == '\f') {
            i += 2;  // a line continued: nothing
          } else if (s[i + 1] == '\r') {
            i += at(i + 2) == '\n' ? 3 : 2;
          } else {
            escape(i, t.value);
          }
          continue;
        }
        t.value += s[i++];
      }
    } else if (c == '@' && ident_start_at(i + 1)) {
      ++i;
      t.kind = css_token_kind::at_keyword;
      t.value = name(i, t.escaped);
    } else if (c == '#' && (name_char(at(i + 1)) || escape_at(i + 1))) {
      t.ident_name = ident_start_at(i + 1);
      ++i;
      t.kind = css_token_kind::hash;
      t.value = name(i, t.escaped);
    } else if (number_at(i)) {
      if (c == '+' || c == '-') ++i;
      while (digit(at(i))) ++i;
      // In "1." the point is left for the next token. There is no exponent form: "1e3" becomes a
      // dimension with value "1" and unit "e3".
      if (at(i) == '.' && digit(at(i + 1))) {
        ++i;
        while (digit(at(i))) ++i;
      }
      t.value = s.substr(t.start, i - t.start);
      t.kind = css_token_kind::number;
      if (at(i) == '%') {
        ++i;
        t.kind = css_token_kind::percentage;
      } else if (ident_start_at(i)) {
        t.kind = css_token_kind::dimension;
        t.unit = name(i, t.escaped);
      }
    } else if (ident_start_at(i)) {
      t.value = name(i, t.escaped);
      t.kind = css_token_kind::ident;
      if (at(i) == '(') {
        ++i;
        t.kind = css_token_kind::function;
        // The comparison uses the decoded name in lower case, so "URL(" and "u\72l(" are
        // recognised too, while t.value keeps the case as written.
        std::string low = t.value;
        for (char& ch : low) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        if (low == "url") url(i, t);
      }
    } else if (s.compare(i, 4, "<!--") == 0) {
      i += 4;
      t.kind = css_token_kind::cdo;
    } else if (s.compare(i, 3, "-->") == 0) {
      i += 3;
      t.kind = css_token_kind::cdc;
    } else {
      ++i;
      t.kind = css_token_kind::delim;
      t.value = std::string(1, c);
    }
    t.end = i;
    return t;
  }

  // The rest of a url( token from i (past the "("): a quoted address stays
  // a function whose string is the next token.
  void url(size_t& i, css_token& t) {
    size_t j = i;
    while (space(at(j))) ++j;
    // i has not moved yet, so white space before the quote becomes a token of its own.
    if (at(j) == '"' || at(j) == '\'') return;
    t.kind = css_token_kind::url;
    t.value.clear();
    i = j;
    for (;;) {
      const char ch = at(i);
      if (i >= s.size()) return;
      if (ch == ')') {
        ++i;
        return;
      }
      if (space(ch)) {
        while (space(at(i))) ++i;
        // White space may only trail the address. In "url(a b)" another character follows it, so
        // the token turns bad and its value stays "a".
        if (at(i) == ')' || i >= s.size()) {
          if (i < s.size()) ++i;
          return;
        }
        break;
      }
      // Where char is signed, non-ASCII bytes are negative; ch >= 0 keeps them from counting as
      // control characters.
      if (ch == '"' || ch == '\'' || ch == '(' || (ch == '\\' && !escape_at(i)) || (ch >= 0 && ch < 0x20) || ch == 0x7F)
        break;
      if (ch == '\\') {
        t.escaped = true;
        escape(i, t.value);
      } else {
        t.value += s[i++];
      }
    }
    // the rest of a bad url, up to its ")"
    t.kind = css_token_kind::bad_url;
    while (i < s.size() && s[i] != ')') {
      // An escape is skipped as a pair so that "\)" does not end the bad url.
      if (escape_at(i))
        i += 2;
      else
        ++i;
    }
    if (i < s.size()) ++i;
  }

  // Held by reference: the text must outlive the reader. The tokens hold their own copies.
  const std::string& s;
};

}  // namespace

std::vector<css_token> css_tokens(const std::string& text) {
  std::vector<css_token> out;
  reader r(text);
  for (size_t i = 0; i < text.size();) {
    out.push_back(r.next(i));
    i = out.back().end;
  }
  return out;
}

// For example, "1a" becomes "\000031a": a digit may not come first, but the "a" after it stands as
// it is. A "-" in first place is escaped when it is alone or before a digit.
std::string css_ident_text(const std::string& decoded) {
  std::string out;
  for (size_t i = 0; i < decoded.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(decoded[i]);
    const bool first = out.empty();
    if (c >= 0x80 || std::isalpha(c) || c == '_' || (!first && (std::isdigit(c) || c == '-')) ||
        (first && c == '-' && i + 1 < decoded.size() && !std::isdigit(static_cast<unsigned char>(decoded[i + 1])))) {
      out += char(c);
      continue;
    }
    // Eight characters hold the backslash, six digits and the terminating zero.
    char code[8];
    std::snprintf(code, sizeof code, "\\%06X", unsigned(c));
    out += code;
  }
  return out;
}

}  // namespace reftest
