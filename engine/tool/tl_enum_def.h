// Static definitions of named enumerations: a name and a table of items
// {value, name}, in table order. Several items may share one value; the
// first of them is the value's name. A definition is built on its first use
// (thread-safe) and lives until exit; html::enum_def_of<E>() returns it.
#pragma once

#include <cstdint>

#include "engine/tool/tl_slice.h"

namespace html {

struct enum_def {
  struct item {
    int32_t value;
    const char16_t* name;
  };
  const char16_t* name;
  tool::slice<item> items;

  // Keyword to value, ignoring case, into a nullable scalar S (tl_tvalue.h):
  // "inherit" stores S's special word, otherwise the first item with the
  // name stores its value. False, `out` unchanged, when nothing matches.
  template <class S> bool parse(S& out, tool::slice<char16_t> keyword) const;
  // Value to keyword: "" when `v` is null, "inherit" for the special word,
  // the first item's name with the value, else "{unknown}".
  template <class S> static const char16_t* name_of(const S& v, const enum_def& def);
};

// The definition of enumeration E.
template <class E> const enum_def& enum_def_of();

// --- the enumerations ------------------------------------------------------------------

// Backdrop of a window: the kind (light, dark) with "ultra", and the source
// of the blurred backdrop; the values combine as bit flags.
enum class blur_behind : int32_t {
  none = 0,
  dark = 2,
  light = 1,
  ultra = 16,
  source_auto = 0,
  source_windows = 256,
  source_desktop = 512,
};
enum class animation_axis : int32_t { vertical = 0, horizontal = 1 };
enum class animation_heading : int32_t { start_to_end = 0, end_to_start = 1 };
enum class animation_type : int32_t { none = 0, blend = 1, inflate = 2, slide = 3, roll = 4 };
enum class float_kind : int32_t { none = 0, left = 1, right = 2 };
enum class popup_attachment : int32_t {
  top_left = 1,
  top_center = 2,
  top_right = 3,
  right_top = 4,
  right_middle = 5,
  right_bottom = 6,
  bottom_left = 9,
  bottom_center = 8,
  bottom_right = 7,
  left_top = 12,
  left_middle = 11,
  left_bottom = 10,
};
enum class window_corners : int32_t { default_ = 0, not_round = 1, round_small = 2, round = 3 };

// --- their definitions -------------------------------------------------------------------

template <> inline const enum_def& enum_def_of<blur_behind>() {
  static const enum_def::item items[] = {
      {0, u"none"},
      {2, u"dark"},
      {1, u"light"},
      {16, u"ultra"},
      {0, u"source-auto"},
      {256, u"source-windows"},
      {512, u"source-desktop"},
  };
  static const enum_def def{u"blur-behind", tool::slice<enum_def::item>(items)};
  return def;
}

template <> inline const enum_def& enum_def_of<animation_axis>() {
  static const enum_def::item items[] = {{0, u"vertical"}, {1, u"horizontal"}};
  static const enum_def def{u"animation-axis", tool::slice<enum_def::item>(items)};
  return def;
}

template <> inline const enum_def& enum_def_of<animation_heading>() {
  static const enum_def::item items[] = {{0, u"start-to-end"}, {1, u"end-to-start"}};
  static const enum_def def{u"animation-heading", tool::slice<enum_def::item>(items)};
  return def;
}

template <> inline const enum_def& enum_def_of<animation_type>() {
  static const enum_def::item items[] = {
      {0, u"none"}, {1, u"blend"}, {2, u"inflate"}, {3, u"slide"}, {4, u"roll"},
  };
  static const enum_def def{u"animation-type", tool::slice<enum_def::item>(items)};
  return def;
}

template <> inline const enum_def& enum_def_of<float_kind>() {
  static const enum_def::item items[] = {{0, u"none"}, {1, u"left"}, {2, u"right"}};
  static const enum_def def{u"float", tool::slice<enum_def::item>(items)};
  return def;
}

template <> inline const enum_def& enum_def_of<popup_attachment>() {
  static const enum_def::item items[] = {
      {1, u"top-left"},     {2, u"top-center"},   {3, u"top-right"},    {4, u"right-top"},
      {5, u"right-middle"}, {6, u"right-bottom"}, {9, u"bottom-left"},  {8, u"bottom-center"},
      {7, u"bottom-right"}, {12, u"left-top"},    {11, u"left-middle"}, {10, u"left-bottom"},
  };
  static const enum_def def{u"popup-attachment", tool::slice<enum_def::item>(items)};
  return def;
}

template <> inline const enum_def& enum_def_of<window_corners>() {
  static const enum_def::item items[] = {
      {0, u"default"},
      {1, u"not-round"},
      {2, u"round-small"},
      {3, u"round"},
  };
  static const enum_def def{u"window-corners", tool::slice<enum_def::item>(items)};
  return def;
}

}  // namespace html
