// The lexer of the expression language (tl_eval_parser.h).
#include "engine/tool/eval/tl_eval_parser.h"

#include "engine/tool/tl_basic.h"
#include "engine/tool/tl_value.h"

namespace tool::eval {

namespace {

// ASCII letters, digits, "_", "$" and "-". Other characters are no name
// characters: the language's names are ASCII.
inline bool is_name_char(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$' ||
         c == u'-';
}
inline bool is_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

struct keyword {
  const char16_t* text;
  int token;
};
// A keyword has to match the whole name, so "selfish" stays a T_NAME. "and" and "or" give the same
// tokens as "&&" and "||", so the parser cannot tell them apart.
const keyword keywords[] = {
    {u"true", T_TRUE},     {u"null", T_NULL}, {u"self", T_SELF}, {u"false", T_FALSE}, {u"cancel", T_CANCEL},
    {u"return", T_RETURN}, {u"and", T_AND},   {u"or", T_OR},     {u"like", T_LIKE},
};

}  // namespace

ustring token_display(int token) {
  // Indexed by token - T_NUMBER, so the entries must stay in the order of the token constants from
  // T_NUMBER to T_LIKE; a new token in between needs its entry here.
  static const char* const long_tokens[] = {
      "number", "length", "string", "<?>",    "char", "const", "name",     "true",  "false",
      "null",   "cancel", "self",   "->",     "<=",   ">=",    "==",       "!=",    "<?>",
      "@(",     "&&",     "||",     "return", "::",   "..",    "duration", "angle", "like",
  };
  if (token == T_END) return ustring(u"<eof>");
  if (token > 0 && token < 256) return ustring(char16_t(token), 1);
  if (token >= T_NUMBER && token <= T_LIKE) return ustring(long_tokens[token - T_NUMBER]);
  return ustring(u"<?>");
}

void parser::push_back(int token) {
  // There is one slot, with 0 meaning empty, so at most one token can be given back before the
  // next call of next_token.
  if (token) _pushed = token;
}

int parser::next_token() {
  // A pushed token comes back without clearing _token, so its text is still there for whoever
  // takes it next.
  if (_pushed) {
    const int t = _pushed;
    _pushed = 0;
    return t;
  }
  _token.clear();
  return lex();
}

int parser::lex() {
  for (;;) {
    while (_current < _end && (*_current == u'\n' || is_space(*_current))) {
      if (*_current == u'\n') ++_line;
      ++_current;
    }
    if (_current >= _end) return T_END;
    const char16_t c = *_current;
    // The 0 past the end matches none of the second characters tested below.
    const char16_t n = _current + 1 < _end ? _current[1] : 0;
    // Two-character operators and their one-character forms.
    auto pair = [&](char16_t second, int both) {
      if (n == second) {
        _current += 2;
        return both;
      }
      ++_current;
      return int(c);
    };
    switch (c) {
      case u'!': return pair(u'=', T_NE);
      case u'&': return pair(u'&', T_AND);
      case u'.': return pair(u'.', T_RANGE);
      case u':': return pair(u':', T_ATTR);
      case u'<': return pair(u'=', T_LE);
      case u'=': return pair(u'=', T_EQ);
      case u'>': return pair(u'=', T_GE);
      case u'|': return pair(u'|', T_OR);
      case u'"':
        ++_current;
        read_quoted(u'"');
        return T_STRING;
      case u'\'':
        ++_current;
        read_quoted(u'\'');
        return T_CHAR;
      case u'-':
        if (n == u'>') {
          _current += 2;
          return T_ARROW;
        }
        // "-" is a name character, so "-a" and "--a" are names and "a-b" is one name, while "a -
        // b" subtracts. "-5" gives the token "-" and then a number.
        if (n == u'-' || is_letter(n)) return read_name(_current);
        ++_current;
        return u'-';
      case u'/':
        if (n == u'/') {
          while (_current < _end && *_current != u'\n') ++_current;
          continue;  // the line feed is counted with the white space
        }
        if (n == u'*') {
          _current += 2;
          while (_current < _end && !(*_current == u'*' && _current + 1 < _end && _current[1] == u'/')) {
            if (*_current == u'\n') ++_line;
            ++_current;
          }
          // An unclosed comment runs to the end of the text without an error.
          _current = _current < _end ? _current + 2 : _end;
          continue;
        }
        ++_current;
        return u'/';
      case u'@':
        if (n == u'(') {
          _current += 2;
          return T_FUNCTION;
        }
        ++_current;
        while (_current < _end && is_name_char(*_current)) _token.push(*_current++);
        return T_CONST;
      case u'#':
      case u'%':
      case u'(':
      case u')':
      case u'*':
      case u'+':
      case u',':
      case u';':
      case u'?':
      case u'[':
      case u']':
      case u'^':
      case u'{':
      case u'}':
        ++_current;
        // The character is kept as text too, so that a raw first argument (parser::arguments) can
        // be punctuation.
        _token.push(c);
        return c;
      default: break;
    }
    // Must come before the name test: digits are name characters too, and "10px" would become a
    // name.
    if (is_digit(c)) return read_number();
    if (is_name_char(c)) return read_name(_current);
    number_text hex;
    fail(PE_UNKNOWN_CHARACTER, int64_to_text(hex, int64_t(uint16_t(c)), 16));
  }
}

int parser::read_name(const char16_t* start) {
  _current = start;
  _token.push(*_current++);
  while (_current < _end && is_name_char(*_current)) _token.push(*_current++);
  const slice<char16_t> text = _token;
  for (const keyword& k : keywords)
    if (text == make_slice(k.text)) return k.token;
  return T_NAME;
}

// Digits, points and unit characters stay in one token: "10px" is a T_LENGTH with the text "10px",
// "1.5" a T_NUMBER. "%", "*" and "#" directly after a digit count as a unit, so a product of two
// numbers needs a space, as in "2 * 3".
int parser::read_number() {
  bool point = false;
  bool unit = false;
  _token.push(*_current++);
  while (_current < _end) {
    const char16_t c = *_current;
    if (c == u'.') {
      // "1..5" is a range, and a second point ends the number.
      if (point || (_current + 1 < _end && _current[1] == u'.')) break;
      point = true;
    } else if (c == u's') {
      ++_current;  // the unit of durations, not kept in the text
      return T_DURATION;
    } else if (is_letter(c) || c == u'%' || c == u'*' || c == u'#') {
      unit = true;
    } else if (!is_digit(c)) {
      break;
    }
    _token.push(c);
    ++_current;
  }
  return unit ? T_LENGTH : T_NUMBER;
}

namespace {
// A character without a special meaning stands for itself, which is how an escaped quote or
// backslash gets into a literal.
char16_t escaped(char16_t c) {
  switch (c) {
    case u'n': return u'\n';
    case u'r': return u'\r';
    case u't': return u'\t';
    default: return c;
  }
}
}  // namespace

// A literal up to its closing quote (consumed); one without it runs to the
// end of the text.
void parser::read_quoted(char16_t quote) {
  while (_current < _end) {
    char16_t c = *_current++;
    if (c == quote) return;
    // The escaped character is consumed together with its backslash, so an escaped quote does not
    // reach the test above.
    if (c == u'\\' && _current < _end)
      c = escaped(*_current++);
    else if (c == u'\n')
      ++_line;
    _token.push(c);
  }
}

// `depth` counts the open parentheses, and template_call keeps it across the texts of one call.
// Starting at 1, "a(b)c)" goes to 2, back to 1, and stops at the last ")". The "<" or ")" that
// stops the text is not consumed, so next_token returns it.
int parser::read_raw(int& depth) {
  _token.clear();
  while (_current < _end) {
    char16_t c = *_current;
    if (c == u'<') break;
    if (c == u'(') {
      ++depth;
    } else if (c == u')') {
      if (depth-- == 1) break;
    } else if (c == u'\\' && _current + 1 < _end) {
      // An escaped "<", "(" or ")" goes into the text without ending it or changing `depth`.
      c = escaped(*++_current);
    } else if (c == u'\n') {
      ++_line;
    }
    _token.push(c);
    ++_current;
  }
  return T_STRING;
}

}  // namespace tool::eval
