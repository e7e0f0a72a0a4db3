// html::style_parser: reads a style sheet, or a declaration list, into a
// style bag.
//
// The parser is its own token stream (html::selector_source). A sheet is a
// sequence of statements:
//   selectors "{" declarations "}"   one rule per selector, sharing one
//                                    property list, added to the bag with the
//                                    parser's order key and media condition
//   "@name" ...                      an at-rule: @import keeps the order key
//                                    in step here; the others go to the
//                                    at-rule reader installed for the engine
//                                    (html::at_rule_reader); one that no
//                                    reader takes is skipped to its ";" or
//                                    through its block
// A parse never fails as a whole: a problem is reported as a diagnostic line
// (html::debug_printf, channel 2) that ends in " at (URL(line))", and the
// text after it is skipped by a fixed rule.
//
// Order keys keep the rules of nested and separately loaded sheets in
// document order among equally specific rules: each whole sheet appends "A"
// to the key it was given, each @import increments the key's last character
// after the imported sheet, and sections keep the key of their position.
//
// Nesting is bounded: blocks inside blocks (max_block_nesting) and sheets
// importing sheets (max_import_depth); deeper text is reported and skipped.
// So are a document's imports (html::doc_style_bag::max_imports), and each
// imported sheet is read once per document.
#pragma once

#include <cstdint>

#include "engine/html/css/html_css_istream.h"
#include "engine/html/css/html_style_bag.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/tool/eval/tl_conduit.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_value.h"

namespace html {

class document;
class style_parser;

// The readers of the at-rules the statement loop hands on (@media, @set,
// @const, @mixin, @keyframes, @include, @font-face, @image-map, @supports,
// @if, @import), installed once for the engine.
class at_rule_reader {
 public:
  virtual ~at_rule_reader() = default;
  // Reads the at-rule whose name was just read, the stream after the name.
  // False when the reader does not know the rule: the loop skips it.
  virtual bool read(style_parser& p, tool::slice<char16_t> name, tool::string& order_key, style_bag* bag) = 0;
  // Evaluates the @supports condition that starts at the position;
  // `brace` tells whether a "{" ended it.
  virtual bool supports_condition(style_parser& p, bool& brace) = 0;
};
// Installs the reader (null removes it); answers the one it replaces.
at_rule_reader* set_at_rule_reader(at_rule_reader* r);

// The id of a property name in the CSS property registry, added when new;
// -1 when the registry refuses the name.
int property_id_by_name(const tool::string& name);

// The arguments of a mixin application: parameter name to value.
using mixin_arguments = tool::hash_table<tool::ustring, tool::value>;

class style_parser : public selector_source {
 public:
  static constexpr int max_block_nesting = 64;
  static constexpr int max_import_depth = 16;

  // Over a text (kept alive by the caller) of the document, read from
  // `base_url` from line `first_line`.
  style_parser(const tool::string& order_key, tool::slice<char16_t> text, document* doc, const tool::string& base_url,
               int first_line);
  // The same with the document's URL and line 1.
  style_parser(const tool::string& order_key, tool::slice<char16_t> text, document* doc);
  ~style_parser() override;

  // Parses the rest of the text as statements into `target` (null: the
  // document's bag). `section` is false for a whole sheet and true for the
  // block of a @media rule. With a media text the statements hold under
  // that condition (nested in the current one); they are read also while
  // it is false, so that the cascade can take them when it holds. False
  // when the media text does not compile.
  bool parse(tool::slice<char16_t> media, bool section, style_bag* target);
  // The statement loop: true at the end of the text and at the "}" that
  // closes the enclosing block.
  bool parse_statements(tool::string& key, style_bag* target);
  // The declarations of a block (after its "{"), or of a whole inline
  // style, into `list`: true when the block's "}" was read.
  bool parse_declarations(style_prop_list* list);

  // --- recovery ----------------------------------------------------------------------------
  // Skips to the end of the next complete block, or up to (not including)
  // the "}" closing the enclosing block; `inside`: the stream is inside a
  // block already.
  void skip_block(bool inside);
  // Skips to the next ";" or "}" (consumed) or the end of the text.
  void skip_declaration();
  // Skips an at-rule no reader took: to its ";", or through its block;
  // a "}" closing the enclosing block is left.
  void skip_at_rule();

  // --- support routines --------------------------------------------------------------------
  // Loads an imported sheet and parses it into the document's bag when its
  // data is there on return (no message otherwise). A sheet the document
  // imported before is not loaded again: the text it gave then is parsed
  // (nothing when it gave none). Past the document's bound of imports
  // nothing is loaded, and the first import refused says so.
  bool import_sheet(const tool::string& key, const tool::string& url, tool::slice<char16_t> media);
  // Hands a script that the sheet includes to the view (content types
  // matching "*/*script" only).
  bool include_script(const tool::string& url, const tool::string& type);
  // The @supports condition at the position (through the at-rule reader).
  bool supports_condition(bool& brace);

  // A diagnostic on the style channel, "%s" and "%d" of " at (%s(%d))"
  // filled with the base URL and `at_line`.
  void report(int level, int at_line, const char* fmt, ...);

  tool::string base_url;
  document* doc;
  tool::string order_key;
  style_bag* bag;
  tool::handle<tool::eval::conduit> media_condition;
  // Blocks the statement loop is inside of; sheets this one is imported
  // through.
  int block_depth = 0;
  int import_depth = 0;

 private:
  // Reads the ":" after a declaration's name; false (a "}" given back) for
  // any other token.
  bool colon_follows();
  void apply_mixin(style_prop_list* list, const tool::ustring& name);
  bool parse_rule_set(tool::string& key, style_bag* target, int line);
};

// A declaration list (a "style" attribute) into a property list; true when
// it ended at a "}".
bool parse_inline_style(document* doc, style_prop_list* list, tool::slice<char16_t> text);
// A style sheet the document requested: parsed with the order key and the
// media text into the document's bag.
bool parse_style_sheet_text(const tool::string& order_key, tool::slice<char16_t> text, document* doc,
                            const tool::string& url, tool::slice<char16_t> media);
// Names in a value that are arguments of a mixin: a name (a string with
// units 0xFFFF) that is a key of the table gives the table's value; arrays,
// maps and functions are walked item by item.
tool::value substitute_value(const tool::value& v, const mixin_arguments& args);
tool::array<tool::value> substitute_values(tool::slice<tool::value> values, const mixin_arguments& args);
// One property from its value text into a bag: 0 done, 2 the text does
// not parse.
int parse_property_text(document* doc, style_prop_list* target, const tool::string& property,
                        tool::slice<char16_t> text);
// One property (by id) from its value text: an empty text sets the
// undefined value (a run-time map drops the property); a text that does
// not parse sets nothing.
void set_property_from_text(document* doc, int property_id, tool::slice<char16_t> text, style_prop_list* target);

}  // namespace html
