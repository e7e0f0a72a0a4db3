// The CSS token stream: escapes, comments, strings, identifiers, numbers
// and the three tokenizers.
#include "engine/html/css/html_css_istream.h"

#include "engine/tool/tl_basic.h"
#include "engine/tool/tl_ustring.h"

namespace html {

namespace {

bool is_css_space(char16_t c) { return tool::is_space(c); }

// The argument must already have passed tool::is_xdigit; whatever is not 0-9 or a-f is taken for
// A-F without a check.
int hex_digit_value(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return c - u'A' + 10;
}

// The units a number may carry, tested in this order as prefixes of the
// text after the number.
struct unit_entry {
  const char16_t* text;
  int kind;
};
// The first entry that fits wins, so "%%" has to stand before "%", or "5%%" would leave a "%"
// behind. A new unit that begins with the text of another must likewise come before it.
const unit_entry number_units[] = {
    {u"dip", css_token::dimension},  {u"px", css_token::dimension},   {u"ppx", css_token::dimension},
    {u"em", css_token::dimension},   {u"rem", css_token::dimension},  {u"ex", css_token::dimension},
    {u"ch", css_token::dimension},   {u"in", css_token::dimension},   {u"cm", css_token::dimension},
    {u"mm", css_token::dimension},   {u"pt", css_token::dimension},   {u"pc", css_token::dimension},
    {u"vw", css_token::dimension},   {u"vh", css_token::dimension},   {u"vmin", css_token::dimension},
    {u"vmax", css_token::dimension}, {u"%%", css_token::dimension},   {u"%", css_token::dimension},
    {u"fx", css_token::dimension},   {u"pr", css_token::dimension},   {u"*", css_token::dimension},
    {u"#", css_token::dimension},    {u"s", css_token::duration},     {u"ms", css_token::duration},
    {u"deg", css_token::angle},      {u"grad", css_token::angle},     {u"rad", css_token::angle},
    {u"turn", css_token::angle},     {u"dpi", css_token::resolution},
};

// The end is tested before each character is read, since the source text need not be
// zero-terminated.
bool starts_with(const char16_t* p, const char16_t* e, const char16_t* text) {
  for (; *text; ++text, ++p)
    if (p >= e || *p != *text) return false;
  return true;
}

}  // namespace

// The token start and its line begin at the start of the text, so an unget() before the first
// token changes nothing.
selector_source::selector_source(tool::slice<char16_t> text, const tool::string& u, int first_line)
    : url(u),
      line(first_line),
      start(text.start),
      end(text.start + text.length),
      pos(text.start),
      tstart(text.start),
      token_line(first_line) {}

selector_source::~selector_source() = default;

// --- basic movements ------------------------------------------------------------------------------

void selector_source::unget() {
  // Only one step back is possible, to where begin_token() was last called. White space and
  // comments skipped before that point stay skipped, and the token text is left as it is until the
  // next scan clears it.
  pos = tstart;
  line = token_line;
}

char16_t selector_source::skip_spaces() {
  while (pos < end && is_css_space(*pos)) step();
  return ch();
}

tool::slice<char16_t> selector_source::read_until(const char16_t* stops) {
  const char16_t* from = pos;
  while (pos < end) {
    const char16_t c = *pos;
    if (c != u'\n') {
      for (const char16_t* s = stops; *s; ++s) {
        if (*s == c) {
          // The slice points into the source text and is not a copy. It is also empty when a stop
          // character stands right at the position, so its length alone does not tell that case
          // from the end of the text.
          tool::slice<char16_t> r(from, pos);
          step();
          return r;
        }
      }
    }
    step();
  }
  return tool::slice<char16_t>();
}

bool selector_source::skip_comment() {
  if (end - pos < 5 || *pos != u'/') return false;
  if (pos[1] == u'/') {
    pos += 2;
    while (pos < end && *pos != u'\n') ++pos;
    step();  // the newline, counted
    return true;
  }
  if (pos[1] != u'*') return false;
  pos += 2;
  while (pos < end) {
    if (*pos == u'*' && end - pos >= 2 && pos[1] == u'/') {
      pos += 2;
      return true;
    }
    // The moved position is the caller's signal: get_token and get_name_token compare it with the
    // one they saved, and step over the "/" only when it has not moved.
    if (end - pos == 1) return false;  // unterminated: stays on the last character
    step();
  }
  return false;
}

void selector_source::append_code(uint32_t code) {
  char16_t units[2];
  const uint32_t n = tool::utf16_encode(code, units);
  token.push(units, n);
}

// --- escapes and names --------------------------------------------------------------------------

bool selector_source::unescape(uint32_t& code) {
  // Each failure returns before the position moves, so the caller can still treat the backslash as
  // an ordinary character.
  if (pos >= end || *pos != u'\\') return false;
  if (end - pos < 2) return false;
  const char16_t c = pos[1];
  if (c == 0) return false;
  ++pos;
  if (tool::is_xdigit(c)) {
    uint32_t v = 0;
    int n = 0;
    // At most six digits are taken, so the value stays within 0xFFFFFF and the shift cannot
    // overflow. "\41" gives 0x41, the letter A.
    while (n < 6 && pos < end && tool::is_xdigit(*pos)) {
      v = (v << 4) | uint32_t(hex_digit_value(*pos));
      ++pos;
      ++n;
    }
    // Every successful path ends on the last character of the escape, not after it, because the
    // callers follow with one step(). That step also counts the line when the escaped character is
    // a newline.
    --pos;  // on the last digit
    if (v == 0 || (v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) v = 0xFFFD;
    code = v;
    return true;
  }
  // Letters a to f never get here, being hexadecimal digits. Apart from n, r and t a character
  // stands for itself, so an escaped quotation mark gives the mark.
  switch (c) {
    case u'n': code = u'\n'; break;
    case u'r': code = u'\r'; break;
    case u't': code = u'\t'; break;
    default: code = c; break;
  }
  return true;
}

// An escape is taken without asking `accept`, so a name can hold characters its flavour would
// refuse, even as its first one: "\31" starts an identifier with the digit 1. On false neither the
// position nor the token text has changed, which lets the scanners use it as their loop condition.
template <class Accept> bool selector_source::take_name_char(Accept accept) {
  if (pos >= end) return false;
  const char16_t c = *pos;
  if (c == u'\\') {
    uint32_t code;
    if (!unescape(code)) return false;
    append_code(code);
    step();
    return true;
  }
  if (!accept(c)) return false;
  token.push(c);
  step();
  return true;
}

// Only the first character can make this fail, and then nothing is consumed. A "-" alone is
// already an identifier here, so callers that give "-" another meaning must test for it
// beforehand.
bool selector_source::scan_identifier(identifier_flavour f) {
  auto first = [f](char16_t c) {
    return tool::is_alpha(c) || c == u'_' || c == u'-' || (f == at_identifier && c == u'@');
  };
  if (!take_name_char(first)) return false;
  auto later = [f](char16_t c) {
    return tool::is_alnum(c) || c == u'_' || c == u'-' || (f == dotted_identifier && c == u'.') ||
           (f == at_identifier && c == u'@');
  };
  while (take_name_char(later)) {
  }
  return true;
}

bool selector_source::scan_expr_identifier() {
  auto first = [](char16_t c) { return tool::is_alpha(c) || c == u'_' || c == u'-'; };
  if (!take_name_char(first)) return false;
  auto later = [](char16_t c) { return tool::is_alnum(c) || c == u'_' || c == u'-' || c == u'!'; };
  while (take_name_char(later)) {
  }
  return true;
}

// The result says nothing about whether letters were found; get_token looks at the size of the
// token for that.
bool selector_source::scan_letters() {
  auto letter = [](char16_t c) { return tool::is_alpha(c); };
  while (take_name_char(letter)) {
  }
  return true;
}

bool selector_source::scan_name_chars() {
  auto name_char = [](char16_t c) { return tool::is_alnum(c) || c == u'_' || c == u'-'; };
  while (take_name_char(name_char)) {
  }
  return true;
}

bool selector_source::scan_string() {
  const char16_t quote = ch();
  if (quote != u'"' && quote != u'\'') return false;
  step();
  // Only the quotation mark that opened the string closes it, and a newline is kept as part of the
  // text. Without a closing mark the scan runs to the end of the source.
  while (pos < end) {
    const char16_t c = *pos;
    if (c == quote) {
      step();
      return true;
    }
    uint32_t code;
    // A backslash that decodes to nothing, such as one at the very end of the text, is kept as a
    // plain character.
    if (c == u'\\' && unescape(code))
      append_code(code);
    else
      token.push(c);
    step();
  }
  return false;
}

bool selector_source::scan_hex_color() {
  if (ch() != u'#') return false;
  token.push(u'#');
  step();
  int digits = 0;
  while (pos < end && tool::is_xdigit(*pos)) {
    token.push(*pos);
    step();
    ++digits;
  }
  // The hash is one word: letters or digits that go on past the hex
  // digits ("#00fg00"), or a ninth digit, make all of it no colour, and
  // what follows the word (the ";" of the declaration) is no part of it.
  const size_t before = token.size();
  scan_name_chars();
  // The "#" stays in the token text but is not counted, so "#fff" has three digits and passes
  // while "#ff" fails.
  return token.size() == before && digits >= 3 && digits <= 8;
}

bool selector_source::scan_digits() {
  bool any = false;
  while (pos < end && tool::is_digit(*pos)) {
    token.push(*pos);
    step();
    any = true;
  }
  return any;
}

// The first character is taken without a test, so the caller must have checked that it can start a
// number. The unit is appended to the digits: "10px" returns dimension with the token text "10px".
int selector_source::scan_number() {
  if (ch() == u'*') {
    token.push(u'*');
    step();
    return css_token::dimension;
  }
  const char16_t first = ch();
  token.push(first);
  step();
  int fraction = first == u'.' ? 1 : 0;
  while (pos < end) {
    const char16_t c = *pos;
    if (c == u'.') {
      // "1.2.3" yields 1.2 here, and the next token starts at ".3"; no unit is looked for in this
      // case.
      if (fraction) return css_token::real;  // a second point ends the number
      fraction = 1;
      token.push(c);
      step();
    } else if ((c == u'e' || c == u'E') && (peek(1) == u'+' || peek(1) == u'-') && tool::is_digit(peek(2))) {
      // An exponent needs both a sign and a digit. This keeps "1em" a number with the unit em, and
      // "1e3" ends the number before the "e".
      token.push(c);
      token.push(peek(1));
      step();
      step();
    } else if (tool::is_digit(c)) {
      token.push(c);
      step();
    } else {
      break;
    }
  }
  if (token.size() == 1 && token[0] == u'.') return 0;
  for (const unit_entry& u : number_units) {
    if (starts_with(pos, end, u.text)) {
      for (const char16_t* t = u.text; *t; ++t) {
        token.push(*t);
        step();
      }
      return u.kind;
    }
  }
  return fraction ? css_token::real : css_token::integer;
}

// Called with the opening parenthesis already consumed, hence the depth of 1. With `nested`,
// "a(b)c)" gives "a(b)c"; without it the first ")" ends the argument and the depth is not used.
// Quotation marks and backslashes have no special meaning here.
bool selector_source::scan_raw_argument(bool nested) {
  int depth = 1;
  while (pos < end) {
    const char16_t c = *pos;
    if (c == u')' && (!nested || --depth == 0)) {
      step();
      return true;
    }
    if (c == u'(' && nested) ++depth;
    token.push(c);
    step();
  }
  return false;
}

// --- the selector tokenizer -------------------------------------------------------------------------

int selector_source::get_token(bool skip_space, bool letters_only) {
  // The loop repeats only after a comment or one of the markers "<!--" and "-->", none of which is
  // a token. Every other path returns, and each one short of the end of the text consumes at least
  // one character, so a caller that reads on after an error gets to the end.
  for (;;) {
    if (skip_space) skip_spaces();
    begin_token();
    const char16_t c = ch();
    switch (c) {
      // A zero character inside the text is an error and is stepped over; only the real end gives
      // end_of_text.
      case 0: return pos < end ? (step(), css_token::error) : css_token::end_of_text;
      case u'\t':
      case u'\f':
      case u' ':
      case u'\n':
      // Reached only without `skip_space`. The whole run becomes one token, with its newlines
      // counted.
      case u'\r': skip_spaces(); return css_token::white_space;
      case u'"':
      case u'\'': return scan_string() ? css_token::string : css_token::error;
      case u'#':
        step();
        scan_name_chars();
        return css_token::hash_name;
      case u'.':
        step();
        scan_name_chars();
        return css_token::dot_name;
      case u':': {
        step();
        int kind = css_token::colon_name;
        if (ch() == u':') {
          step();
          kind = css_token::double_colon_name;
        }
        return scan_identifier() ? kind : css_token::error;
      }
      case u'@': step(); return scan_identifier() ? css_token::at_name : int(u'@');
      case u'(':
      case u')':
      case u'+':
      case u',':
      case u'>':
      case u'[':
      case u']':
      case u'{':
      case u'}': step(); return c;
      case u'~':
      case u'|':
      case u'^':
      case u'$':
      case u'*':
      case u'%':
        step();
        if (ch() == u'=') {
          step();
          switch (c) {
            case u'~': return css_token::includes_op;
            case u'|': return css_token::dash_op;
            case u'^': return css_token::prefix_op;
            case u'$': return css_token::suffix_op;
            case u'*': return css_token::substring_op;
            default: return css_token::percent_op;
          }
        }
        return c;
      case u'=':
        step();
        if (ch() == u'=') {
          step();
          return css_token::equal_op;
        }
        return c;
      // A leading "-" is always a token of its own here, so "-x" reads as "-" and then the name x.
      // After ":", "::" or "@" scan_identifier takes the "-" as part of the name.
      case u'-':
        if (peek(1) == u'-' && peek(2) == u'>') {
          pos += 3;
          // The request for letters only does not outlast a skipped marker or comment: a name
          // after it is read as a full identifier.
          letters_only = false;
          continue;
        }
        step();
        return c;
      case u'<':
        if (peek(1) == u'!' && peek(2) == u'-' && peek(3) == u'-') {
          pos += 4;
          letters_only = false;
          continue;
        }
        step();
        return c;
      case u'/': {
        const char16_t* before = pos;
        if (skip_comment()) {
          letters_only = false;
          continue;
        }
        if (pos == before) step();
        return c;
      }
      default:
        // A sign is not part of the integer. With `letters_only`, "2n-1" reads as 2, n, "-", 1;
        // without it "n-1" would be a single name.
        if (tool::is_digit(c)) {
          scan_digits();
          return css_token::integer;
        }
        if (letters_only) {
          scan_letters();
          if (token.size()) return css_token::name;
        } else if (scan_identifier()) {
          return css_token::name;
        }
        step();
        return css_token::error;
    }
  }
}

int selector_source::get_attribute_name() {
  begin_token();
  return scan_identifier(at_identifier) ? css_token::name : css_token::error;
}

// --- the value tokenizer -------------------------------------------------------------------------

int selector_source::scan_url_argument(int kind) {
  skip_spaces();
  if (ch() == u'"' || ch() == u'\'') {
    if (!scan_string()) return css_token::error;
    if (skip_spaces() != u')') return css_token::error;  // on the offending character
    step();
    return kind;
  }
  // Nested parentheses are kept, so url(a(1).png) gives "a(1).png" without quotation marks.
  return scan_raw_argument(true) ? kind : css_token::error;
}

int selector_source::value_identifier() {
  // A function needs at least three characters from its "(" on.
  if (ch() != u'(' || end - pos < 3) return css_token::name;
  // This is a view of the token's own text, so each branch below settles its kind before it clears
  // the token.
  const tool::slice<char16_t> n = token;
  auto is = [&n](const char16_t* s) { return n == tool::make_slice(s); };
  step();  // the "("
  if (is(u"url") || is(u"path")) {
    const int kind = is(u"url") ? css_token::url : css_token::path;
    token.clear();
    return scan_url_argument(kind);
  }
  if (is(u"icon") || is(u"calc") || is(u"selector") || is(u"library")) {
    const int kind = is(u"icon")       ? css_token::icon
                     : is(u"calc")     ? css_token::calc
                     : is(u"selector") ? css_token::selector
                                       : css_token::library;
    token.clear();
    // calc(1 * (2 + 3)) needs the nesting count to give "1 * (2 + 3)"; selector() and library()
    // end at their first ")".
    const bool nested = kind == css_token::icon || kind == css_token::calc;
    return scan_raw_argument(nested) ? kind : css_token::error;
  }
  // The token text is still the name. The arguments are left in the stream, for the caller to read
  // as further tokens.
  return css_token::function;
}

int selector_source::get_value_token() {
  for (;;) {
    skip_spaces();
    if (ch() != u'/') break;
    const char16_t* before = pos;
    if (!skip_comment()) {
      if (pos == before) break;
      break;  // an unterminated comment: the "/" is the token
    }
  }
  begin_token();
  const char16_t c = ch();
  if (c == 0) {
    if (pos < end) {
      step();
      return css_token::error;
    }
    return css_token::end_of_text;
  }
  switch (c) {
    case u'!': {
      step();
      // The word must follow the "!" directly; with white space between them the result is an
      // error.
      if (scan_identifier() && tool::slice<char16_t>(token) == tool::make_slice(u"important"))
        return css_token::important;
      step();
      return css_token::error;
    }
    case u'"':
    case u'\'': return scan_string() ? css_token::string : css_token::error;
    case u'#':
      // The "#" is taken whatever follows it.
      return scan_hex_color() ? css_token::color : css_token::error;
    case u')':
    case u',':
    case u'/':
    case u';':
    case u'{':
    case u'}': step(); return c;
    case u'@': step(); return scan_identifier() ? css_token::at_name : int(u'@');
    case u'~':
      token.push(c);
      step();
      return css_token::name;
    default: break;
  }
  // A "-" is ambiguous in values: "-5px" and "-.5" go to the number reader, while "-x" and "--x"
  // are names.
  const bool identifier_start = c == u'-' ? (peek(1) == u'-' || tool::is_alpha(peek(1))) : false;
  if (!identifier_start && (tool::is_digit(c) || c == u'.' || c == u'+' || c == u'*' || c == u'-')) {
    const int kind = scan_number();
    if (kind) return kind;
    step();
    return css_token::error;
  }
  // The dotted flavour keeps "a.b" together as one name.
  if (!scan_identifier(dotted_identifier)) {
    step();
    return css_token::error;
  }
  return value_identifier();
}

// --- the name tokenizer -------------------------------------------------------------------------

int selector_source::get_name_token() {
  for (;;) {
    skip_spaces();
    // The token begins anew on each pass, so that after a skipped comment unget() returns to the
    // token itself and not to the comment.
    begin_token();
    const char16_t c = ch();
    switch (c) {
      case 0:
        if (pos < end) {
          step();
          return css_token::error;
        }
        return css_token::end_of_text;
      case u'(':
      case u')':
      case u',':
      case u':':
      case u';':
      case u'{':
      case u'}': step(); return c;
      case u'/': {
        const char16_t* before = pos;
        if (skip_comment()) continue;
        if (pos == before) step();
        return c;
      }
      case u'@': step(); return scan_expr_identifier() ? css_token::at_name : int(u'@');
      default: break;
    }
    if (!scan_expr_identifier()) {
      step();
      return css_token::error;
    }
    const tool::slice<char16_t> n = token;
    // Both answers are taken before the token is cleared for the argument, because they compare a
    // view of its text.
    const bool is_var = n == tool::make_slice(u"var");
    const bool is_attr = n == tool::make_slice(u"attr");
    if ((is_var || is_attr) && ch() == u'(') {
      step();
      token.clear();
      // The name must fill the parentheses exactly: a space on either side of it, or a second
      // argument, is an error.
      if (!scan_expr_identifier() || ch() != u')') return css_token::error;
      step();
      return is_var ? css_token::variable : css_token::attr;
    }
    // "--x" gives the variable x. Two dashes alone also pass and give a variable with an empty
    // name.
    if (n.length >= 2 && n[0] == u'-' && n[1] == u'-') {
      token.remove(0, 2);
      return css_token::variable;
    }
    return css_token::name;
  }
}

}  // namespace html
