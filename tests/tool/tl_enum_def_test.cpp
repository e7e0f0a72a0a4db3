/*
 * Checks the tables that tie enumerators to their names, one per enum type, reached through
 * enum_def_of. The helpers flatten a table into a single string, so one comparison covers values,
 * names and order at once. Order matters because two items may share a value, and the first one
 * then gives the name. The last test asks for one table from several threads and expects them all
 * to get the same object.
 */
#include "engine/tool/tl_enum_def.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

std::string names(const html::enum_def& d) {
  std::string s;
  for (const auto& item : d.items) {
    if (!s.empty()) s += ' ';
    s += std::to_string(item.value) + "=";
    // Cuts each unit to one byte, which is right as long as the names are plain ASCII.
    for (const char16_t* p = item.name; *p; ++p) s += char(*p);
  }
  return s;
}
std::string name(const html::enum_def& d) {
  return std::string(d.name, d.name + std::char_traits<char16_t>::length(d.name));
}

TEST(EnumDef, TheSevenDefinitions) {
  EXPECT_EQ(name(html::enum_def_of<html::blur_behind>()), "blur-behind");
  EXPECT_EQ(names(html::enum_def_of<html::blur_behind>()),
            "0=none 2=dark 1=light 16=ultra 0=source-auto 256=source-windows 512=source-desktop");
  EXPECT_EQ(name(html::enum_def_of<html::animation_axis>()), "animation-axis");
  EXPECT_EQ(names(html::enum_def_of<html::animation_axis>()), "0=vertical 1=horizontal");
  EXPECT_EQ(name(html::enum_def_of<html::animation_heading>()), "animation-heading");
  EXPECT_EQ(names(html::enum_def_of<html::animation_heading>()), "0=start-to-end 1=end-to-start");
  EXPECT_EQ(name(html::enum_def_of<html::animation_type>()), "animation-type");
  EXPECT_EQ(names(html::enum_def_of<html::animation_type>()), "0=none 1=blend 2=inflate 3=slide 4=roll");
  EXPECT_EQ(name(html::enum_def_of<html::float_kind>()), "float");
  EXPECT_EQ(names(html::enum_def_of<html::float_kind>()), "0=none 1=left 2=right");
  EXPECT_EQ(name(html::enum_def_of<html::popup_attachment>()), "popup-attachment");
  // Table order is not numeric order here: the bottom and left sides run 9, 8, 7 and 12, 11, 10,
  // so a lookup cannot use the value as an index.
  EXPECT_EQ(names(html::enum_def_of<html::popup_attachment>()),
            "1=top-left 2=top-center 3=top-right 4=right-top 5=right-middle 6=right-bottom 9=bottom-left "
            "8=bottom-center 7=bottom-right 12=left-top 11=left-middle 10=left-bottom");
  EXPECT_EQ(name(html::enum_def_of<html::window_corners>()), "window-corners");
  EXPECT_EQ(names(html::enum_def_of<html::window_corners>()), "0=default 1=not-round 2=round-small 3=round");
  // The enumerators carry the items' values.
  EXPECT_EQ(int(html::blur_behind::source_desktop), 512);
  EXPECT_EQ(int(html::popup_attachment::bottom_left), 9);
  EXPECT_EQ(int(html::window_corners::round), 3);
}

TEST(EnumDef, TheFirstItemOfAValueNamesIt) {
  // "none" and "source-auto" share 0: the first in table order is the name.
  const auto& d = html::enum_def_of<html::blur_behind>();
  const char16_t* first = nullptr;
  for (const auto& item : d.items)
    if (item.value == 0) {
      first = item.name;
      break;
    }
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::u16string(first), u"none");
}

TEST(EnumDef, BuiltOnceWhenManyThreadsAskAtOnce) {
  // Sized in advance, so each thread writes a slot of its own and no lock is needed; the joins
  // come before the slots are read.
  std::vector<const html::enum_def*> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = &html::enum_def_of<html::window_corners>(); });
  for (auto& t : threads) t.join();
  for (const auto* d : seen) {
    // Equal addresses, not just equal contents, show that one table was built and shared.
    EXPECT_EQ(d, &html::enum_def_of<html::window_corners>());
    EXPECT_EQ(d->items.length, 4u);
  }
}

}  // namespace
