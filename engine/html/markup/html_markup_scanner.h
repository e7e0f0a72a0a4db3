// html::markup_scanner: cuts the characters of HTML, SVG or markup-like
// text into markup tokens: start tags (name, then one attribute per call,
// then the end of the head), end tags, text (or words and spaces), comments,
// CDATA sections, DOCTYPE, processing instructions and <!ENTITY>
// declarations. Character references are decoded as the text is read; the
// raw content of elements such as SCRIPT is read up to its end tag on
// request (scan_raw_text).
//
// The syntax is the contract with the markup emitter: what the emitter
// writes reads back unchanged. Besides ordinary attributes a start tag
// takes shorthands: `#id`, `.class`, `|type` (or `!type`) and `(name)`;
// `<(total)>` opens an OUTPUT element named total.
//
// The scanner never stops on malformed input: it answers token_error and
// goes on. Names keep 255 characters (8 bits each), shorthand values 255,
// references 511; quoted values, text, comments and raw text have no limit.
// An <!ENTITY> value longer than max_entity_value is refused (token_error,
// `entity_refused` set) so that declarations built from earlier ones cannot
// grow without bound.
//
// U+0086 and U+0087 in the input mark the start and the end of a fragment:
// they never come out as characters; the scanner records that it met them
// and, inside a text token, where.
//
// The token codes are shared with the script markup tokenizer, which also
// uses the two position callbacks.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/html/markup/html_istream.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_instream.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_tvalue.h"

namespace html {

enum markup_token : int {
  token_error = -1,
  token_eof = 0,
  token_tag_start = 1,
  token_tag_end = 2,
  token_head_end = 3,
  token_empty_end = 4,
  token_attribute = 5,
  token_text = 6,
  token_comment = 7,
  token_data = 8,
  token_pi = 9,
  token_word = 10,
  token_space = 11,
  token_doctype = 12,
  token_entity_decl = 13,
};

// Resolves a named reference the built-in table lacks: appends the
// replacement to the sink and answers true, or answers false.
using entity_resolver_fn = std::function<bool(tool::slice<char> name, tool::array<char16_t>& sink)>;
// Receives an <!ENTITY name "value"> declaration.
using entity_definer_fn = std::function<void(tool::slice<char> name, tool::slice<char16_t> value)>;
// A position callback: the offset of the token's start or end relative to
// the current read position (0, or -1 for one character back).
using token_position_fn = std::function<void(int32_t offset)>;

class markup_scanner {
 public:
  static constexpr int max_name_length = 255;
  static constexpr int max_shorthand_length = 256;
  static constexpr int max_reference_length = 511;
  static constexpr int max_entity_value = 8192;

  markup_scanner(tool::instream<char16_t>* input, entity_resolver_fn resolver = nullptr,
                 entity_definer_fn definer = nullptr);
  // Starts over on another input as a new scanner would (the constructor
  // starts this way), keeping only the room its text buffer grew to.
  void restart(tool::instream<char16_t>* input, entity_resolver_fn resolver, entity_definer_fn definer);

  // The next token; `word_mode` splits text into words and spaces.
  int get_token(bool word_mode = false);
  // Reads raw text up to the terminator ("</script>", compared without
  // regard to case), unwrapping CDATA sections, into value(): true when the
  // terminator was found, false at the end of the input.
  bool scan_raw_text(tool::slice<char16_t> terminator);

  tool::slice<char> tag_name() const { return tool::slice<char>(tag_name_buf, uint32_t(tag_name_len)); }
  tool::slice<char> attr_name() const { return tool::slice<char>(attr_name_buf, uint32_t(attr_name_len)); }
  // The text of the token; the buffer holds a zero unit after it.
  tool::slice<char16_t> value();

  bool take_fragment_start_seen() { return take(fragment_start_seen); }
  bool take_fragment_end_seen() { return take(fragment_end_seen); }
  tool::int_v take_fragment_start_offset() { return take(fragment_start_offset); }
  tool::int_v take_fragment_end_offset() { return take(fragment_end_offset); }

  token_position_fn on_token_start;
  token_position_fn on_token_end;
  // Set when the last token_error refused an <!ENTITY> declaration whose
  // value was too long; the name is in tag_name().
  bool entity_refused = false;

  tool::instream<char16_t>* input;

 private:
  enum scan_state { state_body, state_head, state_output_name };

  int scan_body();
  int scan_head();
  int scan_output_name();
  int scan_tag();
  int scan_entity_decl();
  int scan_shorthand(const char* name);
  int scan_parenthesized(const char* name);
  // Collects characters until they end with `tail` (which ends in '>' and
  // is not kept): the token, or token_eof when the input ends first.
  int scan_until(const char* tail, int token);

  char16_t get_char() {
    if (pushed) {
      const char16_t c = pushed;
      pushed = 0;
      return c;
    }
    const char16_t c = markup_input ? markup_input->next_char() : input->get_char();
    return (c >= fragment_start_mark && c <= fragment_end_mark) || c == u'\r' ? get_char_special(c) : c;
  }
  // A fragment mark (swallowed, and the character after it read) or a lone
  // CR (reported).
  char16_t get_char_special(char16_t c);
  void push_back(char16_t c) { pushed = c; }
  // Appends the plain units of text that get_char would read next, one
  // after the other, up to the first '<' or '&' (istream::take_ascii_run):
  // they are taken as runs. Nothing while a unit is pushed back or the
  // input is no markup stream.
  void take_plain_text();
  void note_markers() {
    if (fragment_start_seen || fragment_end_seen) note_marker_offsets();
  }
  void note_marker_offsets();
  char16_t skip_spaces();
  // After '&': decodes a reference into `value`; false at the end of input
  // (the reference is dropped).
  bool scan_reference();
  bool value_ends_with(const char* tail) const;
  void set_name(char* buf, int& len, const char* text);

  static bool take(bool& flag) {
    const bool v = flag;
    flag = false;
    return v;
  }
  static tool::int_v take(tool::int_v& offset) {
    const tool::int_v v = offset;
    offset = tool::int_v();
    return v;
  }

  static constexpr char16_t fragment_start_mark = 0x86;
  static constexpr char16_t fragment_end_mark = 0x87;

  // The input when it is the markup stream, read without a virtual call.
  html::istream* markup_input;
  scan_state state;
  tool::array<char16_t> value_buf;
  char tag_name_buf[256];
  int32_t tag_name_len;
  char attr_name_buf[256];
  int32_t attr_name_len;
  entity_resolver_fn entity_resolver;
  entity_definer_fn entity_definer;
  char16_t pushed;
  bool word_mode;
  bool fragment_start_seen;
  bool fragment_end_seen;
  tool::int_v fragment_start_offset;
  tool::int_v fragment_end_offset;
};

// The scanner's white space: tab, LF, FF, CR and space.
inline bool is_markup_space(char16_t c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f'; }

// Whether the scanner could read the text as one attribute name: printable
// ASCII, at most max_name_length characters, none that ends a name or
// starts a shorthand ("/", ">", "=", "<", space, "!", "#", "(", ".") and no
// leading "|". Text from outside that becomes an attribute name is held to
// it, so that writing the element out cannot make other markup.
bool is_markup_attribute_name(tool::slice<char> name);

}  // namespace html
