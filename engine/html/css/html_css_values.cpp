// Reading CSS values: the declaration reader, the generic readers, calc()
// and the small value helpers.
#include "engine/html/css/html_css_values.h"

#include <cmath>

#include "engine/gool/gool_color_text.h"
#include "engine/html/base/html_debug.h"
#include "engine/html/css/html_style_bag.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_url.h"
#include "engine/tool/eval/tl_eval_parser.h"
#include "engine/tool/tl_ustring.h"

namespace html {

namespace {

using tok = css_token::kind;

constexpr double pi = 3.14159265358979323846;

tool::slice<char16_t> text_of(selector_source& s) { return s.token_text(); }

// A scope passed by the caller wins over the document's own style bag. The result is null when
// there is neither, so callers must test it.
style_bag* scope_of(document* doc, style_bag* scope) {
  if (scope) return scope;
  return doc ? &doc->get_style_bag() : nullptr;
}

// Without a scope and without a document there is no bag to ask, and the result stays undefined.
tool::value constant_of(document* doc, style_bag* scope, tool::slice<char16_t> name) {
  tool::value v;
  if (style_bag* b = scope_of(doc, scope)) b->get_const(v, name);
  return v;
}

// An integer from the token text, base 10 with its sign; 0 without digits.
// Values beyond 32 bits saturate.
int integer_of(tool::slice<char16_t> text) {
  bool any = false;
  const int64_t n = tool::parse_int64(text, 10, any);
  if (!any) return 0;
  // The limits are applied while the number is still 64 bits wide, because narrowing first would
  // change it: 3000000000 becomes INT32_MAX and not a negative number.
  if (n > INT32_MAX) return INT32_MAX;
  if (n < INT32_MIN) return INT32_MIN;
  return int(n);
}

double number_of(tool::slice<char16_t> text) {
  bool read = false;
  const double d = tool::parse_double(text, read);
  return read ? d : 0.0;
}

// The number and the unit text of a number token.
double split_number(tool::slice<char16_t> text, tool::slice<char16_t>& unit) {
  bool read = false;
  // parse_double moves the start of the slice past the number, so what is left of the copy is the
  // unit: "12px" gives 12 and "px".
  tool::slice<char16_t> rest = text;
  const double d = tool::parse_double(rest, read);
  unit = rest;
  return read ? d : 0.0;
}

tool::value duration_of(tool::slice<char16_t> text) {
  tool::slice<char16_t> unit;
  double d = split_number(text, unit);
  // Only the first letter of the unit is looked at. "250ms" starts with "m" and becomes 0.25
  // seconds; "2s" stays 2.
  if (unit.length && unit[0] == u'm') d /= 1000.0;
  return tool::value::make_duration(d, tool::value::unit_s, true);
}

// Converts to radians whatever the written unit: "90deg" is 90 * 2 * pi / 360, about 1.5708, and
// "0.25turn" gives the same. The unit must match exactly; with no unit or another one the result
// is false and the output is left as it was.
bool angle_of(tool::slice<char16_t> text, tool::value& out) {
  tool::slice<char16_t> unit;
  const double d = split_number(text, unit);
  auto is = [&unit](const char16_t* u) { return unit == tool::make_slice(u); };
  double r;
  if (is(u"deg"))
    r = d * 2 * pi / 360.0;
  else if (is(u"grad"))
    r = d * 2 * pi / 400.0;
  else if (is(u"rad"))
    r = d;
  else if (is(u"turn"))
    r = d * 2 * pi;
  else
    return false;
  out = tool::value::make_angle(r, tool::value::unit_rad, true);
  return true;
}

// The reference is resolved against the base here, at reading time, so the stored value no longer
// depends on which sheet it came from.
tool::value combined_url(const tool::string& base, tool::slice<char16_t> text) {
  const tool::string ref(text);
  return url_value(tool::ustring(html::combine_url(base.chars(), ref.chars())));
}

// Also used as a probe: an undefined result means that the text is no colour, and callers then try
// other readings. The packed word is stored as it is, and color_from_value turns it back with
// from_word.
tool::value color_token_value(tool::slice<char16_t> text) {
  const gool::color_v c = color_from_text(text);
  if (c.is_undefined()) return tool::value();
  return tool::value::make_color(c.word());
}

// An identifier of a declaration: none, inherit and auto (exact case),
// currentcolor (any case), a colour, a size keyword, else an identifier.
tool::value declaration_identifier(tool::slice<char16_t> text) {
  // "none" and "inherit" have to be tested before the colour reading below, because
  // color_from_text accepts both words and would turn them into colours.
  if (text == tool::make_slice(u"none")) return none_value();
  if (text == tool::make_slice(u"inherit")) return inherit_value();
  if (text == tool::make_slice(u"auto")) return auto_value();
  // Kept as a function value without arguments, not as a colour, since the actual colour is not
  // known while reading.
  if (tool::equal_ignore_case(text, u"currentcolor")) return tool::value::make_function(tool::ustring(u"currentcolor"));
  const tool::value c = color_token_value(text);
  if (c.is_defined()) return c;
  length_v size;
  if (size.parse_keyword(text)) return size.to_value();
  return tool::value(text, tool::value::string_symbol);
}

// Skips the rest of a declaration: up to ";" (consumed), "}" (given back)
// or the end of the text.
void skip_declaration_rest(selector_source& s) {
  for (;;) {
    const int t = s.get_value_token();
    if (t == tok::end_of_text || t == ';') return;
    if (t == '}') {
      s.unget();
      return;
    }
  }
}

// The values of a token that the declaration reader and the generic
// readers convert alike; false for other tokens and for texts that give no
// value.
bool common_token_value(int t, const tool::string& base, selector_source& s, tool::value& out) {
  const tool::slice<char16_t> text = text_of(s);
  switch (t) {
    case tok::string:
    // Units 0 mark plain text. Words that stand as identifiers get string_symbol instead, so a
    // quoted "red" and a bare word stay distinguishable.
    case tok::selector: out = tool::value(text, 0); return true;
    case tok::url: out = combined_url(base, text); return true;
    case tok::path: out = path_value(tool::ustring(text)); return true;
    case tok::icon: out = icon_value(tool::ustring(text)); return true;
    case tok::library: out = library_value(tool::ustring(tool::trim(text))); return true;
    case tok::integer: out = tool::value(integer_of(text)); return true;
    case tok::real: out = tool::value(number_of(text)); return true;
    case tok::duration: out = duration_of(text); return true;
    case tok::resolution: out = resolution_value(integer_of(text)); return true;
    // The one case where a known token kind can still fail: a dimension that length_v cannot read
    // gives an undefined value, and the caller treats it like an unknown token.
    case tok::dimension: out = length_from_text(text); return out.is_defined();
    default: return false;
  }
}

}  // namespace

// --- the declaration reader ------------------------------------------------------------------

bool parse_value(document* doc, const tool::string& base_url, selector_source& s, tool::array<tool::value>& out,
                 uint8_t& important, style_bag* scope) {
  // Reads one token, or a whole function, and appends what it gives to the list. That can be
  // nothing, one value, or several when a constant holds an array.
  const int t = s.get_value_token();
  const tool::slice<char16_t> text = text_of(s);
  tool::value v;
  switch (t) {
    case ';':
    case '}':
    case ',':
    // A terminator is given back and counts as success with nothing added. A caller that loops
    // must therefore take the terminator itself, as parse_value_list does, or it would never
    // advance.
    case tok::end_of_text: s.unget(); return true;
    case tok::important: important = 1; return true;
    case tok::name: out.push(declaration_identifier(text)); return true;
    case tok::color:
      v = color_token_value(text);
      // Leaving the switch leads to the failure path at the end, which drops the rest of the
      // declaration.
      if (v.is_undefined()) break;
      out.push(v);
      return true;
    case tok::calc: {
      const tool::ustring expr(text);
      if (read_calc_expression(doc, scope, base_url, s, expr.chars(), out)) return true;
      break;
    }
    case tok::function:
      if (!read_function_value(doc, base_url, s, v)) break;
      out.push(v);
      return true;
    case tok::at_name: {
      // A list that already holds 32 values takes no further constant: the reference is reported
      // and adds nothing, but the declaration goes on as if it had been read.
      if (out.size() >= 32) {
        TOOL_REPORT("false");
        return true;
      }
      const tool::value c = constant_of(doc, scope, text);
      // An array constant is spread into the list, as if its items had been written out in place.
      // An undefined constant adds nothing and is not an error here, unlike in read_value.
      if (c.is_array()) {
        for (const tool::value& item : c.get_array()->elements) out.push(item);
      } else if (c.is_defined()) {
        out.push(c);
      }
      return true;
    }
    default:
      if (common_token_value(t, base_url, s, v)) {
        out.push(v);
        return true;
      }
      break;
  }
  // Angles at the top level, every other token and a function that cannot
  // be read: the rest of the declaration is skipped and it fails.
  if (t != tok::end_of_text) skip_declaration_rest(s);
  return false;
}

// Values collect in a group, and each comma closes one. "a b, c" gives two arrays, [a b] with
// units 0 and [c] with units 1, the units marking the last group. Without commas the values of the
// group are delivered flat.
bool parse_value_list(document* doc, const tool::string& base_url, selector_source& s, tool::array<tool::value>& out,
                      uint8_t& important, style_bag* scope, int mode) {
  tool::array<tool::value> result;
  tool::array<tool::value> group;
  // Mode 2 starts the count at one, so that even a list without commas is delivered as a group: "a
  // b" becomes one array with units 1.
  int commas = mode == 2 ? 1 : 0;
  for (;;) {
    const int t = s.get_value_token();
    if (t == ',') {
      result.push(tool::value::make_array(group, 0));
      ++commas;
      group.clear();
      continue;
    }
    if (t == '/') {
      // With nothing in front of it, the slash has no left side to pair with. It has been
      // consumed, so the caller goes on with what follows it.
      if (!group.size()) break;  // the slash ends the list
      tool::array<tool::value> pair;
      // The slash binds only the value just before it and the one after: "1px 10px/20px" gives 1px
      // and an array [10px 20px] with units 3. The left value is taken out of the group and the
      // pair put in its place.
      pair.push(group.last());
      group.pop(1);
      uint8_t pair_important = 0;
      // An important mark directly after a slash is refused, because the pair would have no right
      // side.
      if (!parse_value(doc, base_url, s, pair, pair_important, scope) || pair_important) return false;
      group.push(tool::value::make_array(pair, 3));
      continue;
    }
    if (t == ';' || t == '}') {
      s.unget();
      break;
    }
    if (t == tok::end_of_text) break;
    // The token was read only to look for separators; parse_value reads it again.
    s.unget();
    if (!parse_value(doc, base_url, s, group, important, scope)) return false;
  }
  // Closes the last group, which no comma ended. After a trailing comma this group is empty.
  if (commas) result.push(tool::value::make_array(group, 1));
  if (!result.size()) result = group;
  out.push(result);
  return true;
}

// --- the generic readers ------------------------------------------------------------------------

bool read_value(document* doc, const tool::string& base_url, selector_source& s, tool::value& out) {
  // Reads a single value. Unlike the declaration reader it knows true, false and null, accepts
  // angles, and leaves skipping after a failure to the caller.
  const int t = s.get_value_token();
  const tool::slice<char16_t> text = text_of(s);
  switch (t) {
    case tok::name: {
      // The order decides ambiguous words: the three literals, then colours, then lengths, then
      // plain text. The branches with empty bodies are matches whose value was already assigned in
      // the condition, so a name token always succeeds.
      if (text == tool::make_slice(u"true"))
        out = tool::value(true);
      else if (text == tool::make_slice(u"false"))
        out = tool::value(false);
      else if (text == tool::make_slice(u"null"))
        out = tool::value::make_null();
      else if ((out = color_token_value(text)).is_defined()) {
      } else if ((out = length_from_text(text)).is_defined()) {
      } else {
        out = tool::value(text, 0);
      }
      return true;
    }
    // Looked up in the document's bag only, as no scope is passed in. An undefined constant is a
    // failure here.
    case tok::at_name: out = constant_of(doc, nullptr, text); return out.is_defined();
    case tok::angle: return angle_of(text, out);
    case tok::function: return read_function_value(doc, base_url, s, out);
    case tok::color: out = color_token_value(text); return out.is_defined();
    default: return common_token_value(t, base_url, s, out);
  }
}

namespace {

// The common loop behind the three public readers. The attribute form is stricter: it needs a
// closing token, refuses angles and ends at the first constant. Only the variable form accepts
// commas.
bool read_statement(document* doc, const tool::string& base_url, selector_source& s, tool::value& out, style_bag* bag,
                    bool attribute_form, bool commas = false) {
  // Commas of a variable's statement (a list: "a b, c") make comma groups,
  // as a declaration's do: arrays with units 0 and, the last, 1, in a
  // spread list.
  tool::array<tool::value> groups;
  // Units 4 mark a list built by append_value, whose items become the items of the group. Any
  // other defined value, including an array with other units, is wrapped as one item, and an
  // undefined one gives an empty group.
  auto group_of = [](const tool::value& v, uint32_t units) {
    if (v.is_array() && v.units() == 4) return tool::value::make_array(v.get_array()->elements, units);
    tool::value one[1] = {v};
    return tool::value::make_array(tool::slice<tool::value>(one, v.is_defined() ? 1 : 0), units);
  };
  // Without a comma the value is left as it was collected. After "a b, c" it becomes an array with
  // units 4 that holds [a b] with units 0 and [c] with units 1.
  auto finished = [&]() {
    if (groups.size()) {
      groups.push(group_of(out, 1));
      out = tool::value::make_array(groups, 4);
    }
    return true;
  };
  for (;;) {
    const int t = s.get_value_token();
    const tool::slice<char16_t> text = text_of(s);
    tool::value v;
    switch (t) {
      // Running out of text ends a statement normally, but an attribute must be closed by a token,
      // so there it is a failure.
      case tok::end_of_text: return !attribute_form && finished();
      case ')':
      // The closing token is given back for the caller to see, while ";" is consumed as part of
      // the statement.
      case '}': s.unget(); return finished();
      case ';': return finished();
      case ',':
        if (!commas) break;
        groups.push(group_of(out, 0));
        // The collected value moved into its group, so the next one starts from undefined again.
        out = tool::value();
        continue;
      case tok::name:
        // Tested before colours, because the colour reading would accept "none" and turn it into a
        // colour.
        if (text == tool::make_slice(u"none"))
          v = none_value();
        else if ((v = color_token_value(text)).is_undefined())
          v = tool::value(text, tool::value::string_symbol);
        append_value(out, v);
        continue;
      case tok::at_name: {
        const tool::value c = constant_of(doc, bag, text);
        // A copy: later items are appended to it, and the constant's own
        // array must stay as defined.
        out = c.is_array() ? tool::value::make_array(c.get_array()->elements, c.units()) : c;
        if (attribute_form) return true;
        continue;
      }
      case tok::color:
        v = color_token_value(text);
        // A colour token that cannot be read is kept as plain text; the statement does not fail
        // over it.
        if (v.is_undefined()) v = tool::value(text, 0);
        append_value(out, v);
        continue;
      case tok::angle:
        if (attribute_form || !angle_of(text, v)) break;
        append_value(out, v);
        continue;
      case tok::function:
        if (!read_function_value(doc, base_url, s, v)) break;
        append_value(out, v);
        continue;
      default:
        if (!common_token_value(t, base_url, s, v)) break;
        append_value(out, v);
        continue;
    }
    // Recovery: the rest of the statement is skipped.
    if (t != tok::end_of_text && t != ';') {
      if (t == '}')
        s.unget();
      else
        skip_declaration_rest(s);
    }
    // The output may already hold items read before the bad token, so callers must go by the
    // result and not by whether the value is defined.
    return false;
  }
}

}  // namespace

// A comma is an error in this form and drops the rest of the statement.
bool read_statement_values(document* doc, const tool::string& base_url, selector_source& s, tool::value& out,
                           style_bag* bag) {
  return read_statement(doc, base_url, s, out, bag, false);
}

// The form that keeps comma groups, so a variable's list has the same group arrays as a list
// written directly in a declaration.
bool read_variable_values(document* doc, const tool::string& base_url, selector_source& s, tool::value& out,
                          style_bag* bag) {
  return read_statement(doc, base_url, s, out, bag, false, true);
}

bool read_attribute_values(document* doc, const tool::string& base_url, selector_source& s, tool::value& out,
                           style_bag* bag) {
  return read_statement(doc, base_url, s, out, bag, true);
}

bool read_function_value(document* doc, const tool::string& base_url, selector_source& s, tool::value& out) {
  // Arguments can contain calls again, so the depth of the recursion is bounded by the guard;
  // beyond the limit the call fails instead of going deeper.
  selector_source::nesting_guard level(s);
  if (!level.ok()) return false;
  tool::value fn = tool::value::make_function(tool::ustring(text_of(s)));
  for (;;) {
    const int t = s.get_value_token();
    if (t == ')') break;
    // Commas only separate, so empty arguments vanish: f(a,,b) has two arguments.
    if (t == ',') continue;
    if (t == tok::end_of_text) return false;
    s.unget();
    tool::ustring name;
    tool::value arg;
    if (!read_function_argument(doc, base_url, s, name, arg)) return false;
    // A named argument gets its name as a symbol key. An unnamed one is added under an undefined
    // key, and is later found by its position.
    if (name.length())
      fn.set_item(tool::value(name, tool::value::string_symbol), arg);
    else
      fn.set_item(tool::value(), arg);
  }
  // Written only once the closing bracket was found, so a call that fails part way leaves the
  // output untouched.
  out = fn;
  return true;
}

// Collects the items of one argument up to the next comma or closing bracket. No item gives an
// undefined value, one gives the item itself, and several give an array with units 1. The name is
// set only when a "name:" prefix was found.
bool read_function_argument(document* doc, const tool::string& base_url, selector_source& s, tool::ustring& name,
                            tool::value& out) {
  selector_source::nesting_guard level(s);
  if (!level.ok()) return false;
  tool::array<tool::value> items;
  auto collected = [&items]() {
    if (!items.size()) return tool::value();
    if (items.size() == 1) return items[0];
    return tool::value::make_array(items, 1);
  };
  for (;;) {
    const int t = s.get_value_token();
    switch (t) {
      case ')':
      case ',':
        // The terminator belongs to read_function_value, which uses it to go on or to finish. In
        // the nested call for a slash it also ends the outer argument.
        s.unget();
        out = collected();
        return true;
      case '/': {
        // Unlike in a declaration, the slash takes everything on both sides: "a b / c d" gives [[a
        // b] [c d]] with units 3. The right side is read by recursion, so "a/b/c" nests as [a [b
        // c]].
        tool::value pair[2];
        pair[0] = collected();
        tool::ustring unused;
        if (!read_function_argument(doc, base_url, s, unused, pair[1])) return false;
        items.clear();
        items.push(tool::value::make_array(tool::slice<tool::value>(pair), 3));
        continue;
      }
      case tok::name: {
        // Copied before looking ahead, because the next read makes another token current.
        const tool::ustring n(text_of(s));
        // A colon right after the word makes it the name of the argument, as in "width: 10px". Any
        // other token is given back and the word itself becomes an item.
        if (s.get_name_token() == ':') {
          name = n;
          tool::value v;
          if (!read_value(doc, base_url, s, v)) return false;
          items.push(v);
        } else {
          s.unget();
          tool::value v;
          value_from_name(v, n.chars());
          items.push(v);
        }
        continue;
      }
      // An undefined constant still takes its place among the items, so the ones after it keep
      // their positions.
      case tok::at_name: items.push(constant_of(doc, nullptr, text_of(s))); continue;
      case tok::end_of_text: return false;
      case ';':
      case '}':
        // The end of the declaration or block: left for the caller.
        s.unget();
        return false;
      default: {
        s.unget();
        tool::value v;
        if (!read_value(doc, base_url, s, v)) return false;
        items.push(v);
        continue;
      }
    }
  }
}

// Compiles the expression but does not evaluate it: the value added to the list is an object that
// holds the code. On a parse error nothing is added, and parse_value then skips the rest of the
// declaration.
bool read_calc_expression(document* owner, style_bag* bag, const tool::string& source_url, selector_source& s,
                          tool::slice<char16_t> text, tool::array<tool::value>& out) {
  tool::handle<tool::eval::conduit> code = new tool::eval::conduit();
  // The calc text began on the line where its token started.
  const int line = s.token_start_line();
  try {
    tool::eval::parser p(code, source_url, line, bag);
    p.compile_program(text);
  } catch (const tool::eval::parse_error& e) {
    // The compiler counts the lines it reports from one past the first line
    // it was given.
    debug_printf(DEBUG_EXPRESSIONS, 2, "%S at (%s(%d)\n", e.message.c_str(), source_url.c_str(), e.line - 1);
    return false;
  }
  out.push(tool::value::make_object(code));
  return true;
}

// Reads only the first value of the text: "10px 20px" gives 10px. Relative URLs are resolved
// against the document's address, or against an empty base without a document.
bool value_from_text(document* doc, tool::slice<char16_t> text, tool::value& out) {
  const tool::string url = doc ? doc->get_url().src : tool::string();
  selector_source s(text, url, 1);
  return read_value(doc, url, s, out);
}

bool value_from_utf8(document* doc, tool::slice<char> text, tool::value& out) {
  const tool::ustring wide(text);
  return value_from_text(doc, wide.chars(), out);
}

void value_from_name(tool::value& out, tool::slice<char16_t> name) {
  // Names that start with two dashes are variable names and are kept as symbols before other
  // readings are tried.
  if (name.length >= 2 && name[0] == u'-' && name[1] == u'-') {
    out = tool::value(name, tool::value::string_symbol);
    return;
  }
  // Must come before the colour reading at the end, which would accept "none" as a colour.
  if (name == tool::make_slice(u"none")) {
    out = none_value();
    return;
  }
  // Size keywords are tried before colours here, while declaration_identifier tries colours first.
  // "auto" gets no branch of its own and takes the ordinary path, so it does not become
  // auto_value().
  length_v size;
  if (size.parse_keyword(name)) {
    // An integer whose units are the length's unit code.
    out = tool::value(size.num(), uint32_t(size.unit));
    return;
  }
  const tool::value c = color_token_value(name);
  if (c.is_defined())
    out = c;
  else
    out = tool::value(name, tool::value::string_symbol);
}

// Returns 0 on success and 2 when the text cannot be read. The target may be null, in which case
// the text is only checked.
int apply_value_text(document* doc, style_prop_list* target, selector_source& s, int property_id) {
  const tool::string url = doc ? doc->get_url().src : tool::string();
  tool::array<tool::value> list;
  uint8_t important = 0;
  if (!parse_value_list(doc, url, s, list, important, nullptr, 0)) return 2;
  if (target) {
    // A single value is stored bare; several values, or none at all, are stored as an array with
    // units 0.
    if (list.size() == 1)
      target->set(property_id, list[0], false);
    else
      target->set(property_id, tool::value::make_array(list, 0), false);
  }
  return 0;
}

// --- small constructors ------------------------------------------------------------------------

tool::value none_value() { return tool::value::make_raw(tool::value::t_null, none_units, 0); }
// The none, inherit and auto values are all of type t_null and differ only in their units, so a
// bare is_null() test cannot tell them apart.
tool::value inherit_value() { return tool::value::make_raw(tool::value::t_null, inherit_units, 0); }
tool::value auto_value() { return tool::value::make_raw(tool::value::t_null, auto_units, 0); }
// The units tell what kind of text a string holds: 3 a URL, 5 a library, 6 a path, 7 an icon. They
// must stay in step with the tests such as is_url_value further down.
tool::value url_value(const tool::ustring& text) { return tool::value(text, 3); }
tool::value path_value(const tool::ustring& text) { return tool::value(text, 6); }
tool::value library_value(const tool::ustring& text) { return tool::value(text, 5); }
tool::value icon_value(const tool::ustring& text) { return tool::value(text, 7); }
tool::value resolution_value(int dpi) { return tool::value(dpi, 1); }

tool::value array_value(tool::array_value* a, uint32_t units) {
  tool::value v;
  if (!a) return v;
  // The reference is counted by hand, because the pointer is put into the raw value afterwards.
  // The caller keeps its own reference. A null array gives an undefined value.
  a->add_ref();
  v = tool::value::make_raw(tool::value::t_array, units, 0);
  v._ptr(a);
  return v;
}

// The length form of auto. Code 11 is the one is_auto_value looks for, so both forms pass that
// test.
tool::value auto_length() { return tool::value::make_raw(tool::value::t_length, tool::value::named, 11); }

// Grows a value step by step: undefined becomes the item itself, a single value becomes an array
// with units 4, and an array gets the item at its end. The array is changed in place, so it must
// not be shared with another holder.
void append_value(tool::value& list, const tool::value& item) {
  if (list.is_array()) {
    list.get_array()->elements.push(item);
  } else if (list.is_defined()) {
    tool::value first[1] = {list};
    list = tool::value::make_array(tool::slice<tool::value>(first), 4);
    list.get_array()->elements.push(item);
  } else {
    list = item;
  }
}

// --- tests on values -----------------------------------------------------------------------

namespace {
bool is_size_keyword(const tool::value& v, int code) {
  return v.type() == tool::value::t_length && v.units() == tool::value::named && v._i() == code;
}
bool is_string_of(const tool::value& v, uint32_t units) { return v.is_string() && v.units() == units; }
}  // namespace

// Inherit has two forms, the null value from inherit_value and the named length with code 12, and
// both must be recognised.
bool is_inherit_value(const tool::value& v) {
  return (v.is_null() && v.units() == inherit_units) || is_size_keyword(v, 12);
}
bool is_none_value(const tool::value& v) { return v.is_null() && v.units() == none_units; }
bool is_auto_value(const tool::value& v) { return (v.is_null() && v.units() == auto_units) || is_size_keyword(v, 11); }
// Any length counts, and of the plain numbers only the integer 0; a real 0.0 does not.
bool is_offset_value(const tool::value& v) { return v.type() == tool::value::t_length || (v.is_int() && v._i() == 0); }
bool is_url_value(const tool::value& v) { return is_string_of(v, 3); }
bool is_library_value(const tool::value& v) { return is_string_of(v, 5); }
bool is_path_value(const tool::value& v) { return is_string_of(v, 6); }
bool is_icon_value(const tool::value& v) { return is_string_of(v, 7); }
bool is_selector_value(const tool::value& v) { return is_string_of(v, 4); }
bool is_angle_value(const tool::value& v) { return v.is_angle(); }
bool is_length_value(const tool::value& v) { return v.is_length(); }
// A percentage is stored as a length with units pr, so is_number alone would not find it.
bool is_number_or_percent(const tool::value& v) {
  return v.is_number() || (v.type() == tool::value::t_length && v.units() == tool::value::pr);
}
// On failure the output keeps its former value, so a caller can set a default beforehand.
bool value_to_float(float& out, const tool::value& v) {
  if (!v.is_number()) return false;
  out = float(v.get_double());
  return true;
}

// --- function values -------------------------------------------------------------------------

namespace {
// The arguments of a call of that name with exactly `arity` of them.
const tool::function_value* call_of(const tool::value& v, const char16_t* name, int arity) {
  if (!v.is_function()) return nullptr;
  const tool::function_value* f = v.get_function();
  // The name is compared with its case, and a call with more or fewer arguments does not match at
  // all.
  if (f->name.chars() != tool::make_slice(name) || f->params.size() != arity) return nullptr;
  return f;
}
// An argument that is not a string gives an empty text. The callers still report a match, so an
// empty result does not show that the argument was absent.
tool::ustring text_of_argument(const tool::function_value* f, int i) {
  const tool::value& a = f->params.value(i);
  return a.is_string() ? a.get_string() : tool::ustring();
}
}  // namespace

// The output is written only on a match.
bool match_function_value(const tool::value& v, const char16_t* name, tool::string& arg) {
  const tool::function_value* f = call_of(v, name, 1);
  if (!f) return false;
  arg = tool::string(text_of_argument(f, 0));
  return true;
}

bool match_function_value(const tool::value& v, const char16_t* name, tool::ustring& arg) {
  const tool::function_value* f = call_of(v, name, 1);
  if (!f) return false;
  arg = text_of_argument(f, 0);
  return true;
}

bool match_function_value(const tool::value& v, const char16_t* name, tool::ustring& arg1, tool::ustring& arg2) {
  const tool::function_value* f = call_of(v, name, 2);
  if (!f) return false;
  arg1 = text_of_argument(f, 0);
  arg2 = text_of_argument(f, 1);
  return true;
}

// The callback gets the argument as a value of any type, where match_function_value would reduce
// it to text. It is not called when the name or the number of arguments differs.
bool call_with_function_argument(const tool::value& v, const char16_t* name, bool (*callback)(const tool::value&)) {
  const tool::function_value* f = call_of(v, name, 1);
  return f && callback(f->params.value(0));
}

// --- colours and size keywords ---------------------------------------------------------------

gool::color_v color_from_text(tool::slice<char16_t> text) {
  if (!text.length) return gool::color_v();
  // Compared before lowering the case, so only the exact spelling gives the special inherit word.
  // "none" is likewise exact and gives a defined colour, not an undefined one.
  if (text == tool::make_slice(u"inherit")) return gool::color_v::from_word(gool::color_v::kind_bit | 1);
  if (text == tool::make_slice(u"none")) return gool::color_v(gool::argb(255, 255, 255, 0));
  tool::string narrow(text);
  // From here on case does not matter: "Red" and "red" give the same colour.
  narrow.to_lower();
  return gool::parse_color(narrow.chars());
}

// The counterpart of color_from_text for values that were already read: inherit and none map to
// the same colours as there. Strings and other types give an undefined colour; they are not
// parsed.
gool::color_v color_from_value(const tool::value& v) {
  if (v.is_null() && v.units() == inherit_units) return gool::color_v::from_word(gool::color_v::kind_bit | 1);
  if (is_none_value(v)) return gool::color_v(gool::argb(255, 255, 255, 0));
  if (v.type() == tool::value::t_color) return gool::color_v::from_word(v._data);
  return gool::color_v();
}

// The output is written in either case and is undefined when the result is false.
bool parse_color_value(gool::color_v& out, const tool::value& v) {
  out = color_from_value(v);
  return out.is_defined();
}

// An undefined result means that the text is no length, which lets read_value use this as a probe.
tool::value length_from_text(tool::slice<char16_t> text) {
  length_v l;
  l.parse(text, 0);
  return l.is_defined() ? l.to_value() : tool::value();
}

bool length_from_value(length_v& out, const tool::value& v, int mode) { return out.from_value(v, mode); }

tool::ustring length_text(const length_v& l) { return l.to_string(); }

// --- variable references -----------------------------------------------------------------------

bool parse_var_reference(const tool::value& v, tool::string& name, tool::value& def) {
  if (!v.is_function()) return false;
  const tool::function_value* f = v.get_function();
  // The three function names are treated alike, so color(accent) and length(accent) refer to a
  // variable just as var(accent) does.
  if (!(f->name == u"var" || f->name == u"color" || f->name == u"length")) return false;
  if (f->params.size() < 1 || !f->params.value(0).is_string()) return false;
  tool::ustring n = f->params.value(0).get_string();
  tool::slice<char16_t> text = n.chars();
  // The leading dashes are dropped, so "--accent" and "accent" give the same name.
  if (text.length >= 2 && text[0] == u'-' && text[1] == u'-') text = text(2, int(text.length));
  name = tool::string(text);
  // Without a second argument the default is left untouched, so the caller has to pass in a value
  // that it can recognise as not set.
  if (f->params.size() >= 2) def = f->params.value(1);
  return true;
}

namespace {
// The items of a map or of a function value; null for other kinds.
const tool::function_value* items_of(const tool::value& v) {
  // Both kinds keep their items in the same structure, so a function's arguments can be merged
  // like the entries of a map.
  if (v.is_map()) return v.get_map();
  if (v.is_function()) return v.get_function();
  return nullptr;
}
}  // namespace

// Lays the second value over the first: its defined items replace or add, and an undefined item
// removes the key. {a:1, b:2} merged with {b:undefined, c:3} gives {a:1, c:3}. If the second is
// neither a map nor a function, the first stays as it is.
void merge_value_map(tool::value& map, const tool::value& other) {
  const tool::function_value* o = items_of(other);
  if (!o) return;
  // A new map: the old one may be shared by other holders.
  tool::value merged = tool::value::make_map();
  if (const tool::function_value* m = items_of(map)) {
    for (int i = 0; i < m->params.size(); ++i) {
      tool::value removed;
      // Only keys that the other side lists as undefined are dropped here. A key with a new value
      // is copied first and then set again by the second loop.
      if (o->params.find(m->params.key(i), removed) && removed.is_undefined()) continue;
      merged.set_item(m->params.key(i), m->params.value(i));
    }
  }
  for (int i = 0; i < o->params.size(); ++i)
    if (o->params.value(i).is_defined()) merged.set_item(o->params.key(i), o->params.value(i));
  // Assigned last, because the item lists read above may belong to the very value that is replaced
  // here.
  map = merged;
}

}  // namespace html
