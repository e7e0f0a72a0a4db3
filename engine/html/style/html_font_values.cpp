#include "engine/html/style/html_font_values.h"

#include "engine/gool/gool_application.h"
#include "engine/html/css/html_css_keywords.h"
#include "engine/html/css/html_enum_value.h"
#include "engine/html/css/html_font_scope.h"
#include "engine/html/style/properties/html_property_conversions.h"

namespace html {

namespace {

// A whole decimal number (an optional sign, then digits only).
bool whole_number(tool::slice<char16_t> text, int& out) {
  uint32_t i = text.length && (text[0] == u'-' || text[0] == u'+') ? 1 : 0;
  if (i == text.length) return false;
  int64_t n = 0;
  for (; i < text.length; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    n = tool::min<int64_t>(n * 10 + (text[i] - u'0'), INT32_MAX);
  }
  out = int(text[0] == u'-' ? -n : n);
  return true;
}

bool reads_as_inherit(const tool::value& v) {
  return is_marker(v, inherit_units) || (v.is_string() && v.get_string() == u"inherit");
}

// A plain word of the text (an identifier, not quoted text): words that
// follow one another without a comma make one family name.
bool is_word(const tool::value& v) { return v.is_string() && v.units() == tool::value::string_symbol; }

// Adds a name, or a word of the name the text ends in, to a family list.
void add_family_part(tool::ustring& out, tool::slice<char16_t> text, bool joins) {
  if (joins)
    out += u' ';
  else if (out.length() && out.chars().last() != u',')
    out += u',';
  out += text;
}

bool is_stretch_keyword(const tool::ustring& w) {
  static const char16_t* const words[] = {u"ultra-condensed", u"extra-condensed", u"condensed",      u"semi-condensed",
                                          u"semi-expanded",   u"expanded",        u"extra-expanded", u"ultra-expanded"};
  for (const char16_t* k : words)
    if (w == k) return true;
  return false;
}

struct font_walk {
  style& s;
  tool::ustring family;
  bool ended = false;
  bool word_before = false;  // the family ends in a word of this list

  void take(const tool::value& v) {
    if (ended) return;
    if (reads_as_inherit(v)) {
      s.font_family = tool::ustring(u"inherit");
      s.font_size.set_keyword(LK_INHERIT);
      s.line_height.set_keyword(LK_INHERIT);
      s.font_weight = tool::int_v::inherit_value();
      s.font_style = tool::int_v::inherit_value();
      ended = true;
      return;
    }
    if (v.is_array()) {
      const tool::array<tool::value>& list = v.get_array()->elements;
      if (v.units() == 3) {
        if (list.size() > 0) s.font_size.from_value(list[0], LENGTH_DIP);
        if (list.size() > 1) parse_line_height(s.line_height, list[1]);
        return;
      }
      word_before = false;
      for (const tool::value& item : list) take(item);
      word_before = false;
      return;
    }
    if (v.is_length()) {
      if (s.font_size.is_undefined()) s.font_size.from_value(v, LENGTH_DIP);
      return;
    }
    if (v.is_string() && v.units() == tool::value::string_symbol) {
      const tool::ustring word = v.get_string();
      // "normal" stands for any of the style, the variant and the weight
      // that is not given: each not given takes its initial value anyway.
      if (word == u"normal") return;
      if (word == u"small-caps" && s.font_variant_caps.is_undefined()) {
        s.font_variant_caps = int(kw::font_variant_caps::small_caps);
        return;
      }
      // A stretch keyword is a part of the shorthand, not a family name;
      // faces are not chosen by their width.
      if (is_stretch_keyword(word)) return;
    }
    if (s.font_weight.is_undefined() && parse_font_weight(s.font_weight, v)) return;
    if (s.font_style.is_undefined() && set_keyword_in_place<kw::font_style>(s.font_style, v)) return;
    if (!v.is_string()) return;
    const tool::ustring name = v.get_string();
    if (name.chars().match(u"system*")) {
      tool::ustring face;
      float points = 0;
      int weight = 400;
      bool italic = false;
      get_system_font(name, face, points, weight, italic);
      s.font_size.set(points, unit_type::pt);
      s.font_weight = weight;
      s.font_style = italic ? 1 : 0;
      s.font_rendering_mode = 1;
    }
    add_family_part(family, name.chars(), word_before && is_word(v));
    word_before = is_word(v);
  }
};

}  // namespace

void build_font_family_list(tool::slice<tool::value> items, tool::ustring& out) {
  bool word_before = false;
  for (const tool::value& v : items) {
    if (v.is_array()) {
      if (out.length() && out.chars().last() != u',') out += u',';
      build_font_family_list(v.get_array()->elements, out);
      word_before = false;
      continue;
    }
    add_family_part(out, v.to_string().chars(), word_before && is_word(v));
    word_before = is_word(v);
  }
}

bool parse_line_height(length_v& field, const tool::value& v) {
  if (v.is_string() && v.get_string() == u"normal") {
    field.set_keyword(LK_AUTO);
    return true;
  }
  // A line is never less than nothing tall: a negative height is ignored.
  if (is_negative_amount(v)) return false;
  return field.from_value(v, LENGTH_FRACTION);
}

bool parse_font_weight(tool::int_v& field, const tool::value& v) {
  if (is_marker(v, inherit_units)) {
    field = tool::int_v::inherit_value();
    return true;
  }
  if (v.is_int()) {
    field = v.get_int(0);
    return true;
  }
  if (!v.is_string()) return false;
  const tool::ustring text = v.get_string();
  static const struct {
    const char16_t* name;
    int weight;
  } words[] = {{u"bold", 700}, {u"normal", 400}, {u"bolder", 900}, {u"lighter", 200}};
  for (const auto& w : words)
    if (text == w.name) {
      field = w.weight;
      return true;
    }
  int n = 0;
  if (!whole_number(text.chars(), n)) return false;
  field = n;
  return true;
}

bool parse_font_variant(style& s, tool::slice<tool::value> items) {
  int taken = 0;
  for (const tool::value& v : items) {
    enum_v<kw::font_variant_ligatures> flags;
    if (flags.merge_keyword(v)) {
      s.font_variant_ligatures.merge(flags);
      ++taken;
    } else if (set_keyword_in_place<kw::font_variant_caps>(s.font_variant_caps, v)) {
      ++taken;
    }
  }
  return taken > 0;
}

void get_system_font(const tool::ustring& name, tool::ustring& family, float& size, int& weight, bool& italic) {
  if (gool::application* a = gool::app())
    a->get_system_font(name, family, size, weight, italic);
  else
    gool::system_font(name, family, size, weight, italic);
}

void parse_font_shorthand(document* doc, style& s, tool::slice<tool::value> items) {
  s.font_family = tool::ustring();
  s.font_size = length_v();
  s.font_weight = tool::int_v();
  s.font_style = tool::int_v();
  s.line_height = length_v();
  s.font_variant_caps = tool::int_v();
  font_walk walk{s, tool::ustring()};
  for (const tool::value& v : items) walk.take(v);
  if (walk.ended) return;
  // What the list leaves out takes its initial value, as every shorthand
  // gives its parts: a line-height or weight set before (by this
  // declaration list, a rule of the element or inheritance) no longer
  // shows through.
  if (s.line_height.is_undefined()) s.line_height.set_keyword(LK_AUTO);
  if (s.font_weight.is_undefined()) s.font_weight = 400;
  if (s.font_style.is_undefined()) s.font_style = int(kw::font_style::normal);
  if (s.font_variant_caps.is_undefined()) s.font_variant_caps = int(kw::font_variant_caps::normal);
  if (walk.family.length()) s.font_family = interned_wide(doc, document_font_families(doc, walk.family));
  if (s.font_family.length() && s.font_size.is_defined()) return;
  tool::ustring face = walk.family;
  float points = 0;
  int weight = 400;
  bool italic = false;
  get_system_font(walk.family, face, points, weight, italic);
  if (!s.font_family.length()) s.font_family = interned_wide(doc, face);
  if (s.font_size.is_undefined()) s.font_size.set(points, unit_type::dip);
}

}  // namespace html
