// The scroll manner's options as the scrolling code reads them. Each
// parameter name becomes a key value once per process.
#include "engine/html/style/html_style_record.h"

namespace html {

namespace {

tool::value key(const char16_t* name) { return tool::value(tool::ustring(name), tool::value::string_symbol); }

// The reference points into the style itself, so it must not be kept longer than that style.
const tool::value& manner_of(const style& s, bool vertical) { return vertical ? s.scroll_manner_y : s.scroll_manner_x; }

// A flag parameter: a boolean, a number (not 0) or the words "true" and
// "false"; anything else, or nothing, is `def`.
bool flag_of(const tool::value& v, bool def) {
  if (v.is_bool()) return v.get_bool(def);
  // The number is tested as a double, so a fraction is not cut to 0 first: 0.5 gives true, and so
  // does -1.
  if (v.is_int() || v.is_float()) return v.get_double() != 0;
  if (!v.is_string()) return def;
  const tool::ustring word = v.get_string();
  if (word == u"true") return true;
  if (word == u"false") return false;
  return def;
}

}  // namespace

bool style::scroll_animation(bool vertical) const {
  static const tool::value name = key(u"animation");
  // The other animation flags take this result as their default, so changing the `true` here also
  // changes each of them where its own parameter is absent.
  return flag_of(manner_of(*this, vertical).get_item(name), true);
}

bool style::scroll_home_animation(bool vertical) const {
  static const tool::value name = key(u"home-animation");
  // The parameter's own value wins over the general one in both directions: with "animation" false
  // and "home-animation" true this answers true, and with "home-animation" absent it answers
  // false. The general flag is worked out on each call, even when it is not needed.
  return flag_of(manner_of(*this, vertical).get_item(name), scroll_animation(vertical));
}

bool style::scroll_step_animation(bool vertical) const {
  static const tool::value name = key(u"step-animation");
  return flag_of(manner_of(*this, vertical).get_item(name), scroll_animation(vertical));
}

bool style::scroll_page_animation(bool vertical) const {
  static const tool::value name = key(u"page-animation");
  return flag_of(manner_of(*this, vertical).get_item(name), scroll_animation(vertical));
}

tool::value style::scroll_step(bool vertical) const {
  static const tool::value name = key(u"step");
  // The value is handed over unconverted, so the caller has to tell a length from the word that
  // is_item_wise_step recognises.
  return manner_of(*this, vertical).get_item(name);
}

tool::value style::scroll_page(bool vertical) const {
  static const tool::value name = key(u"page");
  return manner_of(*this, vertical).get_item(name);
}

bool style::is_item_wise_step(const tool::value& option) {
  return option.is_string() && option.get_string() == u"items";
}

bool style::scroll_wheel_animation(bool vertical) const {
  static const tool::value name = key(u"wheel-animation");
  return flag_of(manner_of(*this, vertical).get_item(name), scroll_animation(vertical));
}

length_v style::scroll_wheel_step(bool vertical, const length_v& def) const {
  static const tool::value name = key(u"wheel-step");
  const tool::value v = manner_of(*this, vertical).get_item(name);
  length_v out;
  // The order matters: `out` holds nothing to test until from_value has run. A value that converts
  // but leaves the length undefined also gives `def`.
  if (v.is_undefined() || !out.from_value(v, 1) || !out.is_defined()) return def;
  return out;
}

}  // namespace html
