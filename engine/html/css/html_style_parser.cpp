// The style-sheet parser: the statement loop, declaration blocks, mixin
// application and the support routines of the at-rules.
#include "engine/html/css/html_style_parser.h"

#include "engine/html/css/html_sheet_encoding.h"

#include <atomic>
#include <cstdarg>

#include "engine/html/base/html_debug.h"
#include "engine/html/base/html_names.h"
#include "engine/html/css/html_css_values.h"
#include "engine/html/css/html_media_condition.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/resources/html_url.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/eval/tl_eval_errors.h"
#include "engine/tool/tl_ustring.h"

namespace html {

namespace {

using tok = css_token::kind;

// The pointer is loaded afresh for each at-rule, so a swap in mid-sheet takes effect at the next
// one. The atomic covers the pointer alone: the reader is not owned here and has to outlive the
// parses that may be using it.
std::atomic<at_rule_reader*> installed_reader{nullptr};

tool::string document_url(document* doc) { return doc ? doc->get_url().src : tool::string(); }

// Null stands for "no document". `parse` then returns false unless it was given a target, and
// `apply_mixin` treats the mixin as unknown.
style_bag* document_bag(document* doc) { return doc ? &doc->get_style_bag() : nullptr; }

// Keeps a counter raised for the life of a scope.
class depth_scope {
 public:
  explicit depth_scope(int& d) : _d(d) { ++_d; }
  ~depth_scope() { --_d; }
  // A copy would lower the counter a second time on destruction, so copying is ruled out.
  depth_scope(const depth_scope&) = delete;
  depth_scope& operator=(const depth_scope&) = delete;

 private:
  int& _d;
};

}  // namespace

at_rule_reader* set_at_rule_reader(at_rule_reader* r) { return installed_reader.exchange(r); }

int property_id_by_name(const tool::string& name) { return css_prop_symbol(name.c_str()); }

// --- construction ------------------------------------------------------------------------------

style_parser::style_parser(const tool::string& key, tool::slice<char16_t> text, document* d, const tool::string& url,
                           int first_line)
    : selector_source(text, url, first_line), base_url(url), doc(d), order_key(key), bag(document_bag(d)) {}

style_parser::style_parser(const tool::string& key, tool::slice<char16_t> text, document* d)
    : style_parser(key, text, d, document_url(d), 1) {}

style_parser::~style_parser() = default;

// The message is formatted first and the location is appended here, so a caller's format carries
// the text alone, without a URL, line or line break.
void style_parser::report(int level, int at_line, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const tool::string head = tool::string::format_args(fmt, args);
  va_end(args);
  debug_printf(DEBUG_STYLES, uint32_t(level), "%s at (%s(%d))\n", head.c_str(), base_url.c_str(), at_line);
}

// --- parse ---------------------------------------------------------------------------------------

bool style_parser::parse(tool::slice<char16_t> media, bool section, style_bag* target) {
  if (!target) target = document_bag(doc);
  if (!target) return false;
  // Without a media text the current condition stays in force and `holds` stays true. Constants
  // read by such a nested call are still dropped if an enclosing call found its own condition
  // false, because that call took its count earlier.
  tool::handle<tool::eval::conduit> condition = media_condition;
  bool holds = true;
  if (media.length) {
    bool complete = false;
    try {
      condition = compile_media_condition(media, media_condition, source_url(), get_line(), target, complete);
    } catch (const tool::eval::parse_error& e) {
      // The compiler counts lines from one past the first line it was given.
      debug_printf(DEBUG_STYLES, 1, "error parsing media section at (%s(%d))\n", source_url().c_str(), e.line - 1);
      return false;
    }
    // Both failure returns come before a statement is read and before `media_condition` or
    // `order_key` changes, so the caller finds the stream where it was.
    if (!complete) return false;
    holds = evaluate_media_condition(condition, doc);
  }
  // Constants defined where the condition does not hold now must not reach
  // the rest of the text: the ones added are dropped afterwards. (A whole
  // sheet loaded under a false condition is read the same way, so that its
  // rules wait for the condition to hold.)
  const int constants_before = target->constants.size();
  // `parse_rule_set` stamps `media_condition` on its rules, so the member is switched for the
  // length of the statements and put back for the text after the block.
  const tool::handle<tool::eval::conduit> outer = media_condition;
  media_condition = condition;
  // A sheet given " " works under " A". If its @import passes that key on, the imported sheet
  // works under " AA", and the key here then steps to " B". As strings these sort " A", " AA", "
  // B", which is document order.
  if (!section) order_key = tool::string::format("%s%c", order_key.c_str(), 'A');
  // The member itself goes in by reference, so a key stepped by an @import inside a section stays
  // stepped for the statements after it.
  parse_statements(order_key, target);
  media_condition = outer;
  if (!holds) {
    // New constants are taken off the end until the old count is reached: with 5 before and 7 now,
    // two are removed.
    while (target->constants.size() > constants_before) {
      const int size = target->constants.size();
      const tool::handle<style_bag::const_def> c = target->constants.values().last();
      target->constants.remove(tool::ustring(c->name));
      // A removal that leaves the size unchanged would make this loop endless, so it stops there.
      if (target->constants.size() == size) break;
    }
  }
  // Rules apply in bag order: the new ones take their cascade places.
  target->sort_rules();
  return true;
}

// --- the statement loop ----------------------------------------------------------------------------

bool style_parser::parse_statements(tool::string& key, style_bag* target) {
  if (!target) target = document_bag(doc);
  // The count is a member because a block's statements are read by a further call on the same
  // parser. It falls again on every way out of this function.
  depth_scope depth(block_depth);
  const bool top_level = block_depth == 1;
  // The outermost loop counts as 1, so with a limit of 64 the 64th block nested inside it is the
  // first one skipped. Skipping consumes its "}", as the ordinary return does, so the caller goes
  // on after the block either way.
  if (block_depth > max_block_nesting) {
    report(2, get_line(), "blocks nested too deeply");
    skip_block(true);
    return true;
  }
  for (;;) {
    const int t = get_token(true, false);
    // Taken before the token is given back, so that a report names the line where the statement
    // starts, even if its selector runs over several lines.
    const int line = token_start_line();
    if (starts_compound(t)) {
      unget();
      parse_rule_set(key, target, line);
      continue;
    }
    switch (t) {
      case tok::end_of_text: return true;
      case '}':
        // The "}" has been consumed by now: whoever opened the block resumes right behind it and
        // must not look for it again.
        if (!top_level) return true;
        // A "}" that closes nothing: reported, and the sheet goes on.
        report(1, line, "unrecognized css selector");
        continue;
      case '{':
        // Given back so that `skip_block(false)` counts this brace as its opening one. Otherwise
        // it would take the block's own "}" for that of an enclosing block.
        unget();
        report(1, line, "unrecognized css selector");
        skip_block(false);
        continue;
      case tok::at_name: {
        const tool::ustring name(token_text());
        at_rule_reader* reader = installed_reader.load();
        if (name == u"import") {
          // The reader receives the key by reference. Restoring it keeps the step below at exactly
          // one, whatever the reader did to the key.
          const tool::string saved = key;
          const bool taken = reader && reader->read(*this, name.chars(), key, target);
          key = saved;
          if (!taken) {
            skip_at_rule();
          } else if (key.length()) {
            // Rules after the import sort after the imported ones.
            key[-1] = char(key[-1] + 1);
          }
          continue;
        }
        // Unlike for @import, the key is not restored here, so a change the reader makes to it
        // holds for the statements that follow.
        if (!reader || !reader->read(*this, name.chars(), key, target)) skip_at_rule();
        continue;
      }
      default:
        report(1, line, "unrecognized css selector");
        // The skip runs through the next complete block, not to a ";". A stray token before "{ a }
        // p { b }" costs the first block, and reading resumes at p.
        skip_block(false);
        continue;
    }
  }
}

bool style_parser::parse_rule_set(tool::string& key, style_bag* target, int line) {
  tool::array<tool::handle<style_def>> selectors;
  // The order matters: the "{" is looked for once the selector list has been read. If either step
  // fails, none of the selectors gets a rule, and the skip goes on from where reading stopped.
  if (!parse_selector_list(target, *this, selectors) || get_token(true, false) != '{') {
    report(1, line, "unrecognized css selector");
    skip_block(false);
    return false;
  }
  // One list serves all the selectors: "a, b { color: red }" makes two rules that point to the
  // same properties, so a later change to the list shows in both.
  tool::handle<style_prop_list> list = new style_prop_list;
  list->bag = target;
  // The result is not looked at. If a malformed declaration ends the block early, the rules are
  // still added with the properties read before it.
  parse_declarations(list);
  for (const tool::handle<style_def>& rule : selectors) {
    // The condition is attached, not tested, so a rule read while it is false is kept in the bag
    // with it.
    rule->condition = media_condition;
    rule->sheet_url = base_url;
    target->add_rule(key, rule, list);
  }
  return true;
}

// --- recovery ----------------------------------------------------------------------------------------

void style_parser::skip_block(bool inside) {
  // For "{ a { b } }" with `inside` false the depth goes 1, 2, 1, 0 and the skip ends behind the
  // last "}". With `inside` true the count starts at 1, as if the opening brace had just been
  // read.
  int depth = inside ? 1 : 0;
  for (;;) {
    const int t = get_name_token();
    if (t == tok::end_of_text) return;
    if (t == '{') {
      ++depth;
    } else if (t == '}') {
      if (depth == 0) {
        // It closes the enclosing block: that block's loop must see it, or
        // the statements after the block would fall into it.
        unget();
        return;
      }
      if (--depth == 0) return;
    }
  }
}

void style_parser::skip_declaration() {
  for (;;) {
    const int t = get_value_token();
    if (t == tok::end_of_text || t == ';' || t == '}') return;
  }
}

void style_parser::skip_at_rule() {
  int depth = 0;
  for (;;) {
    const int t = get_value_token();
    if (t == tok::end_of_text) return;
    // A ";" ends the rule outside braces only. "@x a;" stops at it, while in "@x { p { c: d; } }"
    // it is passed over at depth 2 and the skip ends at the last "}".
    if (t == ';' && depth == 0) return;
    if (t == '{') {
      ++depth;
    } else if (t == '}') {
      if (depth == 0) {
        unget();  // closes the enclosing block
        return;
      }
      if (--depth == 0) return;
    }
  }
}

// --- declaration blocks ----------------------------------------------------------------------------

bool style_parser::parse_declarations(style_prop_list* list) {
  int line = get_line();
  for (;;) {
    const int t = get_name_token();
    switch (t) {
      // An inline style has no closing brace and normally ends here, so false does not by itself
      // mean failure. What was set up to this point stays in the list.
      case tok::end_of_text: return false;
      case ';': continue;
      case '}': return true;
      case tok::name: {
        line = token_start_line();
        // Taken now because `colon_follows` moves the stream to another token, and the reports
        // below still need the name.
        const tool::string name(token_text());
        if (!colon_follows()) {
          report(2, line, "bad property declaration syntax of '%s'", name.c_str());
          // The rest of the block is given up, not just this declaration. In "p { color }" the "}"
          // was given back by `colon_follows`, so the skip reads it at depth 1 and ends there,
          // leaving the next rule intact.
          skip_block(true);
          return false;
        }
        tool::array<tool::value> values;
        uint8_t important = 0;
        // A refused value costs this one declaration. The loop carries on from where the value
        // reader left the stream.
        if (!parse_value_list(doc, base_url, *this, values, important, bag, 0)) {
          report(1, line, "unrecognized property syntax of '%s'", name.c_str());
          continue;
        }
        // Looked up after the value has been read, so the value of an unknown property is already
        // consumed and is not mistaken for further declarations.
        const int id = property_id_by_name(name);
        // A name the registry cannot take has no id to be stored under.
        if (id < 0)
          report(1, line, "unknown property '%s'", name.c_str());
        else
          list->set_values(id, values, important != 0);
        continue;
      }
      case tok::variable:
      case tok::attr: {
        line = token_start_line();
        const tool::string name(token_text());
        if (!colon_follows()) {
          report(2, line,
                 t == tok::variable ? "bad variable declaration syntax of '%s'"
                                    : "bad attribute declaration syntax of '%s'",
                 name.c_str());
          skip_block(true);
          return false;
        }
        // Variables and attributes are stored by name and do not go through the property registry,
        // so an unfamiliar name is no error here.
        tool::value v;
        const bool read = t == tok::variable ? read_variable_values(doc, base_url, *this, v, bag)
                                             : read_attribute_values(doc, base_url, *this, v, bag);
        if (!read)
          report(1, line, "unrecognized property syntax of '%s'", name.c_str());
        else if (t == tok::variable)
          list->set_variable(name, v);
        else
          list->set_attribute(name, v);
        continue;
      }
      // The mixin's properties enter the list at this point of the block, after the declarations
      // above it and before those below.
      case tok::at_name: apply_mixin(list, tool::ustring(token_text())); continue;
      default:
        report(1, get_line(), "unrecognized property name syntax");
        skip_declaration();
        continue;
    }
  }
}

bool style_parser::colon_follows() {
  const int t = get_name_token();
  // The block's own "}" stays for the skip that follows, which would
  // otherwise run on through the next block.
  if (t == '}') unget();
  // A token that is neither ":" nor "}" is consumed as well, so after false the caller has to
  // recover and cannot read the token again.
  return t == ':';
}

void style_parser::apply_mixin(style_prop_list* list, const tool::ustring& name) {
  const int line = token_start_line();
  const tool::handle<mixin> m = bag ? bag->find_mixin(name) : tool::handle<mixin>();
  if (!m) {
    report(1, line, "unknown mixin '%S'", name.c_str());
    return;
  }
  mixin_arguments args(32);
  // The argument list is optional. Any other token, such as ";" or "}", is given back below, since
  // the declaration loop needs the "}" to see the end of the block.
  if (get_name_token() == '(') {
    int count = 0;
    for (;;) {
      const int t = get_value_token();
      if (t == ')' || t == tok::end_of_text) break;
      // A comma met here does not advance `count`, so an empty argument does not use up a
      // parameter.
      if (t == ',') continue;
      unget();
      // With two parameters, a third argument arrives when `count` is 2 and is reported. The two
      // already read are kept, and the mixin is still applied with them.
      if (count >= m->parameters.size()) {
        report(1, get_line(), "too many mixin parameters");
        // The arguments left are passed over up to the closing ")".
        for (int u = get_value_token(); u != ')' && u != tok::end_of_text; u = get_value_token()) {
          if (u == '}') {
            // An argument list without its ")" must not swallow the end of the block, so the "}"
            // goes back to the declaration loop.
            unget();
            break;
          }
        }
        break;
      }
      tool::value v;
      if (!read_statement_values(doc, base_url, *this, v, bag)) {
        report(1, get_line(), "unrecognized mixin parameter syntax");
        break;
      }
      // Arguments match parameters by position. A parameter that got no argument is absent from
      // the table, so its name stays in the values as written.
      args[m->parameters[count++]] = v;
    }
  } else {
    unget();
  }
  for (const mixin::declaration& d : m->declarations) {
    const int id = property_id_by_name(d.name);
    if (id < 0) continue;
    if (args.size()) {
      // The mixin's stored values are left untouched and a substituted copy is set, so the next
      // application starts from the parameter names again.
      const tool::array<tool::value> values = substitute_values(d.values, args);
      list->set_values(id, values, false);
    } else {
      list->set_values(id, d.values, false);
    }
  }
}

// --- support routines --------------------------------------------------------------------------------

bool style_parser::import_sheet(const tool::string& key, const tool::string& url, tool::slice<char16_t> media) {
  // The first sheet has depth 0 and each import adds 1, so a sheet at depth 16 can import nothing
  // more. This also ends a chain of sheets that import each other.
  if (import_depth >= max_import_depth) {
    report(2, get_line(), "@import nested too deeply");
    return false;
  }
  // A relative URL is resolved against this sheet, not the document. The result becomes the
  // child's base URL, so its own imports resolve against the child.
  const tool::string resolved = html::combine_url(base_url.chars(), url.chars());
  doc_style_bag* into = doc ? &doc->get_style_bag() : nullptr;
  // The count belongs to the document and rises for repeated imports and refused ones too. If the
  // bound were 3, the fourth import would be reported and the fifth refused silently.
  if (into && ++into->imports > doc_style_bag::max_imports) {
    // Said once: the sheets already taken may hold many more.
    if (into->imports == doc_style_bag::max_imports + 1)
      report(2, get_line(), "@import of %s passes the %d imports of a document", resolved.c_str(),
             doc_style_bag::max_imports);
    return false;
  }
  tool::ustring text;
  if (!into || !into->imported.find(resolved, text)) {
    tool::handle<request> rq = new request(resolved, REQUEST_STYLE);
    // The key and the media text travel with the request, so the sheet's cascade place and
    // condition stay attached to it.
    rq->sequential_id = key;
    rq->doc = doc;
    rq->media = tool::ustring(media);
    if (load_data(rq, doc ? doc->get_view() : nullptr)) text = decode_style_sheet(rq->data);
    // An empty text is stored as well, so a sheet that gave nothing is not requested again by a
    // later import.
    if (into) into->imported[resolved] = text;
  }
  if (!text.length()) return false;
  style_parser child(key, text.chars(), doc, resolved, 1);
  // Set before the child parses, because its own @import rules test this depth. `text` must
  // outlive the child, which reads straight from it.
  child.import_depth = import_depth + 1;
  child.parse(media, false, nullptr);
  return true;
}

bool style_parser::include_script(const tool::string& url, const tool::string& type) {
  const tool::string resolved = html::combine_url(base_url.chars(), url.chars());
  html::view* v = doc ? doc->get_view() : nullptr;
  if (!v) return false;
  // "text/javascript" matches this pattern, while "text/css" does not and never reaches the view.
  if (!type.like("*/*script")) return false;
  return v->on_include_script(doc, resolved, type);
}

bool style_parser::supports_condition(bool& brace) {
  at_rule_reader* reader = installed_reader.load();
  // Cleared first, so the caller gets a defined value even with no reader installed. In that case
  // the condition counts as not met.
  brace = false;
  return reader && reader->supports_condition(*this, brace);
}

// --- entries -------------------------------------------------------------------------------------------

bool parse_inline_style(document* doc, style_prop_list* list, tool::slice<char16_t> text) {
  if (!list) return false;
  // The order key may be empty because declarations do not use it; it matters for rules alone.
  style_parser p(tool::string(), text, doc, document_url(doc), 1);
  return p.parse_declarations(list);
}

bool parse_style_sheet_text(const tool::string& order_key, tool::slice<char16_t> text, document* doc,
                            const tool::string& url, tool::slice<char16_t> media) {
  style_parser p(order_key, text, doc, url, 1);
  return p.parse(media, false, nullptr);
}

void document::set_styles(tool::slice<char16_t> text, const tool::string& url) {
  // The new text replaces the earlier styles instead of adding to them, so an empty text leaves
  // none.
  styles.clear();
  style_parser p(tool::string(" "), text, this, url.length() ? url : get_url().src, 1);
  p.parse(tool::slice<char16_t>(), false, &styles);
}

tool::value substitute_value(const tool::value& v, const mixin_arguments& args) {
  switch (v.type()) {
    case tool::value::t_string: {
      tool::value found;
      // Units tell a name from other strings, so a string with the same text but other units is
      // kept. The value found is not substituted again: with a giving the name b, and b giving 1,
      // a becomes b and not 1.
      if (v.units() == tool::value::string_symbol && args.find(v.get_string(), found)) return found;
      return v;
    }
    case tool::value::t_array: {
      const tool::array<tool::value> items = substitute_values(v.get_array()->elements, args);
      return tool::value::make_array(items, v.units());
    }
    case tool::value::t_map:
    case tool::value::t_function: {
      const tool::function_value* f = v.type() == tool::value::t_map ? v.get_map() : v.get_function();
      tool::value out = v.type() == tool::value::t_map ? tool::value::make_map() : tool::value::make_function(f->name);
      // Maps and functions hold their items in the same structure, so one loop serves both. Keys
      // are kept as they are, and substitution applies to the values.
      for (int i = 0; i < f->params.size(); ++i)
        out.set_item(f->params.key(i), substitute_value(f->params.value(i), args));
      // The new value starts with units of its own, so the original's are carried over, as the
      // array case does through `make_array`.
      out._units = v.units();
      return out;
    }
    default:
      if (v.type() > 20) TOOL_REPORT("false");
      return v;
  }
}

tool::array<tool::value> substitute_values(tool::slice<tool::value> values, const mixin_arguments& args) {
  tool::array<tool::value> out;
  // One value in gives one value out, in the same order. An argument that is itself an array goes
  // in as a single item and is not spread among its neighbours.
  for (const tool::value& v : values) out.push(substitute_value(v, args));
  return out;
}

int parse_property_text(document* doc, style_prop_list* target, const tool::string& property,
                        tool::slice<char16_t> text) {
  selector_source s(text, document_url(doc), 1);
  const int id = property_id_by_name(property);
  // A name the registry refuses gives the same 2 as a text that does not parse, so the caller
  // cannot tell the two apart.
  if (id < 0) return 2;
  return apply_value_text(doc, target, s, id);
}

void set_property_from_text(document* doc, int property_id, tool::slice<char16_t> text, style_prop_list* target) {
  if (!target) return;
  if (!text.length) {
    target->set(property_id, tool::value(), false);
    return;
  }
  const tool::string url = document_url(doc);
  selector_source s(text, url, 1);
  tool::array<tool::value> values;
  uint8_t important = 0;
  // No bag is passed, so the value is read without one. An important mark is read into `important`
  // but not passed on: the property is set as a normal one.
  if (parse_value_list(doc, url, s, values, important, nullptr, 0)) target->set_values(property_id, values, false);
}

}  // namespace html
