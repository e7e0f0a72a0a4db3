// html::istream: the character source of the markup parser.
//
// It reads a byte buffer whose encoding is found out while reading: a
// byte-order mark at the start (EF BB BF: UTF-8; FF FE: UTF-16LE), a zero
// byte followed by another (UTF-16BE), else the system's code page, which is
// UTF-8 here, until a charset declaration (`set_charset`, from a META
// element) names another. Characters come out as UTF-16 units: a code point
// above U+FFFF as its two surrogates, CR LF as one LF, a lone CR as CR.
// Every LF counts a line.
//
// An included document's bytes can be spliced into the text at the current
// place (`push_include`): the stream reads them under the included URL, with
// its own line numbers, and then resumes the including text where it
// stopped. An include of a document that is already being read (the
// document itself or any input an include interrupted) reads an error
// paragraph instead, and so does an include nested deeper than
// `max_include_depth` or one past the first `max_includes` of the stream
// (documents that each include the next several times would otherwise
// multiply without end).
//
// With `record` set every unit handed out is also appended to `recorded`.
#pragma once

#include <cstdint>

#include "engine/html/markup/html_char_decoders.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_instream.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace html {

class istream : public tool::instream<char16_t> {
 public:
  // Includes nested deeper than this read an error paragraph instead.
  static constexpr int max_include_depth = 32;
  // Includes past this many in one stream read an error paragraph instead.
  static constexpr int max_includes = 1024;

  istream(tool::slice<unsigned char> bytes, const tool::ustring& url, bool record = false);
  ~istream() override;

  // The next UTF-16 unit; 0 at the end of all input.
  char16_t get_char() override { return next_char(); }
  // The same without the virtual call: ASCII of UTF-8 text (other than CR
  // and LF) is taken here, everything else by the full path.
  char16_t next_char() {
    if (current.length && !pending_count && !record && decoder == char_decoder_utf8) {
      const unsigned char b = current.start[0];
      if (b > '\r' && b < 0x80) {
        ++current.start;
        --current.length;
        return char16_t(b);
      }
    }
    return next_char_slow();
  }
  // Takes the units that next_char would hand out one after the other from
  // here on its short path, up to the first '<' or '&' (or anything the
  // short path does not take) and at most `most` of them, into `out`;
  // answers how many. None wherever next_char would take its full path.
  uint32_t take_ascii_run(char16_t* out, uint32_t most) {
    if (!current.length || pending_count || record || decoder != char_decoder_utf8) return 0;
    const unsigned char* p = current.start;
    const uint32_t limit = current.length < most ? current.length : most;
    uint32_t n = 0;
    for (; n < limit; ++n) {
      const unsigned char b = p[n];
      if (b <= '\r' || b >= 0x80 || b == '<' || b == '&') break;
      out[n] = char16_t(b);
    }
    current.start = p + n;
    current.length -= n;
    return n;
  }

  // Takes the encoding a charset declaration names, unless a byte-order
  // mark or an earlier declaration has fixed it. An empty or unknown name
  // changes nothing. Units already handed out are not read again.
  void set_charset(tool::slice<char> name);
  // Reads UTF-8 from here on, whatever was chosen before.
  void set_utf8();
  // Reads UTF-16 big-endian from here on, whatever was chosen before.
  void set_utf16be();
  // Whether markup without a byte-order mark is UTF-16 big-endian: its
  // first byte is 0 and its second is not (one rule for the stream's own
  // guess and for the callers that force an encoding).
  static bool leads_big_endian_utf16(tool::slice<unsigned char> bytes);
  // Whether the constructor found (and skipped) a byte-order mark.
  bool had_mark = false;
  // Splices an included document in at the current place (see above).
  // `document_url` is the URL of the document being built.
  void push_include(const tool::string& document_url, const tool::string& include_url,
                    tool::array<unsigned char> bytes);
  // Back to the start: every include dropped, line 1, the mark detected
  // again.
  void rewind();
  // The number of includes being read now.
  int include_depth() const;
  // How many of the document's own bytes are read (a byte-order mark
  // among them): while an include is read, the place where it began.
  // Decoded units not yet handed out count as read.
  uint32_t document_offset() const;

  int32_t code_page;
  tool::slice<unsigned char> start;
  tool::slice<unsigned char> current;
  char_decoder decoder;
  tool::ustring recorded;
  bool record;

 private:
  // One interrupted input: what the stream was reading when an include
  // started, and the included bytes it reads now.
  struct saved_input {
    int32_t code_page;
    tool::slice<unsigned char> current;
    tool::ustring url;
    char_decoder decoder;
    int32_t line;
    tool::array<unsigned char> bytes;
    saved_input* next;
  };

  // Chooses the encoding from a byte-order mark at the front of `current`,
  // skipping the mark; answers whether there was one.
  bool detect_mark(bool fall_back_to_default);
  // The next code point of all input, includes ended on the way; 0 at the
  // end.
  uint32_t next_code_point();
  char16_t next_unit();
  char16_t next_char_slow();
  void drop_includes();

  // Units decoded but not yet handed out (the low surrogate of a pair, the
  // character read after a lone CR), last one first.
  char16_t pending[2];
  int pending_count;
  saved_input* include_stack;
  // Includes spliced in since the stream was made or rewound.
  int includes_read;
};

}  // namespace html
