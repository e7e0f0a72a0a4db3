#include "engine/html/style/html_mapping_values.h"

#include "engine/html/css/html_css_values.h"
#include "engine/tool/tl_ustring.h"

namespace html {

namespace {

struct group_name {
  const char* name;
  mapping_v::group g;
};
// The order the text form lists the parts in.
const group_name written_order[] = {
    {"margin", mapping_v::MARGIN},
    {"padding", mapping_v::PADDING},
    {"border", mapping_v::BORDER},
    {"background-image", mapping_v::BACKGROUND_IMAGE},
    {"background-position", mapping_v::BACKGROUND_POSITION},
    {"foreground-image", mapping_v::FOREGROUND_IMAGE},
    {"foreground-position", mapping_v::FOREGROUND_POSITION},
    {"layout", mapping_v::LAYOUT},
    {"list-style-image", mapping_v::LIST_STYLE_IMAGE},
    {"alignment", mapping_v::ALIGNMENT},
};

struct code_name {
  const char16_t* name;
  uint32_t code;
};
const code_name code_names[] = {
    {u"none", mapping_v::NONE},
    {u"inherit", mapping_v::INHERIT},
    {u"left-to-right", mapping_v::LEFT_TO_RIGHT},
    {u"top-to-right", mapping_v::TOP_TO_RIGHT},
};

bool code_of(tool::slice<char16_t> text, uint32_t& code) {
  for (const code_name& c : code_names)
    if (text == tool::make_slice(c.name)) {
      code = c.code;
      return true;
    }
  return false;
}

// The parts one parameter of a mapping call names into `word`.
bool apply_part(mapping_v& word, const tool::value& param, uint32_t code) {
  if (!param.is_string()) return false;
  const tool::ustring text = param.get_string();
  struct part {
    const char16_t* name;
    mapping_v::group first, second;
  };
  static const part parts[] = {
      {u"margin", mapping_v::MARGIN, mapping_v::MARGIN},
      {u"padding", mapping_v::PADDING, mapping_v::PADDING},
      {u"border", mapping_v::BORDER, mapping_v::BORDER},
      {u"background", mapping_v::BACKGROUND_IMAGE, mapping_v::BACKGROUND_POSITION},
      {u"background-image", mapping_v::BACKGROUND_IMAGE, mapping_v::BACKGROUND_IMAGE},
      {u"background-position", mapping_v::BACKGROUND_POSITION, mapping_v::BACKGROUND_POSITION},
      {u"foreground", mapping_v::FOREGROUND_IMAGE, mapping_v::FOREGROUND_POSITION},
      {u"foreground-image", mapping_v::FOREGROUND_IMAGE, mapping_v::FOREGROUND_IMAGE},
      {u"foreground-position", mapping_v::FOREGROUND_POSITION, mapping_v::FOREGROUND_POSITION},
      {u"list-style-image", mapping_v::LIST_STYLE_IMAGE, mapping_v::LIST_STYLE_IMAGE},
      {u"layout", mapping_v::LAYOUT, mapping_v::LAYOUT},
      {u"alignment", mapping_v::ALIGNMENT, mapping_v::ALIGNMENT},
  };
  for (const part& p : parts)
    if (text == p.name) {
      word.set(p.first, code);
      word.set(p.second, code);
      return true;
    }
  return false;
}

}  // namespace

void mapping_v::set_all(uint32_t c) {
  word = 0;
  for (int g = 0; g < GROUP_COUNT; ++g) set(group(g), c);
}

void mapping_v::write_group(tool::string& out, uint32_t c, const char* name) const {
  bool any = false;
  for (int g = 0; g < GROUP_COUNT; ++g) any = any || get(group(g)) == (c & 7u);
  if (!any) return;
  if (out.length()) out += ' ';
  out += tool::make_slice(name);
  out += '(';
  bool first = true;
  for (const group_name& n : written_order) {
    if (get(n.g) != (c & 7u)) continue;
    if (!first) out += ',';
    out += tool::make_slice(n.name);
    first = false;
  }
  out += tool::make_slice(") ");
}

tool::string mapping_v::to_text() const {
  tool::string out;
  write_group(out, INHERIT, "inherit");
  write_group(out, NONE, "none");
  write_group(out, LEFT_TO_RIGHT, "left-to-right");
  write_group(out, TOP_TO_RIGHT, "top-to-right");
  return out;
}

bool parse_mapping(tool::t_value<int, 0, 0, 0>& field, tool::slice<tool::value> items) {
  for (const tool::value& v : items) {
    mapping_v word;
    uint32_t code = 0;
    if (is_none_value(v)) {
      word.set_all(mapping_v::NONE);
    } else if (is_inherit_value(v)) {
      word.set_all(mapping_v::INHERIT);
    } else if (v.is_string() && !v.is_function()) {
      const tool::ustring text = v.get_string();
      if (text != u"left-to-right" && text != u"top-to-right") return false;
      word.set_all(text == u"left-to-right" ? mapping_v::LEFT_TO_RIGHT : mapping_v::TOP_TO_RIGHT);
    } else if (v.is_function() && code_of(v.get_function()->name.chars(), code)) {
      const tool::function_value* f = v.get_function();
      for (int i = 0; i < f->params.size(); ++i)
        if (!apply_part(word, f->params.value(i), code)) return false;
    } else {
      return false;
    }
    field = int(word.word);
  }
  return true;
}

}  // namespace html
