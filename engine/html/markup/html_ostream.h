// html::ostream: the character sink that the markup emitter and the range
// writers write into, with its two concrete forms: html::ostream_8 (UTF-8
// bytes, no byte-order mark) and html::ostream_w (UTF-16 units).
//
// Markup characters (tag and attribute names, punctuation, entity names)
// go in as ASCII through write_ascii; text goes in through put_text, which
// escapes it while `escape` is set: the quotation mark, the ampersand, the
// less-than and greater-than signs and the no-break space become "&quot;",
// "&amp;", "&lt;", "&gt;" and "&nbsp;", and nothing else is touched.
#pragma once

#include <cstdint>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace html {

class ostream {
 public:
  ostream() : escape(true) {}
  virtual ~ostream() = default;
  ostream(const ostream&) = delete;
  ostream& operator=(const ostream&) = delete;

  // Appends the characters unchanged.
  virtual void write(tool::slice<char16_t> text) = 0;
  // Appends markup characters unchanged.
  virtual void write_ascii(tool::slice<char> text) = 0;
  // Appends the characters with the five escapes.
  virtual void write_escaped(tool::slice<char16_t> text);
  // What has been written so far, in the stream's own units.
  virtual uint32_t position() const { return 0; }

  ostream& put_markup(tool::slice<char> text) {
    write_ascii(text);
    return *this;
  }
  ostream& put_markup(const char* text) { return put_markup(tool::make_slice(text)); }
  ostream& put_text(tool::slice<char16_t> text) {
    if (escape)
      write_escaped(text);
    else
      write(text);
    return *this;
  }
  ostream& put_char(char16_t c) { return put_text(tool::slice<char16_t>(&c, 1)); }

  tool::string narrow;  // kept for users of the stream; the emitter does not use it
  bool escape;

  // The markup of one tag: what opens its start tag ("<name"), its end tag
  // ("</name>") and its parse model (-1: not looked up yet).
  struct tag_markup {
    tool::string open;
    tool::string close;
    int model = -1;
  };
  // The emitter's name lookups for the stream's life (html_emit.cpp), by
  // symbol: the tags' markup and an attribute's markup up to its value
  // (' name="'; empty: not looked up). An interned name never changes, so
  // each one is asked of the shared tables, under their lock, once per
  // stream.
  tool::array<tag_markup> tags;
  tool::array<tool::string> attribute_marks;
};

// Writes straight into the end of its byte block, a bounded piece of text
// at a time, so that a long markup is encoded and escaped in one pass over
// it without a call per character run.
class ostream_8 : public ostream {
 public:
  void write(tool::slice<char16_t> text) override;
  void write_ascii(tool::slice<char> text) override;
  void write_escaped(tool::slice<char16_t> text) override;
  uint32_t position() const override { return uint32_t(bytes.size()); }

  tool::array<unsigned char> bytes;
};

class ostream_w : public ostream {
 public:
  void write(tool::slice<char16_t> text) override { units.push(text); }
  void write_ascii(tool::slice<char> text) override;
  uint32_t position() const override { return uint32_t(units.size()); }

  tool::array<char16_t> units;
};

}  // namespace html
