// Values and keyword lists read as items of a named enumeration
// (tl_enum_def.h), as style maps, scripts and window attributes give them.
//
// enum_from_value takes, first rule that applies: an undefined value
// fails; the "inherit" marker gives the nullable int's inherit word; the
// "none" and "auto" markers give the definition's item of that name when it
// has one (and go on otherwise); an enumeration value of this definition
// gives its value (of another definition fails); a string gives "inherit"
// or the item it names, ignoring case (a name no item has goes on); an int
// is taken as it is, without a range check. Anything else fails. A failure
// answers false and leaves `out` as it was. No report.
//
// enum_flags_from_list reads a text of keywords cut at each space (two
// spaces make an empty word, which names nothing): each known word merges
// into `out` (undefined becomes 0 first; a zero item resets it to 0, any
// other is ORed in; "inherit" ORs the inherit word in), unknown words are
// skipped. True when at least one word was known; `out` is untouched
// otherwise.
#pragma once

#include "engine/tool/tl_enum_def.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_tvalue.h"
#include "engine/tool/tl_value.h"

namespace html {

bool enum_from_value(tool::int_v& out, const tool::value& v, const enum_def& def);
bool enum_flags_from_list(tool::int_v& out, tool::slice<char16_t> text, const enum_def& def);

}  // namespace html
