// The selector compiler: selector text to chains of style definitions.
#include "engine/gool/gool_names.h"
#include "engine/html/base/html_names.h"
#include "engine/html/css/html_css_istream.h"
#include "engine/html/css/html_style_bag.h"
#include "engine/html/css/html_style_def.h"

namespace html {

namespace {

using tok = css_token::kind;

bool is_token_text(selector_source& s, const char16_t* text) { return s.token_text() == tool::make_slice(text); }

// Skips to the next "{" or "," (given back) or the end of the text.
void skip_to_selector_end(selector_source& s) {
  // The end of the text has to stop the loop too, since no "{" or "," can follow it.
  for (;;) {
    const int t = s.get_token(true, false);
    if (t == tok::end_of_text) return;
    if (t == '{' || t == ',') {
      s.unget();
      return;
    }
  }
}

// Matching looks the attribute up on the element by this id, so the name's text is not kept in the
// condition.
int symbol_of_token(selector_source& s) { return gool::symbol_of(tool::string(s.token_text())).id(); }

// The selector's state names: the state bits they require.
struct state_pseudo {
  const char16_t* name;
  ui_state bits;
};
// parse_pseudo_class searches these rows before its other names, and a row takes no argument.
// STATE_ROOT is tested apart from the other bits: match_compound compares the element with the
// scope, or without a scope asks whether it is the root of its document.
const state_pseudo state_pseudo_classes[] = {
    {u"hover", STATE_HOVER},
    {u"active", STATE_ACTIVE},
    {u"focus", STATE_FOCUS},
    {u"visited", STATE_VISITED},
    {u"current", STATE_CURRENT},
    {u"checked", STATE_CHECKED},
    {u"disabled", STATE_DISABLED},
    {u"read-only", STATE_READ_ONLY},
    {u"expanded", STATE_EXPANDED},
    {u"collapsed", STATE_COLLAPSED},
    {u"incomplete", STATE_INCOMPLETE},
    {u"animating", STATE_ANIMATING},
    {u"focusable", STATE_FOCUSABLE},
    {u"anchor", STATE_ANCHOR},
    {u"synthetic", STATE_SYNTHETIC},
    {u"owns-popup", STATE_OWNS_POPUP},
    {u"tab-focus", STATE_TAB_FOCUS},
    {u"empty", STATE_EMPTY},
    {u"busy", STATE_BUSY},
    {u"drag-over", STATE_DRAG_OVER},
    {u"drop-target", STATE_DROP_TARGET},
    {u"drag-source", STATE_DRAG_SOURCE},
    {u"drop-marker", STATE_DROP_MARKER},
    {u"popup", STATE_POPUP},
    {u"ltr", STATE_LTR},
    {u"rtl", STATE_RTL},
    {u"ready", STATE_READY},
    {u"unchecked", STATE_UNCHECKED},
    {u"invalid", STATE_INVALID},
    {u"selected", STATE_SELECTED},
    {u"blur-behind", STATE_BLUR_BEHIND},
    {u"window-root", STATE_WINDOW_ROOT},
    {u"owns-focus", STATE_OWNS_FOCUS},
    {u"content-non-editable", STATE_CONTENT_NON_EDITABLE},
    {u"content-editable", STATE_CONTENT_EDITABLE},
    {u"node", STATE_NODE},
    {u"has-children", STATE_HAS_CHILDREN},
    {u"has-child", STATE_HAS_CHILD},
    {u"root", STATE_ROOT},
};

}  // namespace

// --- lists and complex selectors -------------------------------------------------------------

bool starts_compound(int token) {
  // A "|" is absent because it cannot begin a compound here: parse_compound takes it only after
  // another part, as in "p|en".
  switch (token) {
    case '(':
    case '*':
    case '[':
    case tok::name:
    case tok::hash_name:
    case tok::colon_name:
    case tok::double_colon_name:
    case tok::dot_name: return true;
    default: return false;
  }
}

// The result is true only when the list ends at "{", which stays in the source for the caller. A
// text that simply ends, such as "a, b", gives false but leaves its two rules in the list, and
// selector_list::compile relies on that. One selector that fails or is empty clears the whole
// list, so "a," yields no rules.
bool parse_selector_list(style_bag* bag, selector_source& s, tool::array<tool::handle<style_def>>& list) {
  TOOL_ASSERT(list.size() == 0);
  list.clear();
  for (;;) {
    tool::handle<style_def> d = parse_selector(bag, s);
    if (!d) {
      list.clear();
      return false;
    }
    list.push(d);
    const int t = s.get_token(true, false);
    if (t == ',') continue;
    if (t == '{') {
      s.unget();
      return true;
    }
    if (t != tok::end_of_text) s.unget();
    return false;
  }
}

// Compounds are read left to right, each linked through previous to the one on its left, and the
// rightmost is returned because matching starts there. A combinator is stored on the compound to
// its left: "a > b c" returns c, whose previous is b, whose previous is a with child_combinators
// 1. b carries no mark, which match_left takes as a descendant combinator. A null result means a
// failed or empty selector.
tool::handle<style_def> parse_selector(style_bag* bag, selector_source& s) {
  const int line = s.get_line();
  const char16_t* from = s.position();
  tool::handle<style_def> current;

  int t = s.get_token(false, false);
  // A leading ">" gets an extra compound to its left that only the scope matches, or the
  // document's root without a scope. In "> b" the element b must therefore be a child of that
  // root.
  if (t == '>') {
    current = new style_def;
    current->require_state(STATE_ROOT);
  }
  // This gives back a leading ">" as well, so that the loop counts it on the compound just made.
  s.unget();

  for (;;) {
    t = s.get_token(false, false);
    if (starts_compound(t)) {
      s.unget();
      tool::handle<style_def> d = new style_def;
      d->previous = current;
      current = d;
      if (!d->parse_compound(bag, s, true)) return tool::handle<style_def>();
      continue;
    }
    switch (t) {
      case tok::white_space: continue;
      case '+':
      case '~':
      case '>':
        // A combinator with no compound before it, as in "+ b", fails the selector.
        if (!current) return tool::handle<style_def>();
        if (t == '+')
          current->sibling_combinator = 1;
        else if (t == '~')
          current->sibling_combinator = 2;
        else
          ++current->child_combinators;
        continue;
      case ',':
      case '{': s.unget(); break;
      case tok::end_of_text: break;
      default: s.unget(); return tool::handle<style_def>();
    }
    // Only ",", "{" and the end of the text get here; the other cases continue the loop or return.
    break;
  }
  if (!current) return current;
  // The origin and the text are set on the rightmost compound alone, which represents the whole
  // chain in the rule list.
  current->source_url = s.source_url();
  current->line = line;
  current->selector_text = tool::ustring(tool::slice<char16_t>(from, s.position()));
  return current;
}

// --- compounds -----------------------------------------------------------------------------------

bool style_def::parse_compound(style_bag* bag, selector_source& s, bool pseudo_elements) {
  // A tag of 0 means that none was named, and -1 stands for "*".
  tag = 0;
  // A compound without a single part fails, so ":not()" is refused.
  int parts = 0;
  int t = s.get_token(true, false);
  if (t == '*') {
    tag = -1;
    ++parts;
  } else if (t == tok::name) {
    tag_name = tool::string(s.token_text());
    tag = tag::symbol_of(tag_name, true).val();
    // 0 already means that no tag was named, so a name whose symbol comes out as 0 is reported.
    if (tag == 0) TOOL_REPORT("false");
    ++parts;
  } else {
    s.unget();
  }
  child_combinators = 0;

  // A part that fails partway leaves the source at the next "{" or ",", not in the middle of the
  // selector.
  auto failed = [&s]() {
    skip_to_selector_end(s);
    return false;
  };

  // White space must be seen here because it ends the compound: ".a.b" is one compound with two
  // conditions, ".a .b" is two compounds.
  for (;;) {
    t = s.get_token(false, false);
    switch (t) {
      case tok::end_of_text:
      case tok::white_space: return parts > 0;
      case ')':
      case ',':
      case '+':
      case '>':
      case '~':
      // These tokens belong to the caller: parse_negation expects the ")", and parse_selector
      // handles the combinators and the end of the selector.
      case '{': s.unget(); return parts > 0;
      case '(': {
        // (name): [name=name]
        if (s.get_token(true, false) != tok::name) return failed();
        // The value is copied before the ")" is read, because token_text() speaks of the token
        // read last.
        attribute_condition c{ATTR_NAME, tool::ustring(s.token_text()), '='};
        if (s.get_token(true, false) != ')') return failed();
        conditions.push(c);
        break;
      }
      case '|': {
        // |lang: [lang=lang]
        if (s.get_token(false, false) != tok::name) return failed();
        conditions.push(attribute_condition{ATTR_LANG, tool::ustring(s.token_text()), '='});
        break;
      }
      case '[':
        if (!parse_attribute(s)) return failed();
        break;
      case tok::hash_name: id = tool::ustring(s.token_text()); break;
      case tok::dot_name: conditions.push(attribute_condition{ATTR_CLASS, tool::ustring(s.token_text()), '~'}); break;
      case tok::colon_name:
        // These two names are pseudo-elements even with a single colon, so they are caught before
        // parse_pseudo_class, which would refuse them. Inside ":not(...)" pseudo_elements is false
        // and they fail.
        if (is_token_text(s, u"after") || is_token_text(s, u"before")) {
          if (!pseudo_elements || !parse_pseudo_element(bag, s)) return failed();
        } else if (!parse_pseudo_class(bag, s)) {
          return failed();
        }
        break;
      case tok::double_colon_name:
        if (!pseudo_elements || !parse_pseudo_element(bag, s)) return failed();
        break;
      default: return false;
    }
    ++parts;
  }
}

// Reads what follows the "[", up to and including the "]". A bare [name] keeps op 0, which holds
// for any value as long as the attribute is present.
bool style_def::parse_attribute(selector_source& s) {
  if (s.get_attribute_name() != tok::name) return false;
  attribute_condition c{symbol_of_token(s), tool::ustring(), 0};
  int t = s.get_token(true, false);
  if (t == ']') {
    conditions.push(c);
    return true;
  }
  // Each operator becomes the character condition_holds switches on. "~" looks for a whole word
  // and "%" does so ignoring case; "#" is equality ignoring case. "|" compares the value up to its
  // first dash, so "en" holds for "en-US".
  switch (t) {
    case '=': c.op = '='; break;
    case tok::includes_op: c.op = '~'; break;
    case tok::percent_op: c.op = '%'; break;
    case tok::dash_op: c.op = '|'; break;
    case tok::prefix_op: c.op = '^'; break;
    case tok::suffix_op: c.op = '$'; break;
    case tok::substring_op: c.op = '*'; break;
    case tok::equal_op: c.op = '#'; break;
    default: return false;
  }
  t = s.get_token(true, false);
  // An integer is kept as text, so [cols=3] compares with the string "3".
  if (t != tok::string && t != tok::name && t != tok::integer) return false;
  c.value = tool::ustring(s.token_text());
  conditions.push(c);
  return s.get_token(true, false) == ']';
}

bool style_def::parse_pseudo_element(style_bag* bag, selector_source& s) {
  // A compound takes one pseudo-element at most, and none without a bag, so selectors compiled for
  // a query with a null bag cannot name one. Mark names are stored in marks and leave
  // pseudo_element undefined.
  if (pseudo_element.is_defined() || !bag) return false;
  if (is_token_text(s, u"before"))
    pseudo_element = PSEUDO_BEFORE;
  else if (is_token_text(s, u"after"))
    pseudo_element = PSEUDO_AFTER;
  else if (is_token_text(s, u"shade"))
    pseudo_element = PSEUDO_SHADE;
  else if (is_token_text(s, u"marker"))
    pseudo_element = PSEUDO_MARKER;
  else if (is_token_text(s, u"mark") || is_token_text(s, u"highlight"))
    return parse_mark_names(s, marks);
  else
    return false;
  return true;
}

// The names are gathered in a local set and handed over only at the ")", so a failure leaves out
// as it was. Empty parentheses succeed with an empty set, and a name without a positive index is
// passed over. The end of the text is no name and ends the loop.
bool style_def::parse_mark_names(selector_source& s, mark_set& out) {
  if (s.get_token(false, false) != '(') return false;
  mark_set m;
  for (;;) {
    const int t = s.get_token(false, false);
    if (t == tok::white_space || t == ',') continue;
    if (t == ')') {
      out = m;
      return true;
    }
    if (t != tok::name) return false;
    const int code = span_class_index(tool::string(s.token_text()).chars());
    if (code > 0) m.add(uint8_t(code));  // a repeated name, or a ninth one, is ignored
  }
}

// Branches that read an argument return at once, so the name is not compared again after the
// source has moved on.
bool style_def::parse_pseudo_class(style_bag* bag, selector_source& s) {
  const tool::slice<char16_t> n = s.token_text();
  auto is = [&n](const char16_t* name) { return n == tool::make_slice(name); };
  for (const state_pseudo& p : state_pseudo_classes) {
    if (is(p.name)) {
      require_state(p.bits);
      return true;
    }
  }
  if (is(u"link")) {
    conditions.push(attribute_condition{ATTR_HREF, tool::ustring(), 0});
  } else if (is(u"first-child")) {
    // Offsets count from 1, so offset 1 with step 0 accepts only the element at index 0. The
    // last-child forms use the same numbers, counted from the end.
    nth_child_offset = 1;
    nth_child_step = 0;
  } else if (is(u"last-child")) {
    nth_last_child_offset = 1;
    nth_last_child_step = 0;
  } else if (is(u"nth-child")) {
    return parse_nth(s, nth_child_step, nth_child_offset);
  } else if (is(u"nth-last-child")) {
    return parse_nth(s, nth_last_child_step, nth_last_child_offset);
  } else if (is(u"only-child")) {
    only_child = true;
  } else if (is(u"first-of-type")) {
    first_of_type = true;
  } else if (is(u"last-of-type")) {
    last_of_type = true;
  } else if (is(u"only-of-type")) {
    only_of_type = true;
  } else if (is(u"has-child-of-type")) {
    return parse_tag_argument(s, child_of_type_tag);
  } else if (is(u"has-children-of-type") || is(u"has")) {
    return parse_tag_argument(s, children_of_type_tag);
  } else if (is(u"has-bound-attributes")) {
    needs_bound_attributes = true;
  } else if (is(u"lang")) {
    return parse_name_argument(s, lang);
  } else if (is(u"theme")) {
    return parse_name_argument(s, theme);
  } else if (is(u"not")) {
    return parse_negation(bag, s);
  } else {
    return false;
  }
  return true;
}

// Stores An+B the way nth_holds reads it: a positive offset is B counted from 1, any other is
// already shifted to an index. "2n+3" gives step 2 and offset 3, so indexes 2, 4, 6. "2n-1" gives
// step 2 and offset -2, so indexes 0, 2, 4. "-n+3" gives step -1 and offset 3, so indexes 0 to 2.
bool style_def::parse_nth(selector_source& s, int& step, int& offset) {
  if (s.get_token(false, false) != '(') return false;
  int v = 0;
  bool sign_or_digits = false;
  bool negative = false;
  int t = s.get_token(true, true);
  if (t == '-') {
    negative = true;
    // A minus without digits counts as -1, which makes "-n" a step of -1.
    v = -1;
    sign_or_digits = true;
    t = s.get_token(true, true);
  }
  if (t == tok::integer) {
    int digits = 0;
    tool::slice<char16_t> text = s.token_text();
    if (!tool::parse_int(text, digits, 10)) return false;
    v = negative ? -digits : digits;
    sign_or_digits = true;
    t = s.get_token(true, true);
  }
  if (t == ')') {
    offset = v;
    step = 0;
    return true;
  }
  if (t != tok::name) return false;
  if (is_token_text(s, u"n")) {
    step = sign_or_digits ? v : 1;
    t = s.get_token(true, true);
    if (t == ')') {
      // "2n" is stored as step 2 and offset 2, which nth_holds turns into indexes 1, 3, 5, the
      // second, fourth and sixth children.
      offset = step;
      return true;
    }
    if (t != '+' && t != '-') return false;
    const bool plus = t == '+';
    if (s.get_token(true, true) != tok::integer) return false;
    int d = 0;
    tool::slice<char16_t> text = s.token_text();
    if (!tool::parse_int(text, d, 10)) return false;
    // An+0 is An: its offset is the step, like the bare form; an offset of
    // 0 would select the first position.
    if (plus)
      offset = d == 0 ? step : d;
    else
      offset = -d - 1;
    return s.get_token(true, true) == ')';
  }
  if (is_token_text(s, u"odd") || is_token_text(s, u"even")) {
    // "odd" becomes 2n+1 and "even" 2n, with the same stored numbers as those forms.
    step = 2;
    offset = is_token_text(s, u"odd") ? 1 : 2;
    return s.get_token(true, true) == ')';
  }
  return false;
}

// The argument is one tag name, not a selector, and it is optional. Without a "(" the field stays
// 0, which has_place_tests counts as no test. The field is set only once the ")" has been read.
bool style_def::parse_tag_argument(selector_source& s, int& tag_field) {
  tag_field = 0;
  if (s.get_token(false, false) != '(') {
    s.unget();
    return true;
  }
  if (s.get_token(true, false) != tok::name) return false;
  const tag_id sym = tag::symbol_of(tool::string(s.token_text()), true);
  if (s.get_token(true, false) != ')') return false;
  tag_field = sym.val();
  return tag_field != 0;
}

bool style_def::parse_name_argument(selector_source& s, tool::ustring& out) {
  out.clear();
  if (s.get_token(false, false) != '(') {
    // Giving the token back matters even on failure: a "{" read here would otherwise be lost to
    // skip_to_selector_end, which would run on past it.
    s.unget();
    return false;
  }
  if (s.get_token(true, false) != tok::name) return false;
  out = tool::ustring(s.token_text());
  if (s.get_token(true, false) != ')') return false;
  // An empty name is refused because match_compound takes an empty string to mean no test.
  return out.length() > 0;
}

// Each ":not" adds its compound to the front of the negation list. There previous links
// alternatives, not compounds to the left, and match_nested reports a hit when one of them
// matches. The argument is a single compound: in ":not(a b)" or ":not(a, b)" the token after a is
// not ")", so both fail.
bool style_def::parse_negation(style_bag* bag, selector_source& s) {
  if (s.get_token(false, false) != '(') return false;
  // A ":not" inside a ":not" comes back here through parse_compound; the guard holds its level
  // until this call returns.
  selector_source::nesting_guard level(s);
  if (!level.ok()) return false;
  tool::handle<style_def> d = new style_def;
  d->previous = negation;
  negation = d;
  if (!d->parse_compound(bag, s, false)) return false;
  return s.get_token(true, false) == ')';
}

}  // namespace html
