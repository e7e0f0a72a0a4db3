// html::clipboard::data: what a drag and drop or a clipboard exchange
// carries, a list of typed items (text, markup, a link, JSON, files, an
// image). An exchange event holds one; script sees its first item. A set
// holds at most one item of each format: adding an item of a format it
// already holds replaces that item in its place.
#pragma once

#include <cstdint>

#include "engine/gool/gool_image.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_value.h"

namespace html::clipboard {

// The longest JSON text an item's payload reads.
inline constexpr uint32_t max_json_bytes = 64u * 1024 * 1024;

// Item formats: one bit each, so that a set of formats is a mask.
enum item_format : uint32_t {
  FORMAT_TEXT = 1,
  FORMAT_HTML = 2,
  FORMAT_LINK = 4,
  FORMAT_JSON = 8,
  FORMAT_FILES = 16,
  FORMAT_IMAGE = 32,
  FORMAT_OTHER = 64,
};

// One typed item of exchanged data.
class item : public tool::resource {
 public:
  explicit item(uint32_t f) : format(f) {}
  // The type's name as script sees it ("text", "html", "url", "json",
  // "file", ...).
  virtual tool::ustring type_name() const = 0;
  // The payload as a value, as exchange events give it to scripts and the
  // API: text and markup as strings, a link as {"caption", "url"}, JSON
  // parsed (a text that does not read gives the reader's error string; a
  // text longer than max_json_bytes is not read: undefined), one file as
  // a string and several as an array of strings; null for kinds that have
  // none to give. The items may come from other programs: no content makes
  // them fail.
  virtual tool::value payload() const = 0;

  const uint32_t format;
};

// Wide text.
class text_item : public item {
 public:
  explicit text_item(const tool::ustring& t) : item(FORMAT_TEXT), text(t) {}
  tool::ustring type_name() const override { return u"text"; }
  tool::value payload() const override { return tool::value(text); }
  tool::ustring text;
};

// HTML as UTF-8 text, with the address it came from (may be empty).
class html_item : public item {
 public:
  html_item(const tool::string& h, const tool::string& source) : item(FORMAT_HTML), html(h), url(source) {}
  tool::ustring type_name() const override { return u"html"; }
  tool::value payload() const override;
  tool::string html;
  tool::string url;
};

// A link: its caption (HTML-escaped) and its address.
class link_item : public item {
 public:
  link_item(const tool::ustring& c, const tool::ustring& u) : item(FORMAT_LINK), caption(c), url(u) {}
  tool::ustring type_name() const override { return u"url"; }
  tool::value payload() const override;
  tool::ustring caption;
  tool::ustring url;
};

// The bytes of a JSON text.
class json_item : public item {
 public:
  explicit json_item(const tool::array<uint8_t>& b) : item(FORMAT_JSON), bytes(b) {}
  tool::ustring type_name() const override { return u"json"; }
  tool::value payload() const override;
  tool::array<uint8_t> bytes;
};

// A list of file URLs ("file://...").
class file_item : public item {
 public:
  file_item() : item(FORMAT_FILES) {}
  tool::ustring type_name() const override { return u"file"; }
  tool::value payload() const override;
  tool::array<tool::ustring> urls;
};

// An image, with the PNG bytes it was read from or is offered as, when
// known. The image is null where only the bytes were read: an editor's
// paste reads a picture's bytes without decoding them, and a dropped one
// too large to be pasted is not decoded (html_paste_bound.h).
class image_item : public item {
 public:
  image_item(gool::image* i, const tool::array<uint8_t>& png_bytes) : item(FORMAT_IMAGE), image(i), png(png_bytes) {}
  tool::ustring type_name() const override { return u"image"; }
  tool::value payload() const override { return tool::value::make_null(); }
  tool::handle<gool::image> image;
  tool::array<uint8_t> png;
};

class data : public tool::resource {
 public:
  // Adds the item, replacing one of the same format in its place.
  void add(item* it);
  // The item of the format, or null.
  item* get(uint32_t format) const;
  template <class T> T* get_as(uint32_t format) const { return static_cast<T*>(get(format)); }
  bool empty() const { return items.length() == 0; }
  // The formats held, as a mask.
  uint32_t formats() const;

  tool::array<tool::handle<item>> items;
};

}  // namespace html::clipboard
