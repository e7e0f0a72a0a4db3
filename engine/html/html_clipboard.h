// html::clipboard::data: what a drag and drop or a clipboard exchange
// carries, a list of typed items (text, markup, a link, JSON, files). An
// exchange event holds one; script sees its first item.
#pragma once

#include <cstdint>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_value.h"

namespace html::clipboard {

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
  // The payload as a value; undefined for kinds that have none to give.
  virtual tool::value payload() const = 0;

  const uint32_t format;
};

class data : public tool::resource {
 public:
  tool::array<tool::handle<item>> items;
};

} // namespace html::clipboard
