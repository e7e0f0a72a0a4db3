// A quick reading of a bracket's text: does a plain "=" follow it?
#include "engine/jsengine/compiler/js_bracket_scan.h"

#include <string.h>

#include <initializer_list>

#include "engine/jsengine/compiler/js_compiler.h"

namespace {

// What a "/" after the last token starts, by the look-ahead scan's rule.
enum class Slash { kRegexp, kDivision, kUnsure, kAfterWord };

bool is_word_char(uint8_t c) { return js_is_ascii_ident_char(c); }

bool is_one_of(const uint8_t* p, size_t len, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (strlen(w) == len && memcmp(p, w, len) == 0) return true;
  return false;
}

// How the tokenizer reads an ASCII word without escapes.
enum class Word {
  kName,
  kValue,     // null, false, true, this: keyword tokens that end an operand
  kOperator,  // function, new, typeof, void, delete, class: never names, begin an expression
  kKeyword,   // the other words reserved everywhere
  kModal,     // reserved or not by strictness and the kind of function
};

Word word_kind(const uint8_t* p, size_t len) {
  if (len < 2 || len > 10) return Word::kName;
  if (is_one_of(p, len, {"null", "false", "true", "this"})) return Word::kValue;
  if (is_one_of(p, len, {"function", "new", "typeof", "void", "delete", "class"})) return Word::kOperator;
  if (is_one_of(p, len, {"if",    "else",    "return",   "var",     "in",       "instanceof", "do",       "while",
                         "for",   "break",   "continue", "switch",  "case",     "default",    "throw",    "try",
                         "catch", "finally", "debugger", "with",    "__FILE__", "__DIR__",    "__FUNC__", "__LINE__",
                         "const", "enum",    "export",   "extends", "import",   "super"}))
    return Word::kKeyword;
  if (is_one_of(
          p, len,
          {"implements", "interface", "let", "package", "private", "protected", "public", "static", "yield", "await"}))
    return Word::kModal;
  return Word::kName;
}

// After a keyword token a "/" starts a regular expression, after a name or
// one of null, false, true and this it divides; the look-ahead counts "of"
// and "yield" (a keyword or not) as keywords.
Slash after_word(const uint8_t* p, size_t len) {
  switch (word_kind(p, len)) {
    case Word::kName: return is_one_of(p, len, {"of"}) ? Slash::kRegexp : Slash::kDivision;
    case Word::kValue: return Slash::kDivision;
    case Word::kOperator:
    case Word::kKeyword: return Slash::kRegexp;
    case Word::kModal: return is_one_of(p, len, {"yield"}) ? Slash::kRegexp : Slash::kUnsure;
  }
  return Slash::kUnsure;
}

// Past a string literal opened at p; null where it does not end plainly.
const uint8_t* past_string(const uint8_t* p) {
  const uint8_t quote = *p++;
  for (;;) {
    const uint8_t c = *p;
    if (c == 0 || c == '\n' || c == '\r') return nullptr;
    if (c == quote) return p + 1;
    if (c == '\\') {
      if (p[1] == 0) return nullptr;
      p += (p[1] == '\r' && p[2] == '\n') ? 3 : 2;
    } else {
      p++;
    }
  }
}

// Past a regular-expression literal opened at p, flags included.
const uint8_t* past_regexp(const uint8_t* p) {
  bool in_class = false;
  for (p++;; p++) {
    const uint8_t c = *p;
    if (c == 0 || c == '\n' || c == '\r') return nullptr;
    if (c == '\\') {
      if (p[1] == 0 || p[1] == '\n' || p[1] == '\r') return nullptr;
      p++;
    } else if (c == '[') {
      in_class = true;
    } else if (c == ']') {
      in_class = false;
    } else if (c == '/' && !in_class) {
      break;
    }
  }
  for (p++; is_word_char(*p); p++) {
  }
  return (*p >= 0x80 || *p == '\\') ? nullptr : p;
}

// Past a comment opened at p ("//" or "/*"); null if it does not end.
const uint8_t* past_comment(const uint8_t* p) {
  if (p[1] == '/') {
    while (*p && *p != '\n' && *p != '\r') p++;
    return p;
  }
  const char* end = strstr(reinterpret_cast<const char*>(p + 2), "*/");
  return end ? reinterpret_cast<const uint8_t*>(end) + 2 : nullptr;
}

bool is_blank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Past blanks and comments; null at a comment that does not end.
const uint8_t* past_blanks(const uint8_t* p) {
  for (;;) {
    if (is_blank(*p)) {
      p++;
    } else if (p[0] == '/' && (p[1] == '/' || p[1] == '*')) {
      p = past_comment(p);
      if (!p) return nullptr;
    } else {
      return p;
    }
  }
}

bool is_html_comment_mark(const uint8_t* p) {
  return (p[0] == '<' && p[1] == '!' && p[2] == '-' && p[3] == '-') || (p[0] == '-' && p[1] == '-' && p[2] == '>');
}

// The nesting the reading tracks, with the scan's limit.
struct Nesting {
  char open[JS_SKIP_PARENS_MAX];
  // whether the parser may ask about the bracket, for the note at its end
  bool noted[JS_SKIP_PARENS_MAX];
  const uint8_t* at[JS_SKIP_PARENS_MAX];
  size_t depth = 0;
  bool push(char c, const uint8_t* p, bool note = false) {
    // a little short of the scan's own limit, which the scan must meet itself
    if (depth + 2 >= sizeof(open)) return false;
    open[depth] = c;
    noted[depth] = note;
    at[depth++] = p;
    return true;
  }
};

// Reads template characters from p up to the template's end or a
// substitution (pushed); null where the text does not read plainly.
const uint8_t* past_template_chars(const uint8_t* p, Nesting* n) {
  for (;;) {
    const uint8_t c = *p;
    if (c == 0) return nullptr;
    if (c == '`') return p + 1;
    if (c == '\\') {
      if (p[1] == 0) return nullptr;
      p += 2;
    } else if (c == '$' && p[1] == '{') {
      return n->push('`', p) ? p + 2 : nullptr;
    } else {
      p++;
    }
  }
}

// After the matching bracket: true unless the next token is a plain "=" or
// might be.
bool no_assignment_after(const uint8_t* p) {
  p = past_blanks(p);
  if (!p || *p >= 0x80 || is_html_comment_mark(p)) return false;
  return !(p[0] == '=' && p[1] != '=' && p[1] != '>');
}

// How a reading of a bracket ended.
enum class Reading { kUnsure, kMismatched, kClosed };

// Whether the text from a to b holds a backslash or a byte outside ASCII:
// a literal of it may be one the tokenizer rejects.
bool all_digits(const uint8_t* a, const uint8_t* b) {
  for (; a < b; a++)
    if (!(*a >= '0' && *a <= '9')) return false;
  return true;
}

bool odd_text(const uint8_t* a, const uint8_t* b) {
  for (; a < b; a++)
    if (*a == '\\' || *a >= 0x80) return true;
  return false;
}

// Reads the bracket at p to its matching bracket (*after just past it), and
// tells what stood inside: a ";" directly inside, an "=" anywhere outside the
// literals and comments, and (kVet) a literal the tokenizer may reject.
template <bool kVet> Reading read_bracket(const uint8_t* p, JSBracketNote note, void* opaque, const uint8_t** after,
                                          JSBracketInside* inside) {
  *inside = JSBracketInside{};
  Nesting n;
  Slash slash = Slash::kRegexp;
  const uint8_t* word = nullptr;  // the last word, for kAfterWord
  size_t word_len = 0;
  // just past the last ")" or "]": a "{" or "[" right after one is a
  // body, a block or an index, never a literal the parser asks about
  const uint8_t* close_end = nullptr;
  for (;;) {
    const uint8_t c = *p;
    if (is_word_char(c) && !(c >= '0' && c <= '9')) {
      // a word, the commonest token, read before the dispatch on the rest
      const uint8_t* q = p + 1;
      while (is_word_char(*q)) q++;
      if (*q >= 0x80 || *q == '\\') return Reading::kUnsure;
      word = p;
      word_len = static_cast<size_t>(q - p);
      slash = Slash::kAfterWord;
      p = q;
      continue;
    }
    switch (c) {
      case ' ':
      case '\t':
      case '\v':
      case '\f':
      case '\r':
      case '\n': p++; continue;
      case '/':
        if (p[1] == '/' || p[1] == '*') {
          p = past_comment(p);
          if (!p) return Reading::kUnsure;
          continue;
        }
        if (slash == Slash::kAfterWord) slash = after_word(word, word_len);
        if (slash == Slash::kUnsure) return Reading::kUnsure;
        if (slash == Slash::kRegexp) {
          const uint8_t* q = past_regexp(p);
          if (!q) return Reading::kUnsure;
          if (kVet && odd_text(p + 1, q)) inside->odd_literal = true;
          p = q;
          slash = Slash::kDivision;
        } else {
          p += p[1] == '=' ? 2 : 1;
          slash = Slash::kRegexp;
        }
        continue;
      case '(':
      case '[':
      case '{':
        if (!n.push(static_cast<char>(c), p, c != '(' && !(close_end && past_blanks(close_end) == p)))
          return Reading::kUnsure;
        p++;
        slash = Slash::kRegexp;
        continue;
      case ')':
      case ']':
      case '}': {
        const char open = n.open[--n.depth];
        if (c == '}' && open == '`') {
          // the rest of a template after a substitution
          const uint8_t* q = past_template_chars(p + 1, &n);
          if (!q) return Reading::kUnsure;
          if (kVet && odd_text(p + 1, q)) inside->odd_literal = true;
          p = q;
          slash = Slash::kRegexp;
          continue;
        }
        // a mismatched bracket ends the scan, naming no "="
        if (open != (c == ')' ? '(' : c == ']' ? '[' : '{')) return Reading::kMismatched;
        p++;
        if (n.depth == 0) {
          *after = p;
          return Reading::kClosed;
        }
        if (n.noted[n.depth] && note && no_assignment_after(p)) note(opaque, n.at[n.depth]);
        slash = Slash::kDivision;
        if (c != '}') close_end = p;
        continue;
      }
      case '"':
      case '\'': {
        const uint8_t* q = past_string(p);
        if (!q) return Reading::kUnsure;
        if (kVet && odd_text(p + 1, q)) inside->odd_literal = true;
        p = q;
        slash = Slash::kDivision;
        continue;
      }
      case '`': {
        const uint8_t* q = past_template_chars(p + 1, &n);
        if (!q) return Reading::kUnsure;
        if (kVet && odd_text(p + 1, q)) inside->odd_literal = true;
        p = q;
        slash = Slash::kRegexp;
        continue;
      }
      case '+':
      case '-':
        if (is_html_comment_mark(p)) return Reading::kUnsure;
        if (p[1] == c) {
          p += 2;
          slash = Slash::kDivision;
        } else {
          p++;
          slash = Slash::kRegexp;
        }
        continue;
      case '<':
        if (is_html_comment_mark(p)) return Reading::kUnsure;
        p++;
        slash = Slash::kRegexp;
        continue;
      case '.':
        if (p[1] >= '0' && p[1] <= '9') break;  // a number
        p += (p[1] == '.' && p[2] == '.') ? 3 : 1;
        slash = Slash::kRegexp;
        continue;
      case 0:
      case '#':
      case '@':
      case '\\': return Reading::kUnsure;
      case ';':
        if (n.depth == 1) inside->semicolon = true;
        break;
      case '=': inside->equals_sign = true; break;
      default:
        if (c >= 0x80) return Reading::kUnsure;
        break;
    }
    if ((c >= '0' && c <= '9') || c == '.') {
      // a number, with its letters (radix, exponent, big-integer suffix)
      const uint8_t* q = p;
      for (; is_word_char(*q) || *q == '.'; q++)
        if (*q == '$' ||
            (*q == '.' && is_word_char(q[1]) && !(q[1] >= '0' && q[1] <= '9') && q[1] != 'e' && q[1] != 'E'))
          return Reading::kUnsure;
      if (*q >= 0x80 || *q == '\\') return Reading::kUnsure;
      // plain decimal digits, without a leading zero, make a number the
      // tokenizer always takes
      if (kVet && (*p == '0' ? q - p != 1 : !all_digits(p, q))) inside->odd_literal = true;
      p = q;
      slash = Slash::kDivision;
      continue;
    }
    // any other punctuator
    p++;
    slash = Slash::kRegexp;
  }
}

}  // namespace

bool js_bracket_quick_not_assigned(const uint8_t* p, JSBracketNote note, void* opaque) {
  const uint8_t* after = nullptr;
  JSBracketInside inside;
  switch (read_bracket<false>(p, note, opaque, &after, &inside)) {
    case Reading::kUnsure: return false;
    case Reading::kMismatched: return true;  // the scan ends there, naming no "="
    case Reading::kClosed: return no_assignment_after(after);
  }
  return false;
}

bool js_bracket_quick_inside(const uint8_t* open, JSBracketInside* inside) {
  const uint8_t* after = nullptr;
  return read_bracket<true>(open, nullptr, nullptr, &after, inside) == Reading::kClosed;
}

bool js_text_opens_no_parameter_list(const uint8_t* p) {
  p = past_blanks(p);
  if (!p) return false;
  if (strchr("(!~+\"'`", *p) && *p) return true;
  if (*p >= '0' && *p <= '9') return true;
  // a whole ASCII word (a byte past it that is not ASCII or a backslash
  // might continue it)
  const uint8_t* q = p;
  while (is_word_char(*q)) q++;
  if (q == p || *q >= 0x80 || *q == '\\') return false;
  switch (word_kind(p, static_cast<size_t>(q - p))) {
    case Word::kValue:
    case Word::kOperator: return true;
    case Word::kKeyword:
    case Word::kModal: return false;
    case Word::kName: break;
  }
  // a parameter list would follow a name with ",", "=" or ")"; these
  // continue an expression instead and have no comment form ("-" and "<"
  // do; "..." would be a rest parameter)
  q = past_blanks(q);
  if (!q || (q[0] == '.' && q[1] == '.')) return false;
  return *q != 0 && strchr(".([?|&*%^>!+", *q) != nullptr;
}
