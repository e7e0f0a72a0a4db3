/*
 * Splits a class value into hashed words and keeps the split on the element for later lookups.
 * Lookups start at class_value_of, which offers the kept split only while it is of the current
 * text block; class_words_of makes a new one otherwise.
 */
#include "engine/html/dom/html_class_words.h"

#include <utility>

#include "engine/html/dom/html_element.h"
#include "engine/tool/tl_unicode.h"

namespace html {

uint32_t class_words::hash_of(tool::slice<char16_t> text) {
  uint32_t h = hash_basis;
  for (uint32_t i = 0; i < text.length; ++i) h = hash_step(h, text.start[i]);
  return h;
}

class_words::class_words(const tool::ustring& value) : source(value) {
  tool::array<word> all;
  each_word(source.chars(), [&](uint32_t hash, uint32_t start, uint32_t length) {
    all.push(word{hash, start, length, head_of(tool::slice<char16_t>(source.c_str() + start, length))});
    summary |= summary_bit(hash);
  });
  count = uint32_t(all.size());
  // first_word() picks the storage from count by the same limit: two words are read from in_place,
  // three leave it zeroed and are all read from spilled.
  if (count <= words_in_place)
    for (uint32_t i = 0; i < count; ++i) in_place[i] = all[int(i)];
  else
    spilled = std::move(all);
}

const tool::ustring* class_value_of(const element* e, const class_words*& kept) {
  kept = nullptr;
  const tool::ustring* value = e ? e->attributes.value_of(ATTR_CLASS) : nullptr;
  if (value && e->class_cache && e->class_cache->is_of(*value)) kept = e->class_cache.ptr();
  return value;
}

const class_words* class_words_of(const element* e) {
  const class_words* kept = nullptr;
  const tool::ustring* value = class_value_of(e, kept);
  if (!value) return nullptr;
  // Replaces the element's kept split, so a pointer answered earlier should not be held across a
  // class change.
  if (!kept) e->class_cache = new class_words(*value);
  return e->class_cache.ptr();
}

bool class_list_contains(const element* e, tool::slice<char16_t> name) {
  if (!name.length) return false;
  const class_words* words = class_words_of(e);
  return words && words->contains(class_words::name_of(name));
}

}  // namespace html
