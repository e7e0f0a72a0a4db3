// html::style_bag: a set of parsed style sheets, their rules and style
// records; html::doc_style_bag is the one a document owns. The document
// clears it when it lets go of its context and has the sheets drop the
// renderings they cache.
#pragma once

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"

namespace html {

class style_bag : public tool::resource {
 public:
  explicit style_bag(int kind) : kind(kind) {}
  ~style_bag() override = default;

  // A parsed sheet: its URL and an object it caches for painting.
  struct sheet {
    tool::string url;
    tool::handle<tool::resource> cached;
  };

  // Forgets every sheet.
  virtual void clear() { sheets.clear(); }

  int kind;
  tool::array<sheet> sheets;
};

class doc_style_bag : public style_bag {
 public:
  explicit doc_style_bag(int kind) : style_bag(kind) {}
  // Every sheet, from the last to the first, drops what it caches.
  void drop_cached_renderings() {
    for (int i = sheets.size() - 1; i >= 0; --i) sheets[i].cached = nullptr;
  }
};

} // namespace html
