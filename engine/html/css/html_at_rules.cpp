// The engine's at-rules of style sheets: conditional sections (@media, @if
// with @else, @supports), constants (@const), style sets (@set), imports
// and includes (@import, @include), keyframe sets (@keyframes), mixins
// (@mixin), font faces (@font-face) and image maps (@image-map). The statement loop of html::style_parser hands every
// at-rule here with the stream right after its name.
//
// Every construct is bounded: blocks nest only as deep as the statement
// loop allows, a sheet that is already being imported further up the chain
// is not imported again, and a mixin grows only to a fixed number of
// declarations however its applications nest.
#include "engine/html/css/html_at_rules.h"

#include "engine/html/css/html_font_scope.h"

#include <sys/stat.h>

#include <memory>

#include "engine/gool/gool_application.h"
#include "engine/html/base/html_debug.h"
#include "engine/html/base/html_names.h"
#include "engine/html/css/html_css_definitions.h"
#include "engine/html/css/html_css_keywords.h"
#include "engine/html/css/html_css_values.h"
#include "engine/html/css/html_enum_value.h"
#include "engine/html/css/html_media_condition.h"
#include "engine/html/css/html_page_rule_text.h"
#include "engine/html/css/html_style_parser.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_image_map.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/resources/html_url.h"
#include "engine/html/style/html_element_context.h"
#include "engine/html/style/html_font_values.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_style_setter.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"

namespace html {

namespace {

using tok = css_token::kind;

// The sheets being imported, outermost first: a sheet on this chain is not
// imported again (a sheet importing itself, directly or through others).
tool::array<tool::string>& import_chain() {
  static thread_local tool::array<tool::string> chain;
  return chain;
}

// Reads the text up to "{" (consumed): false when the text ends first.
bool read_header(style_parser& p, tool::slice<char16_t>& out) {
  const char16_t* before = p.position();
  out = p.read_until(u"{");
  if (out.length) return true;
  return p.position() > before && p.position()[-1] == '{';
}

bool is_blank(tool::slice<char16_t> s) { return tool::trim(s).length == 0; }

bool starts_with_word(tool::slice<char16_t> s, const char16_t* word, tool::slice<char16_t>& rest) {
  s = tool::trim(s);
  const tool::slice<char16_t> w = tool::make_slice(word);
  if (s.length < w.length) return false;
  for (uint32_t i = 0; i < w.length; ++i)
    if (s[i] != w[i]) return false;
  if (s.length > w.length && s[w.length] != ' ' && s[w.length] != '\t' && s[w.length] != '(' && s[w.length] != '\n' &&
      s[w.length] != '\r')
    return false;
  rest = s(int(w.length), int(s.length));
  return true;
}

// A failure of the @supports condition reader.
struct supports_failure {
  const char* message;
};

class supports_reader {
 public:
  supports_reader(style_parser& p, style_bag* bag) : _p(p), _bag(bag) {}

  bool read(bool& brace) {
    next();
    const bool v = disjunction();
    brace = _current == '{';
    return v;
  }

 private:
  enum cls : int { c_end = 0, c_or = 1000, c_and, c_not, c_name };

  void next() {
    const int t = _p.get_name_token();
    switch (t) {
      case tok::end_of_text: _current = c_end; return;
      case '{':
      case '(':
      case ')':
      case ':': _current = t; return;
      case tok::name: {
        const tool::ustring text(_p.token_text());
        _text = text;
        _current = text == u"or" ? c_or : text == u"and" ? c_and : text == u"not" ? c_not : c_name;
        return;
      }
      default: throw supports_failure{"unrecognized token"};
    }
  }
  bool disjunction() {
    bool v = conjunction();
    while (_current == c_or) {
      next();
      v = conjunction() || v;
    }
    return v;
  }
  bool conjunction() {
    bool v = negation();
    while (_current == c_and) {
      next();
      v = negation() && v;
    }
    return v;
  }
  bool negation() {
    if (_current == c_not) {
      next();
      return !group();
    }
    return group();
  }
  bool group() {
    if (_current != '(') throw supports_failure{"expecting ("};
    next();
    const bool v = inner();
    if (_current != ')') throw supports_failure{"missing ')'"};
    next();
    return v;
  }
  bool inner() {
    bool v = false;
    if (_current == c_name)
      v = declaration();
    else if (_current == '(')
      v = group();
    else
      throw supports_failure{"bad paren expression"};
    if (_current != ')') throw supports_failure{"expecting ')'"};
    return v;
  }
  bool declaration() {
    const tool::string name(_text);
    if (_p.get_name_token() != ':') throw supports_failure{"expecting ':'"};
    tool::value v;
    bool accepted = false;
    if (read_attribute_values(_p.doc, _p.base_url, _p, v, _bag)) {
      const symbol_v id = css_prop_find(name);
      if (id.is_defined()) {
        tool::handle<style> scratch = new style;
        element_context ctx(nullptr, _p.doc, _p.doc, scratch);
        const tool::value* items = &v;
        uint32_t count = 1;
        if (v.is_array() && v.units() == 0) {
          items = v.get_array()->elements.head();
          count = uint32_t(v.get_array()->elements.size());
        }
        accepted = set_style_property(&ctx, scratch, id.val(), tool::slice<tool::value>(items, count), _bag);
      }
    }
    next();
    return accepted;
  }

  style_parser& _p;
  style_bag* _bag;
  int _current = c_end;
  tool::ustring _text;
};

class engine_at_rules : public at_rule_reader {
 public:
  bool read(style_parser& p, tool::slice<char16_t> name, tool::string& key, style_bag* bag) override {
    if (!bag) bag = p.doc ? &p.doc->get_style_bag() : nullptr;
    if (!bag) return false;
    const tool::ustring n(name);
    if (n == u"media") return parse_media(p, bag);
    if (n == u"if") return parse_if(p, key, bag);
    if (n == u"supports") return parse_supports(p, key, bag);
    if (n == u"const") return parse_const(p, bag);
    if (n == u"set") {
      parse_set(p, bag, key);
      return true;
    }
    if (n == u"import") return parse_import(p, key);
    if (n == u"include") return parse_include(p);
    if (n == u"keyframes") return parse_keyframes(p, bag);
    if (n == u"mixin") return parse_mixin(p, bag);
    if (n == u"font-face") return parse_font_face(p);
    if (n == u"image-map") return parse_image_map(p);
    if (n == u"page") return parse_page(p);
    return false;
  }

  bool supports_condition(style_parser& p, bool& brace) override {
    supports_reader r(p, p.bag);
    return r.read(brace);
  }

  // --- @media ---------------------------------------------------------------------------------
  static bool parse_media(style_parser& p, style_bag* bag) {
    const int line = p.get_line();
    tool::slice<char16_t> text;
    if (!read_header(p, text)) {
      p.report(1, line, "invalid @media declaration");
      return true;
    }
    static const char16_t never[] = u"false";
    if (is_blank(text)) text = tool::make_slice(never);
    // A condition that does not compile has been reported; its block goes.
    if (!p.parse(text, true, bag)) p.skip_block(true);
    return true;
  }

  // --- @page ---------------------------------------------------------------------------------
  // The document's paper (html_page_rule.h). A rule for some pages only
  // (":first", ":left", a named page) and the margin boxes inside a block
  // are reported and skipped: the pager gives every page the same box.
  static bool parse_page(style_parser& p) {
    const int line = p.get_line();
    tool::slice<char16_t> header;
    if (!read_header(p, header)) {
      p.report(1, line, "invalid @page declaration");
      return true;
    }
    tool::slice<char16_t> body = p.read_until(u"}");
    int depth = 0;
    for (uint32_t i = 0; i < body.length; ++i)
      if (body[i] == '{') ++depth;
    const bool nested = depth > 0;
    while (depth > 0) {
      const char16_t* before = p.position();
      const tool::slice<char16_t> more = p.read_until(u"}");
      if (p.position() == before) break;
      --depth;
      for (uint32_t i = 0; i < more.length; ++i)
        if (more[i] == '{') ++depth;
    }
    if (!is_blank(header) || nested) {
      p.report(2, line, "@page for some pages or with margin boxes is not supported");
      return true;
    }
    if (!p.doc) return true;
    tool::string skipped;
    read_page_rule_block(body, p.doc->page_box, skipped);
    if (skipped.length()) p.report(2, line, "in @page statement, not taken: %s", skipped.c_str());
    return true;
  }

  // --- @if and @else ----------------------------------------------------------------------------
  // Compiles and evaluates a condition text; false, reported, when it is
  // empty or does not compile.
  static bool condition_holds(style_parser& p, tool::slice<char16_t> text, int line, style_bag* bag) {
    if (is_blank(text)) return false;
    try {
      bool complete = false;
      tool::handle<tool::eval::conduit> c =
          compile_media_condition(text, p.media_condition, p.base_url, line, bag, complete);
      if (!complete) {
        p.report(1, line, "error parsing if expression");
        return false;
      }
      // Evaluated once, now: the branch is not tied to the condition.
      return evaluate_media_condition(c, p.doc);
    } catch (const tool::eval::parse_error& e) {
      // The compiler counts lines from one past the first line it was given.
      p.report(1, e.line > 1 ? e.line - 1 : line, "error parsing if expression");
      return false;
    }
  }

  static bool parse_if(style_parser& p, tool::string& key, style_bag* bag) {
    int line = p.get_line();
    tool::slice<char16_t> text;
    if (!read_header(p, text)) {
      p.report(1, line, "invalid @if declaration");
      return true;
    }
    bool taken = condition_holds(p, text, line, bag);
    if (taken)
      p.parse_statements(key, bag);
    else
      p.skip_block(true);
    // A chain of "@else if (c)" and a last "@else": the first branch whose
    // condition holds is taken, the others are skipped.
    for (;;) {
      const int t = p.get_token(true, false);
      line = p.token_start_line();
      if (t != tok::at_name || tool::ustring(p.token_text()) != u"else") {
        p.unget();
        return true;
      }
      if (!read_header(p, text)) {
        p.report(1, line, "invalid @else declaration");
        return true;
      }
      tool::slice<char16_t> rest;
      const bool conditional = starts_with_word(text, u"if", rest);
      bool take = false;
      if (!taken) take = conditional ? condition_holds(p, rest, line, bag) : true;
      if (take) {
        taken = true;
        p.parse_statements(key, bag);
      } else {
        p.skip_block(true);
      }
      if (!conditional) return true;
    }
  }

  // --- @supports ------------------------------------------------------------------------------
  static bool parse_supports(style_parser& p, tool::string& key, style_bag* bag) {
    const int line = p.get_line();
    bool brace = false;
    bool holds = false;
    try {
      supports_reader r(p, bag);
      holds = r.read(brace);
      if (holds && !brace) throw supports_failure{"expecting '{'"};
    } catch (const supports_failure& f) {
      p.report(1, line, "@supports: %s", f.message);
      if (holds) return true;  // the statement loop reads on from here
      holds = false;
    }
    if (!holds) {
      p.skip_block(brace);
      return true;
    }
    p.parse_statements(key, bag);
    return true;
  }

  // --- @const ---------------------------------------------------------------------------------
  static bool parse_const(style_parser& p, style_bag* bag) {
    const int line = p.get_line();
    tool::ustring name;
    for (;;) {
      const int t = p.get_name_token();
      if (t == ',') continue;
      if (t == ';') return true;
      if (t == tok::name) name = tool::ustring(p.token_text());
      if (p.get_name_token() != ':') break;
      tool::array<tool::value> values;
      uint8_t important = 0;
      if (!parse_value_list(p.doc, p.base_url, p, values, important, nullptr, 0) || !name.length()) break;
      bag->define_const(name, values, p.order_key, p.base_url);
    }
    p.report(1, line, "wrong @const declaration");
    p.skip_declaration();
    return true;
  }

  // --- @set -----------------------------------------------------------------------------------
  static tool::handle<style_bag> parse_set(style_parser& p, style_bag* enclosing, tool::string& key) {
    tool::string set_name, base_name;
    int t = p.get_token(true, false);
    if (t == tok::name) {
      set_name = tool::string(p.token_text());
      t = p.get_token(true, false);
      if (t == '<') {
        if (p.get_token(true, false) == tok::name) {
          base_name = tool::string(p.token_text());
          t = p.get_token(true, false);
        } else {
          t = tok::error;
        }
      }
    }
    if (!set_name.length() || t != '{') {
      p.report(2, p.get_line(), "in @set statement");
      p.skip_block(false);
      return tool::handle<style_bag>();
    }
    tool::handle<style_bag> set = new style_bag(enclosing, 1);
    if (base_name.length()) {
      tool::handle<style_bag> base = enclosing->find_set(base_name);
      style_bag* master = master_style_bag();
      if (!base && master && master != enclosing) base = master->find_set(base_name);
      if (base) {
        set->copy_from(*base);
      } else {
        debug_printf(DEBUG_STYLES, 2, "in @set statement, parent set %s not found at (%s(%d)) \n", base_name.c_str(),
                     p.base_url.c_str(), p.get_line());
      }
    }
    style_bag* const saved_bag = p.bag;
    p.bag = set;
    const bool ok = set_body(p, set, key, true);
    p.bag = saved_bag;
    if (!ok) return tool::handle<style_bag>();
    set->sort_rules();
    enclosing->add_set(set_name, set);
    return set;
  }

  // The statements of a set up to its "}" (`closed`) or the end of the
  // text; false when the set must be dropped.
  static bool set_body(style_parser& p, style_bag* set, tool::string& key, bool closed) {
    if (p.block_depth >= style_parser::max_block_nesting) {
      p.report(2, p.get_line(), "blocks nested too deeply");
      p.skip_block(true);
      return false;
    }
    ++p.block_depth;
    struct leave {
      int& d;
      ~leave() { --d; }
    } on_exit{p.block_depth};
    tool::array<tool::handle<style_def>> selectors;
    for (;;) {
      const int t = p.get_token(true, false);
      const int line = p.token_start_line();
      if (starts_compound(t)) {
        p.unget();
        selectors.clear();
        if (!parse_selector_list(set, p, selectors)) {
          selectors.clear();
          p.report(1, line, "unrecognized css selector");
          p.skip_block(false);
        }
        continue;
      }
      switch (t) {
        case '{': {
          if (!selectors.size()) {
            p.report(1, line, "unrecognized css selector");
            p.unget();
            p.skip_block(false);
            continue;
          }
          tool::handle<style_prop_list> list = new style_prop_list;
          list->bag = set;
          p.parse_declarations(list);
          for (const tool::handle<style_def>& rule : selectors) {
            rule->condition = p.media_condition;
            rule->sheet_url = p.base_url;
            set->add_rule(key, rule, list);
          }
          selectors.clear();
          continue;
        }
        case tok::at_name: {
          const tool::ustring n(p.token_text());
          selectors.clear();
          if (n == u"set")
            parse_set(p, set, key);
          else if (n == u"media")
            parse_media(p, set);
          else if (n == u"const")
            parse_const(p, set);
          else if (n == u"mixin")
            parse_mixin(p, set);
          else if (n == u"keyframes")
            parse_keyframes(p, set);
          else if (n == u"if")
            parse_if(p, key, set);
          else {
            p.report(2, line, "AT-rule is not acceptable in this context,");
            // Only the refused statement goes; the set reads on after it.
            p.skip_at_rule();
          }
          continue;
        }
        case '}':
          if (closed) return true;
          p.report(1, line, "unexpected token in style block");
          return false;
        case tok::end_of_text:
          if (!closed) return true;
          p.report(1, line, "premature end of style block");
          return false;
        default:
          p.report(1, line, "unrecognized css selector");
          p.skip_block(false);
          continue;
      }
    }
  }

  // --- @import and @include ---------------------------------------------------------------------
  static bool parse_import(style_parser& p, const tool::string& key) {
    tool::string url;
    const int t = p.get_value_token();
    if (t == tok::string || t == tok::url) {
      url = combine_url(p.base_url.chars(), p.token_text());
      const char16_t* before = p.position();
      const tool::slice<char16_t> media = p.read_until(u";");
      const bool found = media.length || (p.position() > before && p.position()[-1] == ';');
      if (found && url.length()) {
        tool::array<tool::string>& chain = import_chain();
        bool cycle = url == p.base_url;
        for (const tool::string& u : chain) cycle = cycle || u == url;
        if (cycle) {
          p.report(2, p.get_line(), "@import of %s, a sheet that is being imported already", url.c_str());
          return true;
        }
        chain.push(p.base_url);
        p.import_sheet(key, url, media);
        chain.pop(1);
        return true;
      }
    }
    debug_printf(DEBUG_STYLES, 2, "in @import statement at (%s(%d))\n", url.c_str(), p.get_line());
    p.skip_declaration();
    return true;
  }

  static bool parse_include(style_parser& p) {
    tool::string url, type;
    bool ok = false;
    if (p.get_value_token() == tok::string) {
      type = tool::string(p.token_text());
      const int t = p.get_value_token();
      if (t == tok::string || t == tok::url) {
        url = combine_url(p.base_url.chars(), p.token_text());
        for (;;) {
          const int u = p.get_value_token();
          if (u == ';' || u == tok::end_of_text) {
            ok = true;
            break;
          }
          if (u != tok::name) break;
        }
      }
    }
    if (!ok || !url.length()) {
      debug_printf(DEBUG_STYLES, 2, "in @include statement at (%s(%d)):\n", url.c_str(), p.get_line());
      p.skip_declaration();
      return true;
    }
    p.include_script(url, type);
    return true;
  }

  // --- @font-face -------------------------------------------------------------------------------
  // The face a statement declares, as the font request's callback keeps it.
  struct font_face {
    tool::weak_handle<html::view> view;
    tool::weak_handle<document> doc;
    tool::string url;
    tool::string base_url;
    int line = 0;
    tool::ustring family;
    tool::int_v weight;
    tool::int_v style;
  };

  // Installs the delivered bytes as the face; reports what is missing.
  static void install_face(const font_face& f, request* rq) {
    if (!rq->data.size()) {
      debug_printf(DEBUG_STYLES, 1, "in @font-face statement font resource, %s is not available at (%s(%d))\n",
                   f.url.c_str(), f.base_url.c_str(), f.line);
      return;
    }
    if (uint64_t(rq->data.size()) > max_font_face_bytes) {
      report_too_large(f);
      return;
    }
    html::view* v = f.view.ptr();
    gool::application* app = v && v->get_app() ? v->get_app() : gool::app();
    const int weight = f.weight.is_defined() ? f.weight._v : 400;
    const bool italic = f.style.is_defined() && f.style._v != 0;
    const tool::slice<uint8_t> bytes(rq->data.head(), uint32_t(rq->data.size()));
    if (!app || !app->add_memory_font(f.family, weight, italic, bytes)) {
      debug_printf(DEBUG_STYLES, 1, "in @font-face statement, failed to install font at (%s(%d))\n", f.base_url.c_str(),
                   f.line);
      return;
    }
    // the document removes its families from this application as it goes
    if (document* d = f.doc.ptr()) d->font_app = app;
  }

  static void report_too_large(const font_face& f) {
    debug_printf(DEBUG_STYLES, 1, "in @font-face statement, %s is larger than %u MiB at (%s(%d))\n", f.url.c_str(),
                 unsigned(max_font_face_bytes >> 20), f.base_url.c_str(), f.line);
  }

  // A local file of the URL that is larger than a face may be: refused
  // before a byte of it is read.
  static bool local_file_too_large(const tool::string& url) {
    if (!url.chars().starts_with(tool::make_slice("file:"))) return false;
    const tool::string path = tool::to_utf8(tool::url::file_url_to_path(url.chars()));
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && uint64_t(st.st_size) > max_font_face_bytes;
  }

  // One step through a declaration block of an at-rule: a name with its
  // colon taken, the block's end ("}" or the end of the text), or anything
  // else, which makes the block malformed. Empty declarations are skipped.
  enum class declaration_step { name, end, malformed };
  static declaration_step next_declaration(style_parser& p, tool::ustring& name) {
    for (;;) {
      const int t = p.get_name_token();
      if (t == '}' || t == tok::end_of_text) return declaration_step::end;
      if (t == ';') continue;
      if (t != tok::name) return declaration_step::malformed;
      name = tool::ustring(p.token_text());
      return p.get_name_token() == ':' ? declaration_step::name : declaration_step::malformed;
    }
  }

  static bool parse_font_face(style_parser& p) {
    font_face f;
    f.base_url = p.base_url;
    bool ok = p.get_name_token() == '{';
    tool::ustring name;
    while (ok) {
      const declaration_step step = next_declaration(p, name);
      if (step == declaration_step::end) break;
      tool::value v;
      if (step == declaration_step::malformed || !read_value(p.doc, p.base_url, p, v)) {
        ok = false;
        break;
      }
      if (name == u"font-family") {
        ok = v.is_string();
        if (ok) f.family = v.get_string();
      } else if (name == u"src") {
        // A url() is absolute already; quoted text is relative to the sheet.
        if (is_url_value(v))
          f.url = tool::to_utf8(v.get_string());
        else if (v.is_string())
          f.url = html::combine_url(p.base_url.chars(), tool::to_utf8(v.get_string()).chars());
        else
          ok = false;
      } else if (name == u"font-weight") {
        ok = parse_font_weight(f.weight, v);
      } else if (name == u"font-style") {
        enum_v<kw::font_style> code;
        ok = code.set(v);
        if (ok) f.style = code;
      }
    }
    if (!ok) {
      debug_printf(DEBUG_STYLES, 2, "in @font-face statement at (%s(%d))\n", p.base_url.c_str(), p.get_line());
      p.skip_declaration();
      return true;
    }
    f.line = p.get_line();
    if (!f.family.length() || !f.url.length()) {
      debug_printf(DEBUG_STYLES, 2, "in @font-face statement, declaration is not complete at (%s(%d))\n",
                   p.base_url.c_str(), f.line);
      return true;
    }
    if (p.doc && p.doc->font_faces_requested >= max_font_faces) {
      debug_printf(DEBUG_STYLES, 1,
                   "in @font-face statement, the document has asked for %d faces already at (%s(%d))\n", max_font_faces,
                   p.base_url.c_str(), f.line);
      return true;
    }
    if (local_file_too_large(f.url)) {
      report_too_large(f);
      return true;
    }
    if (p.doc) ++p.doc->font_faces_requested;
    // the face is the document's own, under its scoped name
    f.family = declare_font_family(p.doc, f.family);
    f.doc = p.doc;
    html::view* v = p.doc ? p.doc->get_view() : nullptr;
    f.view = v;
    tool::handle<request> rq = new request(f.url, REQUEST_FONT);
    rq->doc = p.doc;
    // The view may deliver the answer itself as well as answer at once:
    // the face is installed and reported once.
    auto done = std::make_shared<bool>(false);
    rq->add_callback([f, done](request* r) {
      if (!*done) {
        *done = true;
        install_face(f, r);
      }
      return true;
    });
    rq->wait = true;
    load_data(rq, v);
    if (!rq->consumed) rq->run_callbacks();
    return true;
  }

  // --- @image-map -------------------------------------------------------------------------------
  // A grid whose cell numbers do not fit 32 bits is refused.
  static constexpr int64_t max_image_map_cells = INT32_MAX;

  // One item of "src" into the sources: a url(), a group of one item, or
  // a group of a url() and an integer resolution in either order.
  static bool add_source(const style_parser& p, image_map_definition& def, const tool::value& item, int depth) {
    if (is_url_value(item)) {
      image_map_definition::source s;
      s.url = tool::to_utf8(item.get_string());
      def.sources.push(s);
      return true;
    }
    if (!item.is_array() || depth > 1) return false;
    const tool::array<tool::value>& el = item.get_array()->elements;
    if (el.size() == 1) return add_source(p, def, el[0], depth + 1);
    if (el.size() != 2) return false;
    const int url_at = is_url_value(el[0]) ? 0 : is_url_value(el[1]) ? 1 : -1;
    if (url_at < 0 || !el[1 - url_at].is_int()) return false;
    image_map_definition::source s;
    s.url = html::combine_url(p.base_url.chars(), tool::to_utf8(el[url_at].get_string()).chars());
    s.resolution = el[1 - url_at].get_int();
    def.sources.push(s);
    return true;
  }

  static bool parse_image_map(style_parser& p) {
    image_map_definition def;
    def.cols = 0;
    def.rows = 0;
    bool ok = p.get_name_token() == tok::name;
    if (ok) {
      def.name = tool::ustring(p.token_text());
      ok = p.get_name_token() == '{';
    }
    tool::ustring name;
    while (ok) {
      const declaration_step step = next_declaration(p, name);
      if (step == declaration_step::end) break;
      const bool listed = name == u"items" || name == u"src";
      tool::array<tool::value> list;
      uint8_t important = 0;
      if (step == declaration_step::malformed ||
          !parse_value_list(p.doc, p.base_url, p, list, important, nullptr, listed ? 2 : 0)) {
        ok = false;
        break;
      }
      if (name == u"cells") {
        ok = list.size() == 2 && list[0].is_int() && list[1].is_int();
        if (!ok) break;
        def.cols = list[0].get_int();
        def.rows = list[1].get_int();
        if (int64_t(tool::max(def.cols, 1)) * int64_t(tool::max(def.rows, 1)) > max_image_map_cells) {
          debug_printf(DEBUG_STYLES, 2, "in @image-map statement, %d by %d cells are too many at (%s(%d))\n", def.cols,
                       def.rows, p.base_url.c_str(), p.get_line());
          p.skip_declaration();
          return true;
        }
      } else if (name == u"src") {
        for (const tool::value& item : list) ok = ok && add_source(p, def, item, 0);
      } else if (name == u"items") {
        def.items = list;
      }
    }
    if (!ok) {
      debug_printf(DEBUG_STYLES, 2, "in @image-map statement at (%s(%d))\n", p.base_url.c_str(), p.get_line());
      p.skip_declaration();
      return true;
    }
    const int line = p.get_line();
    if (!def.name.length() || !def.sources.size()) {
      debug_printf(DEBUG_STYLES, 2, "in @image-map statement, declaration is not complete at (%s(%d))\n",
                   p.base_url.c_str(), line);
      return true;
    }
    if (p.doc && !p.doc->load_image_map(def))
      debug_printf(DEBUG_STYLES, 1, "in @image-map statement, failed to parse items at (%s(%d))\n", p.base_url.c_str(),
                   line);
    return true;
  }

  // --- @keyframes -------------------------------------------------------------------------------
  static bool parse_keyframes(style_parser& p, style_bag* bag) {
    int line = p.get_line();
    tool::handle<keyframes> set = new keyframes;
    int errors = 0;
    const char* failure = nullptr;
    if (p.get_name_token() != tok::name) {
      failure = "name expected";
    } else {
      set->name = tool::ustring(p.token_text());
      if (p.get_name_token() != '{') failure = "'{' expected";
    }
    while (!failure) {
      int t = p.get_value_token();
      if (t == '}') {
        if (!errors) bag->add_keyframes(set);
        return true;
      }
      if (t == ';') continue;
      if (t == tok::end_of_text) {
        failure = "'{' expected";
        break;
      }
      line = p.token_start_line();
      tool::array<keyframes::frame> block;
      for (;;) {
        keyframes::frame f;
        f.position = 1.0f;
        const tool::ustring text(p.token_text());
        if (t == tok::dimension && text.length() && text.chars()[text.length() - 1] == '%') {
          const tool::ustring number(text.chars()(0, int(text.length()) - 1));
          const double n = tool::value::string_to_double(number.c_str());
          f.position = float(tool::min(1.0, tool::max(0.0, n / 100.0)));
        } else if (t == tok::name && text == u"from") {
          f.position = 0.0f;
        } else if (t == tok::name && text == u"to") {
          f.position = 1.0f;
        } else {
          p.report(1, p.token_start_line(), "keyframes: unrecognized position value");
          ++errors;
        }
        block.push(f);
        t = p.get_name_token();
        if (t != ',') break;
        t = p.get_value_token();
      }
      if (t != '{') {
        p.report(1, p.get_line(), "keyframes: expecting '{'");
        for (int u = t; u != '}' && u != tok::end_of_text; u = p.get_name_token()) {
        }
        return true;
      }
      tool::array<keyframes::property> props;
      for (;;) {
        t = p.get_name_token();
        if (t == '}' || t == tok::end_of_text) break;
        if (t == ';') continue;
        if (t != tok::name) {
          failure = "name expected";
          break;
        }
        // Names are looked up, never registered: an unknown one is refused.
        const symbol_v id = css_prop_find(tool::string(p.token_text()));
        if (!id.is_defined()) {
          failure = "unknown property";
          break;
        }
        if (p.get_name_token() != ':') {
          failure = "':' expected";
          break;
        }
        keyframes::property prop;
        prop.id = id.val();
        uint8_t important = 0;
        if (!parse_value_list(p.doc, p.base_url, p, prop.values, important, nullptr, 0)) {
          failure = "property value";
          break;
        }
        props.push(prop);
      }
      if (failure) break;
      for (keyframes::frame& f : block) {
        f.properties = props;
        set->frames.push(f);
      }
    }
    p.report(1, line, "keyframes: %s", failure);
    p.skip_declaration();
    return true;
  }

  // --- @mixin ---------------------------------------------------------------------------------
  // A mixin's declarations stop growing here, however applications nest.
  static constexpr int max_mixin_declarations = 4096;

  static bool parse_mixin(style_parser& p, style_bag* bag) {
    int line = p.get_line();
    tool::handle<mixin> m = new mixin;
    const char* failure = nullptr;
    int t = p.get_name_token();
    if (t != tok::name) {
      failure = "name expected";
    } else {
      m->name = tool::ustring(p.token_text());
      t = p.get_name_token();
      if (t == '(') {
        for (;;) {
          t = p.get_name_token();
          if (t == ')' || t == tok::end_of_text) {
            t = p.get_name_token();
            break;
          }
          if (t == ',') continue;
          if (t != tok::name) {
            failure = "name expected";
            break;
          }
          m->parameters.push(tool::ustring(p.token_text()));
        }
      }
      if (!failure && t != '{') failure = "'{' expected";
    }
    while (!failure) {
      t = p.get_name_token();
      line = p.token_start_line();
      if (t == '}') {
        if (!p.media_condition || p.media_condition->result) bag->add_mixin(m);
        return true;
      }
      if (t == ';') continue;
      if (t == tok::at_name) {
        apply_inside(p, bag, m, tool::ustring(p.token_text()), line);
        continue;
      }
      if (t != tok::name) {
        failure = "name expected";
        break;
      }
      mixin::declaration d;
      d.name = tool::string(p.token_text());
      if (p.get_name_token() != ':') {
        failure = "':' expected";
        break;
      }
      uint8_t important = 0;
      if (!parse_value_list(p.doc, p.base_url, p, d.values, important, nullptr, 0)) {
        failure = "mixin property value";
        break;
      }
      if (m->declarations.size() < max_mixin_declarations) m->declarations.push(d);
    }
    p.report(1, line, "wrong @mixin declaration: %s", failure);
    p.skip_declaration();
    return true;
  }

  // A mixin applied inside a mixin's definition: its declarations (with
  // the arguments given) join the definition at this place.
  static void apply_inside(style_parser& p, style_bag* bag, mixin* m, const tool::ustring& name, int line) {
    const tool::handle<mixin> used = bag ? bag->find_mixin(name) : tool::handle<mixin>();
    if (!used) {
      p.report(1, line, "unknown mixin '%S'", name.c_str());
      return;
    }
    mixin_arguments args(32);
    if (p.get_name_token() == '(') {
      int count = 0;
      for (;;) {
        const int t = p.get_value_token();
        if (t == ')' || t == tok::end_of_text) break;
        if (t == ',') continue;
        p.unget();
        if (count >= used->parameters.size()) {
          p.report(1, p.get_line(), "too many mixin parameters");
          for (int u = p.get_value_token(); u != ')' && u != tok::end_of_text; u = p.get_value_token()) {
            if (u == '}') {
              p.unget();
              break;
            }
          }
          break;
        }
        tool::value v;
        if (!read_statement_values(p.doc, p.base_url, p, v, bag)) {
          p.report(1, p.get_line(), "unrecognized mixin parameter syntax");
          break;
        }
        args[used->parameters[count++]] = v;
      }
    } else {
      p.unget();
    }
    for (const mixin::declaration& d : used->declarations) {
      if (m->declarations.size() >= max_mixin_declarations) break;
      mixin::declaration copy;
      copy.name = d.name;
      copy.values = args.size() ? substitute_values(d.values, args) : d.values;
      m->declarations.push(copy);
    }
  }
};

}  // namespace

void install_engine_at_rules() {
  static engine_at_rules reader;
  set_at_rule_reader(&reader);
}

}  // namespace html
