// Test support for the CSS reader: one-line dumps of values, selector
// chains and rules; a capture of the engine's diagnostics; a property
// setter that records what the property lists hand it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/html/css/html_style_bag.h"
#include "engine/html/css/html_style_def.h"
#include "engine/html/style/html_style_setter.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_value.h"

namespace html {
class document;
class element;
class style;
}  // namespace html

namespace dravin_test {

std::string u8(tool::slice<char16_t> s);
inline std::string u8(const tool::ustring& s) { return u8(s.chars()); }
inline std::string u8(const std::u16string& s) { return u8(tool::slice<char16_t>(s.data(), uint32_t(s.size()))); }
inline std::string u8(const char16_t* s) { return u8(tool::make_slice(s)); }

// A value in one line:
//   undefined, null, <none>, <inherit>, <auto>, <cancel>, true, false
//   12 (an integer; "12u1" with units 1), 1.5 (a float)
//   "text" (a string), name (an identifier), url(..), path(..), icon(..),
//   lib(..), sel(..)
//   12px, 50%, <thin> (lengths; size keywords in angle brackets)
//   0.25s (durations), 0.785398rad (angles), #rrggbbaa (colours),
//   inherit-color, enum(display:8)
//   [a b]0 (arrays with their units), f(a, key=b) (functions),
//   {k=v} (maps), calc (a compiled expression)
std::string dump(const tool::value& v);
std::string dump(tool::slice<tool::value> list);

// A selector chain, compounds from left to right with their combinators:
// "ul > li.x" gives "ul >li[class~x]". Compounds print as tag, #id,
// [attribute op value] for every condition, {state bits in hex}, and the
// structural parts: nth(step,offset), nth-last(step,offset), :only-child,
// :first-of-type, :last-of-type, :only-of-type, has-child(tag),
// has(tag), :bound, lang(x), theme(x), ::pseudo(hex), mark(names),
// not(compound|compound) for the negation list (newest first).
std::string dump_chain(const html::style_def* rule);
// A rule: its chain, then "{...}" with its declarations ("name: items",
// "!" before important ones), "@order", the order key in quotes and
// " media" when it has a condition.
std::string dump_rule(const html::style_def* rule);
std::string dump_list(const html::style_prop_list* list);

// Declarations as a "style" attribute reads them, each assigned in turn to
// the record by the property assignment for the element of the document;
// the result of the last assignment (true for none).
bool declare_inline(html::document* doc, html::element* e, html::style& s, const std::string& text);

// Captures the engine's debug output while it lives: every line as
// "channel level text" (the trailing newline dropped).
class debug_capture {
 public:
  debug_capture();
  ~debug_capture();
  debug_capture(const debug_capture&) = delete;
  debug_capture& operator=(const debug_capture&) = delete;
  std::vector<std::string> lines;

 private:
  tool::debug_output_func previous_;
  void* previous_param_;
};

// Records every declaration a property list applies, as "name: items"
// (with " @bag" when an origin bag came along), and every named value as
// "attr name = v" / "var name = v". Installed while it lives.
class recording_setter : public html::property_setter {
 public:
  recording_setter();
  ~recording_setter() override;
  bool set_property(html::element_context* ctx, html::style* s, int id, tool::slice<tool::value> values,
                    html::style_bag* origin) override;
  void set_named_value(html::style* s, html::named_map map, gool::symbol name, const tool::value& v) override;
  std::vector<std::string> calls;

 private:
  html::property_setter* previous_;
};

}  // namespace dravin_test
