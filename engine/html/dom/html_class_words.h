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
#include "engine/tool/tl_basic.h"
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
      if (w.hash == name_hash && w.length == name.length && same_chars(text + w.start, name)) return true;
    return false;
  }

  static uint32_t hash_of(tool::slice<char16_t> text);
  // The characters at `text` against the name's; class names are a few
  // characters, shorter than a library comparison's call.
  static bool same_chars(const char16_t* text, tool::slice<char16_t> name) {
    for (uint32_t i = 0; i < name.length; ++i)
      if (text[i] != name.start[i]) return false;
    return true;
  }
  // Calls f(hash, start, length) for each word of `text` in order.
  template <class F> static void each_word(tool::slice<char16_t> text, F&& f);

  tool::ustring source;
  tool::array<word> words;
};

// The split of the element's "class" attribute (made again when its value
// changed since the last one); null without the attribute.
const class_words* class_words_of(const element* e);

// Calls f(hash) for each word of the element's "class" attribute, from
// the kept split when it is of the current value, otherwise from the
// value itself without keeping a split (a lookup by hash needs none).
template <class F> void each_class_hash(const element* e, F&& f);

// Whether the element's "class" attribute has the word `name` (an empty
// name never matches); splits the attribute when its value changed since
// the last test.
bool class_list_contains(const element* e, tool::slice<char16_t> name);

template <class F> void class_words::each_word(tool::slice<char16_t> text, F&& f) {
  uint32_t i = 0;
  while (i < text.length) {
    while (i < text.length && tool::is_space(text.start[i])) ++i;
    const uint32_t start = i;
    while (i < text.length && !tool::is_space(text.start[i])) ++i;
    if (i > start) f(hash_of(tool::slice<char16_t>(text.start + start, i - start)), start, i - start);
  }
}

// The element's "class" value, or null without the attribute, and its
// kept split, or null when it is of another value.
const tool::ustring* class_value_of(const element* e, const class_words*& kept);

template <class F> void each_class_hash(const element* e, F&& f) {
  const class_words* kept = nullptr;
  const tool::ustring* value = class_value_of(e, kept);
  if (kept) {
    for (const class_words::word& w : kept->words) f(w.hash);
  } else if (value) {
    class_words::each_word(value->chars(), [&](uint32_t hash, uint32_t, uint32_t) { f(hash); });
  }
}

} // namespace html
