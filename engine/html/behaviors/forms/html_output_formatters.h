// The formatters of the "output" behavior (html_ctl_output.h): one per
// kind that the element's "type" names, each turning a value into display
// text for the element's language through the locale services of
// engine/tool/tl_locale.h.
//
// Every kind but text and enum first reads a string value as a typed value
// (output_value_from_text: "42" an integer, "1.5" a float, an ISO 8601
// date or date-time a date, "true" a boolean, the empty text undefined).
// A value the kind cannot show gives the placeholder text and sets
// `novalue`; a number shown below zero sets `negative`. Integers are read
// in 64 bits (64-bit integer values included, floats rounded half away
// from zero and saturated, NaN 0), so no value of the number kinds reads
// as 0 by mistake.
//
// The "format" text of the number kinds is a map of options
// (tool::parse_number_format) written with or without its enclosing braces
// ('{"precision":1}' and '"precision":1' read alike); a text that is no
// such map leaves the locale's defaults. The date and time kinds take a
// style word ("short", "long" ...) or a picture; "date" and "time" show the
// moment in the zone of the element's "timezone" attribute (absent, empty
// or "local": the system's; "utc"; "+05:30"; anything else UTC), the local
// kinds in the system's zone. UI thread only.
#pragma once

#include <cstdint>

#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_value.h"

namespace html {
class element;
class view;
}  // namespace html

namespace html::behavior {

// A flag a formatter may leave unset.
enum class tri_state : uint8_t { unset, no, yes };

// What one update shares with its formatter.
struct output_format_state {
  tri_state novalue = tri_state::unset;
  tri_state negative = tri_state::unset;
  tool::ustring placeholder;
  tool::ustring format;
  tool::ustring lang;
  view* v = nullptr;
};

// The kinds, by the exact "type" text; any other text is the text kind.
enum class output_kind : uint8_t { text, enumeration, integer, decimal, currency, date, date_local, time, time_local };
output_kind output_kind_of(tool::slice<char16_t> type);

// The display text of the value in the kind.
tool::ustring format_output(output_kind kind, element* e, const tool::value& val, output_format_state& st);

// The typed reading of a text described above; other text stays a string.
tool::value output_value_from_text(tool::slice<char16_t> text);

// The zone offset (100-ns ticks) that the element's "timezone" names.
int64_t timezone_offset_of(element* e);

}  // namespace html::behavior
