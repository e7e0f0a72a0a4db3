/*
 * Turns the scanner's tokens into element, text and comment events, one for each successful call
 * of next(). A start event leaves a note in `resume` of what has to follow it, and the next call
 * acts on that note before it asks for another token: an end event for an element without content,
 * or the raw text and after it the end. Names go through per-thread caches and short attribute
 * values through a small table, so repeated markup costs few lookups and strings. The text handed
 * out is a slice of the scanner's buffer and holds until the next call of next().
 */
#include "engine/html/markup/html_markup_reader.h"

#include <iterator>

#include <cstring>

#include "engine/gool/gool_names.h"
#include "engine/html/base/html_debug.h"
#include "engine/tool/tl_ustring.h"

namespace html {

markup_reader::markup_reader(tool::instream<char16_t>* input, entity_resolver_fn resolver, entity_definer_fn definer)
    : scanner(input, std::move(resolver), std::move(definer)),
      resume(resume_read),
      last_token(token_eof),
      empty(false),
      line(0) {
  // Bytes of 0xFF make each int8_t entry -1, the mark for a model not asked for yet. restart()
  // keeps the table.
  std::memset(parse_models, -1, sizeof parse_models);
}

void markup_reader::restart(tool::instream<char16_t>* input, entity_resolver_fn resolver, entity_definer_fn definer) {
  scanner.restart(input, std::move(resolver), std::move(definer));
  resume = resume_read;
  last_token = token_eof;
  attributes.clear();
  tag = tag_id();
  empty = false;
  text = tool::slice<char16_t>();
  terminator = tool::ustring();
  line = 0;
}

thread_local markup_reader::name_cache markup_reader::tag_names;
thread_local markup_reader::name_cache markup_reader::attribute_names;

int markup_reader::parse_model(tag_id t) {
  const int n = t.val();
  // The entries are one byte wide, so sizeof is also their number. An id outside the table goes to
  // the registry each time.
  if (n < 0 || n >= int(sizeof parse_models)) return tag::parse_model_of(t);
  if (parse_models[n] < 0) parse_models[n] = int8_t(tag::parse_model_of(t));
  return parse_models[n];
}

void markup_reader::name_cache::put(tool::slice<char> name, int id) {
  // A name longer than the slot's 31 characters stays uncached. Another name with the same hash
  // simply replaces the one in the slot, and find() compares the full name.
  if (!name.length || name.length > sizeof(slot::name) || id < 0) return;
  slot& s = slots[hash(name)];
  s.length = uint8_t(name.length);
  std::memcpy(s.name, name.start, name.length);
  s.id = id;
}

tag_id markup_reader::tag_symbol(tool::slice<char> name) {
  const int cached = tag_names.find(name);
  if (cached >= 0) return tag_id(cached);
  const tag_id t = untrusted_names ? tag::symbol_of_untrusted(name) : tag::symbol_of(name, true);
  refused_by_limit = untrusted_names && t.val() == tag::T_UNKNOWN && name.length > 0;
  if (t.val() > 0) tag_names.put(name, t.val());
  return t;
}

void markup_reader::add_attribute() {
  const tool::slice<char> name = scanner.attr_name();
  const tool::slice<char16_t> value = scanner.value();
  if (name == tool::make_slice("class")) {
    const int i = attributes.find(symbol_v(ATTR_CLASS));
    if (i >= 0 && attributes.items[i].value.length()) {
      // Repeated classes add up: <div class=a class=b> and <div.a.b>.
      tool::ustring& v = attributes.items[i].value;
      // With "a" stored and "b" read, the value becomes "a b". If the stored class is empty, the
      // new value is set below instead.
      v += u' ';
      v += value;
      return;
    }
  }
  int id = attribute_names.find(name);
  if (id < 0) {
    id = gool::symbol_of(tool::string(name)).val();
    attribute_names.put(name, id);
  }
  if (value.length > max_shared_value) {
    attributes.set(symbol_v(id), tool::ustring(value));
    return;
  }
  // Ids 3 and 11 both fall in slot 3 (modulo 8) and push each other out. That costs a new string
  // but gives no wrong value, because id and text are both compared.
  recent_value& recent = recent_values[uint32_t(id) % std::size(recent_values)];
  if (recent.id != id || !(recent.value == value)) {
    recent.id = id;
    recent.value = tool::ustring(value);
  }
  attributes.set(symbol_v(id), recent.value);
}

bool markup_reader::next(int& event) {
  switch (resume) {
    case resume_after_head: {
      // Reset first, so that the next call does not repeat this step whichever way the case is
      // left.
      resume = resume_read;
      const int model = parse_model(tag);
      if (tag.val() == tag::T_BR || model == tag::PARSE_EMPTY) {
        event = event_element_end;
        return true;
      }
      if (model == tag::PARSE_RAW_TEXT) {
        // Built from the name as typed; scan_raw_text compares it without regard to case. If the
        // input ends before the terminator, no text event is made and control falls through to the
        // loop below.
        terminator = tool::ustring(u"</");
        terminator += tool::ustring(scanner.tag_name()).chars();
        terminator += u'>';
        if (scanner.scan_raw_text(terminator.chars())) {
          text = scanner.value();
          resume = resume_after_raw_text;
          event = event_text;
          return true;
        }
      }
      break;
    }
    case resume_after_raw_text:
    case resume_after_empty:
      resume = resume_read;
      event = event_element_end;
      return true;
    default: break;
  }
  for (;;) {
    last_token = scanner.get_token(false);
    switch (last_token) {
      case token_eof: return false;
      case token_tag_start: {
        // The old slice points into the scanner's value buffer, which reading the attributes
        // overwrites.
        text = tool::slice<char16_t>();
        tag = tag_symbol(scanner.tag_name());
        // A name refused by the limit of untrusted names was reported once
        // already: a page of such names must not flood the diagnostics.
        if (tag.val() == tag::T_UNKNOWN && !refused_by_limit) {
          const tool::string typed(scanner.tag_name());
          debug_printf(0, 1, "unrecognized tag <%s> at (%s(%d))\n", typed.c_str(), tool::to_utf8(input_url()).c_str(),
                       input_line());
        }
        empty = false;
        attributes.clear();
        // The whole head is read before the event goes out, so its attributes are complete. Error
        // tokens inside the head are passed over; a head cut off by the end of the input gives no
        // event.
        for (;;) {
          const int t = scanner.get_token(false);
          if (t == token_attribute) {
            add_attribute();
          } else if (t == token_head_end) {
            line = input_line();
            resume = resume_after_head;
            event = event_element_start;
            return true;
          } else if (t == token_empty_end) {
            empty = true;
            resume = resume_after_empty;
            event = event_element_start;
            return true;
          } else if (t == token_eof) {
            return false;
          }
        }
      }
      case token_tag_end:
        text = tool::slice<char16_t>();
        tag = tag_symbol(scanner.tag_name());
        event = event_element_end;
        return true;
      case token_text:
        text = scanner.value();
        event = event_text;
        return true;
      case token_comment:
        text = scanner.value();
        event = event_comment;
        return true;
      case token_error:
        if (scanner.entity_refused) {
          const tool::string name(scanner.tag_name());
          debug_printf(0, 1, "entity '%s' refused: its value is longer than %d characters at (%s(%d))\n", name.c_str(),
                       markup_scanner::max_entity_value, tool::to_utf8(input_url()).c_str(), input_line());
        }
        break;
      default: break;
    }
  }
}

tag_id markup_reader::skip_to_end(tag_id t) {
  int depth = 0;
  int event;
  while (next(event)) {
    // The element itself counts as depth 0: a nested start raises it to 1, its end lowers it to 0,
    // and the next end finds 0 and answers.
    if (tag.val() != t.val()) continue;
    if (event == event_element_start)
      ++depth;
    else if (event == event_element_end && depth-- == 0)
      return t;
  }
  return tag_id(0);
}

}  // namespace html
