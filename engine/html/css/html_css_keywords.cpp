// The keyword tables of the enumerated CSS properties, in table order.
#include "engine/html/css/html_css_keywords.h"

namespace html {

namespace {
using item = enum_def::item;
}  // namespace

// The codes 1 to 9 form a grid read from the bottom up: 1 to 3 are the bottom row, 4 to 6 the
// middle and 7 to 9 the top, each from left to right. So "top-left" is 7 and "bottom-right" is 3.
// Code 0, "default", lies outside the grid.
template <> const enum_def& enum_def_of<kw::placement>() {
  // Order counts for the two shared codes. 24 prints as "at-head" and 18 as "at-tail", while
  // "at-top" and "at-bottom" are only ever read. Swapping a pair would change the printed text but
  // not the stored code.
  static const item items[] = {
      {0, u"default"},       {7, u"top-left"},      {8, u"top-center"},   {9, u"top-right"},
      {4, u"middle-left"},   {5, u"middle-center"}, {6, u"middle-right"}, {1, u"bottom-left"},
      {2, u"bottom-center"}, {3, u"bottom-right"},  {20, u"at-start"},    {22, u"at-end"},
      {24, u"at-head"},      {24, u"at-top"},       {18, u"at-tail"},     {18, u"at-bottom"},
  };
  // The entries are static like the table, so the array that the slice covers lives as long as the
  // table built from it. The array has to be declared first, because the table is constructed from
  // it on the first call.
  static const enum_def def{u"", tool::slice<item>(items)};
  return def;
}

// Code 3 is 1 | 2, so "alternate-reverse" carries the codes of both "reverse" and "alternate". A
// new keyword must not break this sum.
template <> const enum_def& enum_def_of<kw::animation_direction>() {
  static const item items[] = {
      {0, u"normal"},
      {1, u"reverse"},
      {2, u"alternate"},
      {3, u"alternate-reverse"},
  };
  static const enum_def def{u"animation-direction", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::animation_fill_mode>() {
  // "both" is 3, which is "forwards" (1) | "backwards" (2), and "none" has neither bit.
  static const item items[] = {
      {0, u"none"},
      {1, u"forwards"},
      {2, u"backwards"},
      {3, u"both"},
  };
  static const enum_def def{u"animation-fill-mode", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::animation_play_state>() {
  static const item items[] = {
      {0, u"running"},
      {1, u"paused"},
  };
  static const enum_def def{u"animation-play-state", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::appearance>() {
  // "auto" and "default" are separate codes, 0 and 2, not aliases, so each prints back as it was
  // written.
  static const item items[] = {
      {0, u"auto"},
      {1, u"none"},
      {2, u"default"},
  };
  static const enum_def def{u"appearance", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::border_collapse>() {
  static const item items[] = {
      {0, u"separate"},
      {1, u"collapse"},
  };
  static const enum_def def{u"border-collapse", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::caption_side>() {
  static const item items[] = {
      {0, u"top"},
      {1, u"bottom"},
  };
  static const enum_def def{u"caption-side", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::empty_cells>() {
  static const item items[] = {
      {0, u"show"},
      {1, u"hide"},
  };
  static const enum_def def{u"empty-cells", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::table_layout>() {
  static const item items[] = {
      {0, u"auto"},
      {1, u"fixed"},
  };
  static const enum_def def{u"table-layout", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::border_style>() {
  // The code is the number in the entry, not the position in the list: "double" is the third entry
  // but has code 4, after "dotted" (2) and "dashed" (3). The numbers must stay equal to those of
  // kw::border_style, since nothing here derives one from the other.
  static const item items[] = {
      {0, u"none"},        {1, u"solid"},       {4, u"double"},  {2, u"dotted"}, {3, u"dashed"},
      {5, u"groove"},      {6, u"ridge"},       {7, u"inset"},   {8, u"outset"}, {9, u"glow"},
      {10, u"nwse-hatch"}, {11, u"nesw-hatch"}, {12, u"hidden"},
  };
  static const enum_def def{u"border-style", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::box_sizing>() {
  // The box names have other codes in other tables: "border-box" is 2 here, 0 in the table of
  // kw::clip and 3 in that of kw::clip_box. A code must be compared only with the enum of its own
  // table.
  static const item items[] = {
      {0, u"content-box"},
      {1, u"padding-box"},
      {2, u"border-box"},
  };
  static const enum_def def{u"box-sizing", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::clear>() {
  // "before" and "after" are read as "left" (1) and "right" (2) and print as those. "both" is 3,
  // the two side codes or-ed together.
  static const item items[] = {
      {0, u"none"}, {1, u"left"}, {2, u"right"}, {3, u"both"}, {1, u"before"}, {2, u"after"},
  };
  static const enum_def def{u"clear", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::clip>() {
  static const item items[] = {
      {0, u"border-box"}, {1, u"padding-box"}, {2, u"margin-box"}, {3, u"content-box"}, {4, u"hit-margin-box"},
  };
  static const enum_def def{u"clip", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::clip_box>() {
  // These are the box names of kw::clip with "default" added as 0, but the codes are ordered from
  // the content box outwards, so the two tables cannot stand in for each other.
  static const item items[] = {
      {0, u"default"},    {1, u"content-box"}, {2, u"padding-box"},
      {3, u"border-box"}, {4, u"margin-box"},  {5, u"hit-margin-box"},
  };
  static const enum_def def{u"clip-box", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::content_isolate>() {
  static const item items[] = {
      {0, u"not-isolate"},
      {1, u"isolate"},
  };
  static const enum_def def{u"content-isolate", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::direction>() {
  static const item items[] = {
      {0, u"ltr"},
      {1, u"rtl"},
      {2, u"ttb"},
  };
  static const enum_def def{u"direction", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::display>() {
  // The last four entries share code 8, so after reading, a header group or footer group cannot be
  // told from a plain row group, and each prints as "table-body". That entry must stay ahead of
  // the other three to remain the printed name.
  static const item items[] = {
      {0, u"none"},
      {3, u"block"},
      {1, u"inline"},
      {2, u"inline-block"},
      {5, u"list-item"},
      {4, u"contents"},
      {6, u"table"},
      {7, u"inline-table"},
      {9, u"table-row"},
      {10, u"table-cell"},
      {8, u"table-body"},
      {8, u"table-row-group"},
      {8, u"table-header-group"},
      {8, u"table-footer-group"},
  };
  static const enum_def def{u"display", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::fill_rule>() {
  static const item items[] = {
      {0, u"nonzero"},
      {1, u"evenodd"},
  };
  static const enum_def def{u"fill-rule", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::font_rendering_mode>() {
  // Six keywords give three codes: "enhanced" and "scaleable" are read as "sub-pixel" (0), and
  // "classic" as "snap-pixel" (1). A value read from "classic" therefore prints as "snap-pixel".
  static const item items[] = {
      {0, u"sub-pixel"}, {1, u"snap-pixel"}, {0, u"enhanced"},
      {0, u"scaleable"}, {1, u"classic"},    {2, u"sub-pixel-scaled"},
  };
  static const enum_def def{u"font-rendering-mode", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::font_style>() {
  static const item items[] = {
      {0, u"normal"},
      {1, u"italic"},
      {2, u"oblique"},
  };
  static const enum_def def{u"font-style", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::font_variant_caps>() {
  static const item items[] = {
      {0, u"normal"},          {1, u"small-caps"}, {2, u"all-small-caps"}, {3, u"petite-caps"},
      {4, u"all-petite-caps"}, {5, u"unicase"},    {6, u"titling-caps"},
  };
  static const enum_def def{u"font-variant-caps", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::font_variant_ligatures>() {
  // The keywords that switch a kind on store 0, the same as "normal", so reading "contextual"
  // alone cannot be told from "normal" and prints as "normal". 255 includes the four "no-" bits 1,
  // 2, 4 and 8. A mix such as 1 | 4 = 5 has no entry here and prints as "{unknown}".
  static const item items[] = {
      {0, u"normal"},
      {255, u"none"},
      {0, u"common-ligatures"},
      {1, u"no-common-ligatures"},
      {0, u"discretionary-ligatures"},
      {2, u"no-discretionary-ligatures"},
      {0, u"historical-ligatures"},
      {4, u"no-historical-ligatures"},
      {0, u"contextual"},
      {8, u"no-contextual"},
  };
  static const enum_def def{u"font-variant-ligatures", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::image_attachment>() {
  static const item items[] = {
      {0, u"scroll"},
      {1, u"fixed"},
      {2, u"local"},
  };
  static const enum_def def{u"image-attachment", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::image_rendering_mode>() {
  // "auto" shares code 2 with "optimize-quality" and prints as that keyword. It is not the zero
  // value: that is "default", which "crisp-edges" shares.
  static const item items[] = {
      {0, u"default"},   {0, u"crisp-edges"},      {1, u"optimize-speed"},
      {1, u"pixelated"}, {2, u"optimize-quality"}, {2, u"auto"},
  };
  static const enum_def def{u"image-rendering-mode", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::layer>() {
  static const item items[] = {
      {0, u"auto"},
      {1, u"force"},
      {2, u"disable"},
  };
  static const enum_def def{u"layer", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::list_style_position>() {
  static const item items[] = {
      {0, u"outside"},
      {1, u"inside"},
  };
  static const enum_def def{u"list-style-position", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::list_style_type>() {
  // The codes jump from 9 ("index") to 11 ("tree-line"). A stored 10 has no keyword and prints as
  // "{unknown}".
  static const item items[] = {
      {0, u"none"},        {1, u"disc"},        {2, u"circle"},      {3, u"square"},
      {4, u"decimal"},     {5, u"lower-roman"}, {6, u"upper-roman"}, {7, u"lower-alpha"},
      {8, u"upper-alpha"}, {9, u"index"},       {11, u"tree-line"},
  };
  static const enum_def def{u"list-style-type", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::overflow>() {
  // "none" is the one negative code in this file's tables, so an overflow code must be kept in a
  // signed field and cannot serve directly as an array index. It differs from "visible", which is
  // 0.
  static const item items[] = {
      {0, u"visible"}, {-1, u"none"},         {1, u"hidden"},           {2, u"scroll"},
      {3, u"auto"},    {4, u"hidden-scroll"}, {5, u"scroll-indicator"},
  };
  static const enum_def def{u"overflow", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::overflow_wrap>() {
  static const item items[] = {
      {0, u"normal"},
      {1, u"break-word"},
      {2, u"anywhere"},
  };
  static const enum_def def{u"overflow-wrap", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::overscroll_behavior>() {
  // The codes rise with the list except that "none" is 2 and "contain" is 1, so an ordered
  // comparison must follow the numbers and not the listing.
  static const item items[] = {
      {0, u"auto"},
      {2, u"none"},
      {1, u"contain"},
  };
  static const enum_def def{u"overscroll-behavior", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::pointer_events>() {
  static const item items[] = {
      {0, u"auto"},
      {1, u"none"},
  };
  static const enum_def def{u"pointer-events", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::position>() {
  static const item items[] = {
      {0, u"static"}, {1, u"relative"}, {2, u"absolute"}, {3, u"fixed"}, {4, u"popup"},
  };
  static const enum_def def{u"position", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::stroke_join>() {
  // "round" is 2 here and in the table of kw::stroke_linecap, while code 1 means "bevel" here and
  // "square" there.
  static const item items[] = {
      {0, u"miter"},
      {2, u"round"},
      {1, u"bevel"},
  };
  static const enum_def def{u"stroke-join", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::stroke_linecap>() {
  static const item items[] = {
      {0, u"butt"},
      {2, u"round"},
      {1, u"square"},
  };
  static const enum_def def{u"stroke-linecap", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::text_align>() {
  // "center" is 2 and "right" is 3, though they are listed the other way round. "start" and "end"
  // have codes of their own instead of being aliases of "left" and "right", so the stored value
  // still shows which form was written.
  static const item items[] = {
      {0, u"auto"}, {1, u"left"}, {3, u"right"}, {2, u"center"}, {4, u"justify"}, {5, u"start"}, {6, u"end"},
  };
  static const enum_def def{u"text-align", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::text_decoration>() {
  // The line kinds are single bits, so a union such as underline with overline is 1 | 2 = 3. This
  // table names single bits only, so 3 prints as "{unknown}" and a union has to be printed bit by
  // bit.
  static const item items[] = {
      {0, u"none"},
      {1, u"underline"},
      {2, u"overline"},
      {4, u"line-through"},
  };
  static const enum_def def{u"text-decoration", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::text_decoration_style>() {
  // Code 0 is "solid", a real line style, unlike kw::border_style where 0 is "none". A zero here
  // does not mean that no line is drawn.
  static const item items[] = {
      {0, u"solid"}, {1, u"double"}, {2, u"dotted"}, {3, u"dashed"}, {4, u"wavy"},
  };
  static const enum_def def{u"text-decoration-style", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::text_overflow>() {
  static const item items[] = {
      {0, u"clip"},
      {1, u"ellipsis"},
      {2, u"path-ellipsis"},
  };
  static const enum_def def{u"text-overflow", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::text_transform>() {
  static const item items[] = {
      {0, u"none"},
      {1, u"capitalize"},
      {2, u"uppercase"},
      {3, u"lowercase"},
  };
  static const enum_def def{u"text-tranform", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::vertical_align>() {
  // "auto" (0) and "baseline" (6) are different codes, so a zeroed value does not compare equal to
  // an explicit "baseline".
  static const item items[] = {
      {0, u"auto"},  {1, u"top"},      {2, u"middle"},   {3, u"bottom"},      {4, u"sub"},
      {5, u"super"}, {6, u"baseline"}, {7, u"text-top"}, {8, u"text-bottom"}, {9, u"text-middle"},
  };
  static const enum_def def{u"vertical-align", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::visibility>() {
  // "none" is 3, not 0. A zero code means "visible", so testing the code for nonzero finds the
  // three other states together.
  static const item items[] = {
      {0, u"visible"},
      {1, u"hidden"},
      {2, u"collapse"},
      {3, u"none"},
  };
  static const enum_def def{u"visibility", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::white_space>() {
  // The spellings without a hyphen come first and are the ones printed: "pre-wrap" is read as 3
  // and prints as "prewrap", "no-wrap" is read as 1 and prints as "nowrap".
  static const item items[] = {
      {0, u"normal"}, {1, u"nowrap"}, {2, u"pre"}, {3, u"prewrap"}, {1, u"no-wrap"}, {3, u"pre-wrap"},
  };
  static const enum_def def{u"white-space", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::word_break>() {
  static const item items[] = {
      {0, u"normal"},
      {1, u"keep-all"},
      {2, u"break-all"},
  };
  static const enum_def def{u"word-break", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::line_break>() {
  // "auto" (0) and "normal" (2) are separate states here. "anywhere" is 4, while the same word is
  // 2 in the table of kw::overflow_wrap.
  static const item items[] = {
      {0, u"auto"}, {1, u"loose"}, {2, u"normal"}, {3, u"strict"}, {4, u"anywhere"},
  };
  static const enum_def def{u"line-break", tool::slice<item>(items)};
  return def;
}

template <> const enum_def& enum_def_of<kw::flow>() {
  // Three spellings share code 3 and three share 4, and they print as "horizontal-wrap" and
  // "vertical-wrap". Codes 6, 12 and 15 have no entry and print as "{unknown}". "table-row" is 11
  // here but 9 in the table of kw::display, and "null" is an ordinary keyword with code 14, not a
  // null value.
  static const item items[] = {
      {0, u"default"},  {1, u"vertical"},      {2, u"horizontal"},    {3, u"horizontal-wrap"}, {3, u"horizontal-flow"},
      {3, u"h-flow"},   {4, u"vertical-wrap"}, {4, u"vertical-flow"}, {4, u"v-flow"},          {5, u"grid"},
      {13, u"columns"}, {7, u"table"},         {8, u"table-fixed"},   {11, u"table-row"},      {9, u"stack"},
      {14, u"null"},    {10, u"text"},         {16, u"svg"},          {17, u"svg-element"},
  };
  static const enum_def def{u"flow", tool::slice<item>(items)};
  return def;
}

}  // namespace html
