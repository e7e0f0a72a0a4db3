// Event names: the table that joins the events the engine raises (a group,
// a code and, for animation and transition events, a reason; their
// enumerators are in html_events.h) to the names script and markup use
// ("click", "mousedown", "document-ready").
//
// Several records share a name and several share a group and code; the
// table order decides which record a lookup finds.
#pragma once

#include <cstdint>

#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_tvalue.h"

namespace html {

// A nullable event integer: -1 is "none".
using event_reason = tool::t_value<int, 0, -1, -1>;

struct event_def {
  tool::slice<char16_t> name;      // all lower case but "DOMContentLoaded"
  tool::slice<char16_t> alt_name;  // the dashed form; empty for three records
  uint32_t event_group;
  uint32_t event_code;
  event_reason reason;  // null in all records but the animation and transition ones
};

inline constexpr int event_def_count = 116;
extern const event_def event_defs[event_def_count];
// The table as a slice.
tool::slice<event_def> event_def_table();

// The first record whose group and code equal the event's and whose reason
// is null, or equal to the event's, or the event's is null.
const event_def* event_def_of(uint32_t group, uint32_t code, event_reason reason);

// That record's name, or the empty string.
tool::ustring event_name(uint32_t group, uint32_t code, event_reason reason);
// With a matching record: its name and alternative name, narrow, and true.
// Without one: `name` becomes the event's own name (`own_name`, the name an
// event class of its own gives itself) and the answer is whether that is
// not empty; `alt_name` is left as it was.
bool event_name_and_alias(uint32_t group, uint32_t code, event_reason reason, const tool::ustring& own_name,
                          tool::string& name, tool::string& alt_name);

// The record of a name or alternative name, ignoring letter case; null when
// none has it. The name index is built on the first call.
const event_def* find_event_def(tool::slice<char16_t> name);
// Whether a name is one of the table's (as the script side asks for the
// rest of an "on..." property name).
inline bool is_event_name(tool::slice<char16_t> name) { return find_event_def(name) != nullptr; }
// The number of distinct keys in the name index (filling it first).
int event_name_index_size();

}  // namespace html
