// Values read as items of the popup animation enumerations.
#include "engine/html/view/html_enum_from_value.h"

#include <gtest/gtest.h>

namespace {

TEST(EnumFromValue, NamesEnumerationsAndIntegers) {
  const html::enum_def& type = html::enum_def_of<html::animation_type>();
  const html::enum_def& axis = html::enum_def_of<html::animation_axis>();
  const struct {
    tool::value v;
    const html::enum_def* def;
    int want;  // -1 undefined, -2 inherit
    const char* why;
  } rows[] = {
      {tool::value(tool::ustring(u"slide")), &type, 3, "a name"},
      {tool::value(tool::ustring(u"ROLL")), &type, 4, "ignoring case"},
      {tool::value(tool::ustring(u"inherit")), &type, -2, "inherit"},
      {tool::value(tool::ustring(u"sideways")), &type, -1, "a name no item has"},
      {tool::value::make_enum(type, 2), &type, 2, "an item of the definition"},
      {tool::value::make_enum(type, 1), &axis, -1, "an item of another definition"},
      {tool::value(7), &axis, 7, "an integer as it is"},
      {tool::value(1.5), &axis, -1, "a float"},
      {tool::value(), &axis, -1, "undefined"},
  };
  for (const auto& r : rows) {
    const tool::int_v got = html::enum_from_value(r.v, *r.def);
    const int as = !got.is_defined() ? -1 : got.is_inherit() ? -2 : got.val();
    EXPECT_EQ(as, r.want) << r.why;
  }
}

}  // namespace
