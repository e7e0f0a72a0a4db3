// A state object: the named values the script reactor gives an element in
// one step (its value, a data object for the script side, a markup text
// for its content and state flags by their selector names), and the
// element's reconciliation setting, which says whether the reactor may
// morph the element's children.
//
// element::apply_state_object (declared with the element) applies such an
// object: entries are read from the last to the first, so that where one
// value of a name is kept the first entry wins; state bits are set and
// cleared in one go; the value goes through the view unless the user is
// editing it; a markup text replaces the content only when it differs from
// the one applied last (kept in the element's html_holder), and never in
// the step that gives a value; the data entry goes to the caller's sink.
// Cost: one pass over the entries, one state change of each kind, one
// parse at most.
#pragma once

#include <functional>

#include "engine/html/base/html_names.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_value.h"

namespace html {

class element;

struct state_entry {
  symbol_v name;
  tool::value value;
};

// Hands the "data" entry to the script side (the element's script object
// gets it as its "data" property); may be empty.
using state_data_sink = std::function<void(element* e, const tool::value& data)>;

// The two-bit reconciliation setting of the element's second flag word.
enum reconciliation_mode : uint32_t {
  RECONCILIATION_UNSET = 0,
  RECONCILIATION_OFF = 1,
  RECONCILIATION_ON = 2,
};

}  // namespace html
