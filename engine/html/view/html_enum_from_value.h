// html::enum_from_value: a value read as an item of a named enumeration
// (tl_enum_def.h), as style maps and scripts give them.
//
// A string names an item, ignoring case ("inherit" gives the nullable
// int's inherit word); an enumeration value of that definition, or an
// integer, is taken as it is. Anything else (undefined, another
// enumeration, a name no item has, a float) answers undefined. No report.
#pragma once

#include "engine/tool/tl_enum_def.h"
#include "engine/tool/tl_tvalue.h"
#include "engine/tool/tl_value.h"

namespace html {

tool::int_v enum_from_value(const tool::value& v, const enum_def& def);

}  // namespace html
