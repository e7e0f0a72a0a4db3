/*
 * Splits markup into tokens with a small state machine that get_token drives. In the body state it
 * reads text, comments, declarations and tag names; a start tag switches to the head state, where
 * each call gives one attribute until ">" or "/>" switches back. The token's content is left in
 * shared buffers (the value, the tag name, the attribute name) that later tokens overwrite, so a
 * caller must use or copy it first. A character that ends one token but belongs to the next is
 * pushed back. Raw text is read by scan_raw_text, which the caller invokes directly once the head
 * has ended.
 */
#include "engine/html/markup/html_markup_scanner.h"

#include <cstring>
#include <iterator>

#include "engine/tool/tl_basic.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_ustring.h"

namespace html {

namespace {

// Includes "#" for numeric references such as "&#39;". The names of declared entities, tested
// below, may not contain it.
bool is_reference_char(char16_t c) {
  return tool::is_alnum(c) || c == '-' || c == '.' || c == ':' || c == '_' || c == '#';
}

bool is_entity_name_char(char16_t c) { return tool::is_alnum(c) || c == '-' || c == '.' || c == ':' || c == '_'; }

// The characters that end a `#id`, `.class` or `|type` shorthand value and
// stay for the next attribute.
bool ends_shorthand(char16_t c) {
  return c == '!' || c == '#' || c == '(' || c == '.' || c == '/' || c == '>' || c == '|';
}

// `a` needs no terminating zero, as `n` gives its length; `b` must have exactly that length to
// match.
bool equal_ignore_case(const char* a, int n, const char* b) {
  if (int(std::strlen(b)) != n) return false;
  for (int i = 0; i < n; ++i)
    if (tool::to_lower_char(a[i]) != tool::to_lower_char(b[i])) return false;
  return true;
}

void push_ascii(tool::array<char16_t>& out, const char* text) {
  while (*text) out.push(char16_t(uint8_t(*text++)));
}

}  // namespace

markup_scanner::markup_scanner(tool::instream<char16_t>* in, entity_resolver_fn resolver, entity_definer_fn definer) {
  restart(in, std::move(resolver), std::move(definer));
}

void markup_scanner::restart(tool::instream<char16_t>* in, entity_resolver_fn resolver, entity_definer_fn definer) {
  input = in;
  // Null when the input is another kind of stream. Then characters come through the virtual
  // get_char and take_plain_text does nothing.
  markup_input = dynamic_cast<html::istream*>(in);
  state = state_body;
  value_buf.clear();
  tag_name_len = 0;
  attr_name_len = 0;
  std::memset(tag_name_buf, 0, sizeof tag_name_buf);
  std::memset(attr_name_buf, 0, sizeof attr_name_buf);
  entity_resolver = std::move(resolver);
  entity_definer = std::move(definer);
  on_token_start = nullptr;
  on_token_end = nullptr;
  entity_refused = false;
  pushed = 0;
  word_mode = false;
  fragment_start_seen = false;
  fragment_end_seen = false;
  fragment_start_offset = tool::int_v();
  fragment_end_offset = tool::int_v();
}

tool::slice<char16_t> markup_scanner::value() {
  const int n = value_buf.size();
  // Puts a zero unit just past the text without counting it in the length, so the slice can also
  // be read as a zero-terminated string.
  value_buf.push(0);
  value_buf.size(n);
  return tool::slice<char16_t>(value_buf.head(), uint32_t(n));
}

int markup_scanner::get_token(bool words) {
  word_mode = words;
  entity_refused = false;
  int t;
  switch (state) {
    case state_head: t = scan_head(); break;
    case state_output_name: t = scan_output_name(); break;
    default: t = scan_body(); break;
  }
  // The argument corrects the token's end position: -1 when a character that was already read has
  // been pushed back and so belongs to the next token.
  if (on_token_end) on_token_end(pushed ? -1 : 0);
  return t;
}

// Filters the fragment markers out of the text: each sets its flag and the character after it is
// fetched instead. The loop copes with several markers in a row.
char16_t markup_scanner::get_char_special(char16_t c) {
  for (;;) {
    if (c == fragment_start_mark)
      fragment_start_seen = true;
    else if (c == fragment_end_mark)
      fragment_end_seen = true;
    else {
      if (c == '\r') tool::debug_printf("get_char(0x%x)\n", unsigned(c));
      return c;
    }
    c = markup_input ? markup_input->next_char() : input->get_char();
  }
}

void markup_scanner::take_plain_text() {
  // A pushed-back character has to come out first; taking a run here would put later text in front
  // of it.
  if (pushed || !markup_input) return;
  char16_t wide[256];
  for (;;) {
    const uint32_t n = markup_input->take_ascii_run(wide, uint32_t(std::size(wide)));
    if (!n) return;
    value_buf.push(wide, n);
    // A short run means something stopped it or the input ran out, so asking again is pointless.
    // For example, 600 plain characters arrive as runs of 256, 256 and 88.
    if (n < std::size(wide)) return;
  }
}

// The character returned is already consumed: the caller must use it or push it back. It is 0 at
// the end of the input.
char16_t markup_scanner::skip_spaces() {
  char16_t c;
  do c = get_char();
  while (c && is_markup_space(c));
  return c;
}

// Turns a marker flag into an offset, the number of units stored so far. It has to run before the
// character that followed the marker is stored: for "ab", a marker and "c", the flag is found when
// "c" is read and the offset is 2.
void markup_scanner::note_marker_offsets() {
  if (fragment_start_seen) {
    fragment_start_seen = false;
    fragment_start_offset = value_buf.size();
  }
  if (fragment_end_seen) {
    fragment_end_seen = false;
    fragment_end_offset = value_buf.size();
  }
}

bool markup_scanner::value_ends_with(const char* tail) const {
  const int n = int(std::strlen(tail));
  const int len = value_buf.size();
  if (len < n) return false;
  const char16_t* v = value_buf.head() + (len - n);
  for (int i = 0; i < n; ++i)
    if (v[i] != char16_t(uint8_t(tail[i]))) return false;
  return true;
}

int markup_scanner::scan_until(const char* tail, int token) {
  for (;;) {
    const char16_t c = get_char();
    if (!c) return token_eof;
    value_buf.push(c);
    // The tail is compared only at a ">", so a `tail` passed in must end with one. A comment body
    // "a-->" has 4 units when it matches and is cut by 3 to "a".
    if (c == '>' && value_ends_with(tail)) {
      value_buf.size(value_buf.size() - int(std::strlen(tail)));
      return token;
    }
  }
}

// Writes no terminating zero; the length alone bounds the name. The text must fit the buffer, as
// the short fixed names passed here do.
void markup_scanner::set_name(char* buf, int& len, const char* text) {
  len = int(std::strlen(text));
  std::memcpy(buf, text, size_t(len));
}

// --- character references ---------------------------------------------------------------------
bool markup_scanner::scan_reference() {
  char name[max_reference_length + 1];
  int n = 0;
  for (;;) {
    const char16_t c = get_char();
    if (!c) return false;
    if (c == ';') break;
    if (!is_reference_char(c)) {
      // Not a reference after all: it comes back as written, with the
      // character that ended it.
      value_buf.push(u'&');
      for (int i = 0; i < n; ++i) value_buf.push(char16_t(uint8_t(name[i])));
      value_buf.push(c);
      return true;
    }
    name[n++] = char(c);
    // Keeps the name within its buffer.
    if (n == max_reference_length) break;
  }
  const uint32_t code = tool::entity_value(name, uint32_t(n));
  if (code) {
    // A code above 0x10FFFE adds nothing, yet the reference counts as read. One above 0xFFFF
    // becomes two units.
    if (code <= 0x10FFFE) {
      char16_t units[2];
      value_buf.push(units, tool::utf16_encode(code, units));
    }
    return true;
  }
  // What the resolver writes goes to the value and not back to the input, so a "<" or "&" in it is
  // plain text and is not scanned again.
  if (entity_resolver && entity_resolver(tool::slice<char>(name, uint32_t(n)), value_buf)) return true;
  value_buf.push(u'&');
  for (int i = 0; i < n; ++i) value_buf.push(char16_t(uint8_t(name[i])));
  value_buf.push(u';');
  return true;
}

// --- body: text -------------------------------------------------------------------------------
int markup_scanner::scan_body() {
  value_buf.clear();
  char16_t c = get_char();
  if (!c) return token_eof;
  if (c == '<') return scan_tag();
  // Outside word mode a text token runs up to the next "<" or the end of the input, with
  // references decoded on the way.
  if (!word_mode) {
    for (;;) {
      note_markers();
      if (c == '&') {
        if (!scan_reference()) return token_text;
      } else {
        value_buf.push(c);
      }
      take_plain_text();
      c = get_char();
      if (!c) return token_text;
      if (c == '<') {
        // A marker right before the tag was seen while "<" was read. Noting it now gives it the
        // offset of the text's end.
        note_markers();
        push_back(c);
        return token_text;
      }
    }
  }
  // The first character decides the kind of the run, and the first character of the other kind
  // ends it: "a b" gives a word, a space and a word. A decoded reference is not tested, so "&#32;"
  // inside a word stays in the word.
  const bool spaces = is_markup_space(c);
  for (;;) {
    if (c == '&') {
      if (!scan_reference()) break;
    } else {
      value_buf.push(c);
    }
    c = get_char();
    if (!c) break;
    if (c == '<' || is_markup_space(c) != spaces) {
      push_back(c);
      break;
    }
  }
  return spaces ? token_space : token_word;
}

// --- tags -------------------------------------------------------------------------------------
int markup_scanner::scan_tag() {
  tag_name_len = 0;
  // The "<" has already been read, so the token starts one character back.
  if (on_token_start) on_token_start(-1);
  char16_t c = get_char();
  if (c == '?') return scan_until("?>", token_pi);
  // A shorthand for an output element: "<(total)>" gives the tag "output", then the attribute
  // name="total". The "(" is consumed here, which is why a state of its own reads the rest.
  if (c == '(') {
    set_name(tag_name_buf, tag_name_len, "output");
    state = state_output_name;
    return token_tag_start;
  }
  const bool end_tag = c == '/';
  if (end_tag) c = get_char();
  // A "<" that opens no tag is a text token of its own: "a < b" comes out as "a ", "<" and " b".
  if (!end_tag && !tool::is_alpha(c) && c != '!') {
    value_buf.push(u'<');
    push_back(c);
    return token_text;
  }
  for (;;) {
    if (!c || is_markup_space(c) || c == '/' || c == '>') break;
    // "[" is accepted only in names starting with "!", which lets "![CDATA[" build up in the name
    // buffer.
    const bool ok = tool::is_alnum(c) || (tag_name_len == 0        ? (c == '!' || c == '-' || c == '_')
                                          : tag_name_buf[0] == '!' ? (c == '-' || c == ':' || c == '[' || c == '_')
                                                                   : (c == '-' || c == ':' || c == '_'));
    if (!ok) break;
    // Characters past the limit are read but not stored.
    if (tag_name_len < max_name_length) tag_name_buf[tag_name_len++] = char(c);
    if (!end_tag) {
      // These openings are tested as soon as the name reaches their length, because no space has
      // to follow them: in "<!--x" the content starts right after the second dash.
      if (tag_name_len == 3 && std::memcmp(tag_name_buf, "!--", 3) == 0) return scan_until("-->", token_comment);
      if (tag_name_len == 8 && std::memcmp(tag_name_buf, "![CDATA[", 8) == 0) return scan_until("]]>", token_data);
      if (tag_name_len == 8 && equal_ignore_case(tag_name_buf, 8, "!doctype")) {
        for (;;) {
          c = get_char();
          if (!c) return token_eof;
          if (c == '>') return token_doctype;
          value_buf.push(c);
        }
      }
      // Without a definer the declaration is read on as an ordinary tag name.
      if (tag_name_len == 7 && entity_definer && equal_ignore_case(tag_name_buf, 7, "!entity"))
        return scan_entity_decl();
    }
    c = get_char();
  }
  if (!c) return token_error;
  if (end_tag) {
    // Generated markup often breaks a line inside its end tags ("</p\n>")
    // and old pages put attributes there: whatever follows the name up to
    // the ">" means nothing, and the tag still ends its element.
    while (c && c != '>') c = get_char();
    return c == '>' ? token_tag_end : token_error;
  }
  // The head scan has to see this character itself: ">" or "/" closes the head, and in "<a#top>"
  // the "#" starts the id shorthand.
  push_back(c);
  state = state_head;
  return token_tag_start;
}

// Reads a declaration after its keyword. It defines an entity only for a name, a quoted value and
// then ">" with at most white space between quote and ">". A value that is too long gives
// token_error; anything else comes back as text.
int markup_scanner::scan_entity_decl() {
  char16_t c = skip_spaces();
  attr_name_len = 0;
  while (c && is_entity_name_char(c)) {
    if (attr_name_len < max_name_length) attr_name_buf[attr_name_len++] = char(c);
    c = get_char();
  }
  value_buf.clear();
  if (!attr_name_len) {
    push_ascii(value_buf, "<!ENTITY ");
    if (c) value_buf.push(c);
    return token_text;
  }
  // The character that ended the name is dropped.
  c = skip_spaces();
  bool quoted = false, closed = false, refused = false;
  char16_t kept_quote = 0;
  char16_t last = c;
  if (c == '"' || c == '\'') {
    quoted = true;
    const char16_t quote = c;
    for (;;) {
      const char16_t d = get_char();
      last = d;
      if (!d) break;
      if (d == quote) {
        closed = true;
        break;
      }
      // A ">" before the closing quote gives the declaration up, so that a forgotten quote does
      // not swallow the text after it: <!ENTITY x "a> comes back as that same text.
      if (d == '>' && !refused) {
        // The value read so far comes back with its opening quote.
        kept_quote = quote;
        break;
      }
      if (d == '&') {
        // References are decoded now, at the declaration, so the length limit below applies to the
        // expanded value.
        if (!scan_reference()) {
          last = 0;
          break;
        }
      } else {
        value_buf.push(d);
      }
      if (value_buf.size() > max_entity_value) {
        // Refused: the rest of the value is passed over unstored.
        refused = true;
        value_buf.clear();
      }
    }
    if (closed) {
      last = skip_spaces();
      if (last == '>' && !refused) {
        // Both arguments are slices of the scanner's own buffers, which the next tokens overwrite.
        entity_definer(attr_name(), value());
        return token_entity_decl;
      }
    }
  }
  if (refused) {
    if (last && last != '>') push_back(last);
    value_buf.clear();
    // The reader reports a refused entity through tag_name(), so the name moves there.
    std::memcpy(tag_name_buf, attr_name_buf, size_t(attr_name_len));
    tag_name_len = attr_name_len;
    entity_refused = true;
    return token_error;
  }
  // Assembled in a separate array because value_buf is itself one of the parts.
  tool::array<char16_t> text;
  push_ascii(text, "<!ENTITY ");
  for (int i = 0; i < attr_name_len; ++i) text.push(char16_t(uint8_t(attr_name_buf[i])));
  if (quoted) {
    text.push(u' ');
    if (kept_quote) text.push(kept_quote);
    text.push(tool::slice<char16_t>(value_buf));
  }
  if (last) text.push(last);
  value_buf = text;
  return token_text;
}

// --- head: attributes -------------------------------------------------------------------------
int markup_scanner::scan_head() {
  char16_t c = skip_spaces();
  attr_name_len = 0;
  value_buf.clear();
  if (on_token_start) on_token_start(-1);
  if (c == '>') {
    state = state_body;
    return token_head_end;
  }
  if (c == '/') {
    c = get_char();
    if (c == '>') {
      state = state_body;
      return token_empty_end;
    }
    // A stray "/" is skipped as an error, and the character after it can still start an attribute.
    push_back(c);
    return token_error;
  }
  // Shorthands are recognized at the start of an attribute: "<div#main.wide>" gives id="main" and
  // class="wide".
  switch (c) {
    case '#': return scan_shorthand("id");
    case '.': return scan_shorthand("class");
    case '!':
    case '|': return scan_shorthand("type");
    case '(': return scan_parenthesized("name");
    default: break;
  }
  for (;;) {
    if (!c) return token_eof;
    if (c == '/' || c == '>') {
      push_back(c);
      return token_attribute;
    }
    if (c == '=') break;
    if (attr_name_len && (c == '!' || c == '#' || c == '(' || c == '.')) {
      push_back(c);
      return token_attribute;
    }
    if (is_markup_space(c)) {
      // White space may stand before the "=". Without one the attribute has an empty value, and
      // the character found belongs to the next attribute: in "checked value=1" the "v" goes back.
      c = skip_spaces();
      if (c == '=') break;
      push_back(c);
      return token_attribute;
    }
    if (c == '<') return token_error;
    if (attr_name_len < max_name_length) attr_name_buf[attr_name_len++] = char(c);
    c = get_char();
  }
  // The value.
  c = skip_spaces();
  if (c == '"' || c == '\'') {
    // Only the same quote closes the value, so it may hold ">", white space and the other kind of
    // quote.
    const char16_t quote = c;
    for (;;) {
      c = get_char();
      if (!c) return token_error;
      if (c == quote) return token_attribute;
      if (c == '&') {
        if (!scan_reference()) return token_error;
      } else {
        value_buf.push(c);
      }
    }
  }
  if (c == '>') {
    push_back(c);
    return token_attribute;
  }
  if (!c) return token_error;
  // An unquoted value; its first character is taken as it is. Only white
  // space and ">" end it, as authors expect: "href=/a/b.htm" and
  // "value=docs/readme" keep their slashes (so "<a href=x/>" is no empty
  // tag: its value is "x/").
  value_buf.push(c);
  for (;;) {
    c = get_char();
    if (!c) return token_error;
    if (is_markup_space(c)) return token_attribute;
    if (c == '>') {
      // Pushed back so that the next call ends the head; white space, by contrast, is simply
      // consumed.
      push_back(c);
      return token_attribute;
    }
    if (c == '&') {
      if (!scan_reference()) return token_error;
    } else {
      value_buf.push(c);
    }
  }
}

int markup_scanner::scan_shorthand(const char* name) {
  set_name(attr_name_buf, attr_name_len, name);
  for (;;) {
    const char16_t c = get_char();
    if (!c) return token_error;
    if (is_markup_space(c)) return token_attribute;
    // Unlike an unquoted value, a shorthand stops at "/", so "<br.x/>" is an empty tag with the
    // class "x".
    if (ends_shorthand(c)) {
      push_back(c);
      return token_attribute;
    }
    if (c == '&') {
      if (!scan_reference()) return token_error;
    } else {
      value_buf.push(c);
    }
    // Past the limit the attribute is given up, and the characters that follow are read as the
    // next one.
    if (value_buf.size() >= max_shorthand_length) return token_error;
  }
}

int markup_scanner::scan_parenthesized(const char* name) {
  set_name(attr_name_buf, attr_name_len, name);
  // Needed when scan_output_name calls this, since scan_head has not cleared the buffer then.
  value_buf.clear();
  int depth = 0;
  for (;;) {
    const char16_t c = get_char();
    if (!c) return token_eof;
    if (c == ')') {
      // Inner pairs belong to the value: "(a(b)c)" gives "a(b)c". References are not decoded here.
      if (depth == 0) return token_attribute;
      --depth;
    } else if (c == '(') {
      ++depth;
    }
    value_buf.push(c);
    if (value_buf.size() >= max_shorthand_length) return token_error;
  }
}

int markup_scanner::scan_output_name() {
  // Set before reading, so the head goes on normally whether the name is read or fails.
  state = state_head;
  return scan_parenthesized("name");
}

// --- raw text ---------------------------------------------------------------------------------
bool markup_scanner::scan_raw_text(tool::slice<char16_t> terminator) {
  value_buf.clear();
  bool in_cdata = false;
  const uint32_t tn = terminator.length;
  for (;;) {
    const char16_t c = get_char();
    if (!c) return false;
    value_buf.push(c);
    // Inside a CDATA section the terminator is not looked for, and both section marks are cut out:
    // "a<![CDATA[</style>]]>b</style>" gives "a</style>b".
    if (in_cdata) {
      if (c == '>' && value_ends_with("]]>")) {
        value_buf.size(value_buf.size() - 3);
        in_cdata = false;
      }
      continue;
    }
    if (c == '[' && value_ends_with("<![CDATA[")) {
      value_buf.size(value_buf.size() - 9);
      in_cdata = true;
      continue;
    }
    // Comparing the last character first spares the full comparison at most positions, and the
    // size test keeps `v` from pointing before the buffer.
    if (tn && c == terminator.last() && uint32_t(value_buf.size()) >= tn) {
      const char16_t* v = value_buf.head() + (value_buf.size() - int(tn));
      bool match = true;
      for (uint32_t i = 0; i < tn && match; ++i)
        match = tool::to_lower_char(v[i]) == tool::to_lower_char(terminator.start[i]);
      if (match) {
        value_buf.size(value_buf.size() - int(tn));
        state = state_body;
        return true;
      }
    }
  }
}

// Tells whether scan_head would read the name back as one attribute name. It refuses names that
// would be cut at the length limit and characters that end a name or start a shorthand. "|"
// matters only in first place, so "a|b" passes.
bool is_markup_attribute_name(tool::slice<char> name) {
  if (!name.length || name.length > uint32_t(markup_scanner::max_name_length) || name[0] == '|') return false;
  for (const char c : name) {
    // Bytes outside ASCII fail here whether char is signed (negative, so below the space) or
    // unsigned (above "~").
    if (c <= ' ' || c > '~') return false;
    switch (c) {
      case '/':
      case '>':
      case '=':
      case '<':
      case '!':
      case '#':
      case '(':
      case '.': return false;
      default: break;
    }
  }
  return true;
}

}  // namespace html
