// html::class_words: the words of an element's "class" attribute, split
// once per value for the selector tests that look for one class.
//
// An element keeps the split of the value it last tested (element::
// class_cache). The split holds the value's text block, so a changed
// attribute - whatever path changed it - holds another block, and the
// next test splits the new value; while the attribute holds the same
// block the words are taken as they are. Words are the runs between space
// characters (tool::is_space), compared exactly; each carries a hash and
// its first four characters, which reject most other names before the
// rest of their characters are compared, and the split a summary of its
// words' hashes, which rejects most names before any word is read.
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
  // A word's hash, place in the source and its first four characters
  // packed (head_of), which decide a comparison with a name of at most four
  // characters without reading the source.
  struct word {
    uint32_t hash;
    uint32_t start;
    uint32_t length;
    uint64_t head;
  };
  // A name looked for among the words, with its hash and head made once.
  // The text is the caller's and must outlive the name.
  struct name {
    tool::slice<char16_t> text;
    uint32_t hash;
    uint64_t head;
  };
  static name name_of(tool::slice<char16_t> text) { return name{text, hash_of(text), head_of(text)}; }

  explicit class_words(const tool::ustring& value);

  // Whether `value` is the text this split was made of (the same block).
  bool is_of(const tool::ustring& value) const { return source.c_str() == value.c_str(); }
  // Whether one of the words equals `n`. Inline: a selector query asks it
  // of every element with a class.
  bool contains(const name& n) const {
    if (!(summary & summary_bit(n.hash))) return false;
    for (const word *w = first_word(), *end = w + count; w != end; ++w)
      if (w->hash == n.hash && w->length == n.text.length && w->head == n.head &&
          (n.text.length <= 4 || same_chars(source.c_str() + w->start + 4, n.text.start + 4, n.text.length - 4)))
        return true;
    return false;
  }

  static uint32_t hash_of(tool::slice<char16_t> text);
  // The hash one character at a time: hash_of is hash_step over the text
  // from hash_basis, so a scan can hash a word as it reads it.
  static constexpr uint32_t hash_basis = 2166136261u;
  static uint32_t hash_step(uint32_t h, char16_t c) { return (h ^ uint32_t(c)) * 16777619u; }
  // The first four characters of the text (fewer: zeros follow), one in
  // each 16 bits.
  static uint64_t head_of(tool::slice<char16_t> text) {
    uint64_t h = 0;
    for (uint32_t i = 0; i < text.length && i < 4; ++i) h |= uint64_t(text.start[i]) << (16 * i);
    return h;
  }
  // `length` characters at `a` against those at `b`; class names are a few
  // characters, shorter than a library comparison's call.
  static bool same_chars(const char16_t* a, const char16_t* b, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  // Calls f(hash, start, length) for each word of `text` in order.
  template <class F> static void each_word(tool::slice<char16_t> text, F&& f);

  // One bit of a 64-bit summary for a word's hash.
  static uint64_t summary_bit(uint32_t hash) { return uint64_t(1) << (hash & 63); }

  // The words in order: `count` of them from first_word().
  const word* first_word() const { return count <= words_in_place ? in_place : spilled.head(); }

  tool::ustring source;
  // The bits of every word's hash: a name whose bit is clear is no word,
  // answered without reading any.
  uint64_t summary = 0;
  uint32_t count = 0;
  // A value of at most two words (the common case) keeps them in the
  // split itself, read with it; a longer one keeps all in `spilled`.
  static constexpr uint32_t words_in_place = 2;
  word in_place[words_in_place] = {};
  tool::array<word> spilled;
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
    uint32_t hash = hash_basis;
    for (; i < text.length && !tool::is_space(text.start[i]); ++i) hash = hash_step(hash, text.start[i]);
    if (i > start) f(hash, start, i - start);
  }
}

// The element's "class" value, or null without the attribute, and its
// kept split, or null when it is of another value.
const tool::ustring* class_value_of(const element* e, const class_words*& kept);

template <class F> void each_class_hash(const element* e, F&& f) {
  const class_words* kept = nullptr;
  const tool::ustring* value = class_value_of(e, kept);
  if (kept) {
    for (const class_words::word *w = kept->first_word(), *end = w + kept->count; w != end; ++w) f(w->hash);
  } else if (value) {
    class_words::each_word(value->chars(), [&](uint32_t hash, uint32_t, uint32_t) { f(hash); });
  }
}

}  // namespace html
