// html::class_words: the words of an element's "class" attribute, split
// once per value for the selector tests that look for one class.
//
// An element keeps the split of the value it last tested (element::
// class_cache). The split holds the value's text block, so a changed
// attribute - whatever path changed it - holds another block, and the
// next test splits the new value; while the attribute holds the same
// block the words are taken as they are. Words are the runs between space
// characters (tool::is_space), compared exactly; each carries a hash that
// rejects most other names before their characters are compared.
#pragma once

#include <cstdint>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace html {

class element;

class class_words : public tool::resource {
 public:
  struct word {
    uint32_t hash;
    uint32_t start;
    uint32_t length;
  };

  explicit class_words(const tool::ustring& value);

  // Whether `value` is the text this split was made of (the same block).
  bool is_of(const tool::ustring& value) const { return source.c_str() == value.c_str(); }
  // Whether one of the words equals `name` (a name's hash from hash_of).
  // Inline: a selector query asks it of every element with a class.
  bool contains(tool::slice<char16_t> name, uint32_t name_hash) const {
    const char16_t* text = source.c_str();
    for (const word& w : words)
      if (w.hash == name_hash && w.length == name.length && tool::slice<char16_t>(text + w.start, w.length) == name)
        return true;
    return false;
  }

  static uint32_t hash_of(tool::slice<char16_t> text);

  tool::ustring source;
  tool::array<word> words;
};

// The split of the element's "class" attribute (made again when its value
// changed since the last one); null without the attribute.
const class_words* class_words_of(const element* e);

// Whether the element's "class" attribute has the word `name` (an empty
// name never matches); splits the attribute when its value changed since
// the last test.
bool class_list_contains(const element* e, tool::slice<char16_t> name);

} // namespace html
