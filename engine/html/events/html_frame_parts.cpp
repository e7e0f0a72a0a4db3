/*
 * Turns the answer to a hit-test probe into a window-frame code, choosing by the value's type and
 * looking strings up in a fixed name table, with FRAME_NOWHERE as the fallback.
 */
#include "engine/html/events/html_frame_parts.h"

namespace html {

namespace {

struct frame_part_name {
  const char16_t* name;
  int32_t code;
};

// The name "auto" is the one that gives FRAME_BORDER (18); no entry is called "border".
const frame_part_name frame_part_names[] = {
    {u"transparent", FRAME_TRANSPARENT},
    {u"nowhere", FRAME_NOWHERE},
    {u"client", FRAME_CLIENT},
    {u"caption", FRAME_CAPTION},
    {u"sysmenu", FRAME_SYSMENU},
    {u"minbutton", FRAME_MINBUTTON},
    {u"maxbutton", FRAME_MAXBUTTON},
    {u"left", FRAME_LEFT},
    {u"right", FRAME_RIGHT},
    {u"top", FRAME_TOP},
    {u"topleft", FRAME_TOPLEFT},
    {u"topright", FRAME_TOPRIGHT},
    {u"bottom", FRAME_BOTTOM},
    {u"bottomleft", FRAME_BOTTOMLEFT},
    {u"bottomright", FRAME_BOTTOMRIGHT},
    {u"auto", FRAME_BORDER},
    {u"close", FRAME_CLOSE},
};

}  // namespace

int32_t frame_part_code(tool::slice<char16_t> name) {
  for (const frame_part_name& p : frame_part_names)
    if (tool::make_slice(p.name) == name) return p.code;
  return FRAME_NOWHERE;
}

int32_t frame_part_of(const tool::value& answer) {
  if (answer.is_int()) return answer.to_int();
  if (answer.is_string()) {
    // The local string has to stay alive while frame_part_code reads the slice taken from it.
    const tool::ustring s = answer.get_string();
    return frame_part_code(s.chars());
  }
  return FRAME_NOWHERE;
}

}  // namespace html
