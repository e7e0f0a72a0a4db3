// html::markup_reader: the pull reader the tree builder drives. It folds the
// scanner's tokens into four events - an element start with its complete
// attribute set, an element end, text, a comment -, reads the content of
// raw-text elements (SCRIPT, STYLE, TEXTAREA, ...) without decoding it,
// closes empty elements (BR, IMG, INPUT, ...) at once, and drops what the
// document has no use for (errors, stray CDATA, DOCTYPE, processing
// instructions, entity declarations). A tag the registry does not know is
// added to it and reported.
#pragma once

#include <cstdint>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_attributes.h"
#include "engine/html/markup/html_markup_scanner.h"
#include "engine/tool/tl_instream.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace html {

enum markup_event : int {
  event_element_start = 0,
  event_element_end = 1,
  event_text = 2,
  event_comment = 3,
};

class markup_reader {
 public:
  markup_reader(tool::instream<char16_t>* input, entity_resolver_fn resolver = nullptr,
                entity_definer_fn definer = nullptr);
  // Starts over on another input as a new reader would, keeping the room
  // its buffers grew to (many small texts parsed one after another).
  void restart(tool::instream<char16_t>* input, entity_resolver_fn resolver, entity_definer_fn definer);

  // The next event; false at the end of the input.
  bool next(int& event);
  // Reads on to the end event of `tag` that closes the element just
  // started (start events of the same tag nest); answers the tag, or 0 at
  // the end of the input.
  tag_id skip_to_end(tag_id tag);

  tag_id get_tag() const { return tag; }
  attribute_bag& get_attributes() { return attributes; }
  bool is_empty() const { return empty; }
  tool::slice<char16_t> get_text() const { return text; }
  // The line on which the current start tag's head closed.
  int32_t get_line() const { return line; }

  bool take_fragment_start_seen() { return scanner.take_fragment_start_seen(); }
  bool take_fragment_end_seen() { return scanner.take_fragment_end_seen(); }
  tool::int_v take_fragment_start_offset() { return scanner.take_fragment_start_offset(); }
  tool::int_v take_fragment_end_offset() { return scanner.take_fragment_end_offset(); }

  const tool::ustring& input_url() const { return scanner.input->url; }
  // The markup is untrusted (a page from the network): the new tag names
  // it may add to the process-wide registry are limited
  // (tag::symbol_of_untrusted).
  bool untrusted_names = false;
  // The last tag name read was refused by that limit.
  bool refused_by_limit = false;
  int32_t input_line() const { return scanner.input->line; }

  markup_scanner scanner;

 private:
  enum resume_state { resume_read = 0, resume_after_head, resume_after_raw_text, resume_after_empty };

  void add_attribute();

  // Names seen by this thread's readers, as typed, with their symbols: a
  // tag or attribute name met again is not looked up in the registries
  // (which take the global lock) again, also across the many small texts
  // that scripts parse one after another. Symbols never change once given.
  class name_cache {
   public:
    // The cached symbol of the name, or -1.
    int find(tool::slice<char> name) const {
      if (!name.length || name.length > sizeof(slot::name)) return -1;
      const slot& s = slots[hash(name)];
      if (s.length != name.length) return -1;
      for (uint32_t i = 0; i < name.length; ++i)
        if (s.name[i] != name.start[i]) return -1;
      return s.id;
    }
    void put(tool::slice<char> name, int id);

   private:
    struct slot {
      uint8_t length = 0;  // 0: empty
      char name[31];
      int id = -1;
    };
    static uint32_t hash(tool::slice<char> name) {
      uint32_t h = name.length;
      for (char c : name) h = h * 31 + uint8_t(c);
      return h & 63;
    }
    slot slots[64];
  };
  tag_id tag_symbol(tool::slice<char> name);
  // The parse model of a tag: a tag's model never changes once it has a
  // symbol (tag::define keeps it), so each is asked of the registry, under
  // its lock, once per reader.
  int parse_model(tag_id t);
  int8_t parse_models[512];
  static thread_local name_cache tag_names;
  static thread_local name_cache attribute_names;

  // The last short value read for each of a few attribute names: an
  // attribute met again with the same value (class="para" on every
  // paragraph) shares that value's string, one reference more instead of
  // a string of its own. Strings are copy-on-write, so an element that
  // changes its value later changes its own copy.
  struct recent_value {
    int id = -1;
    tool::ustring value;
  };
  static constexpr uint32_t max_shared_value = 64;
  recent_value recent_values[8];

  int resume;
  int last_token;
  attribute_bag attributes;
  tag_id tag;
  bool empty;
  tool::slice<char16_t> text;
  tool::ustring terminator;
  int32_t line;
};

}  // namespace html
