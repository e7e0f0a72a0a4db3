/*
 * Binds the script's Tokenizer object to a stack of native tokenizers that read one shared stream.
 * The object's opaque pointer is the top of the stack, and parent handles keep the lower ones
 * alive. nextToken drives the scanner or lexer of the top, whose callbacks write the ends of each
 * token into that tokenizer's range; the value and name getters then read what the last call left
 * there. push and pop exchange the top and, with it, the terminator of the stream, so each pop
 * must restore what its push saved.
 */
#include "engine/xdomjs/document/xtokenizer.h"

#include <iterator>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_element.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/xclass.h"

namespace dvjs {

// --- tokenizers -------------------------------------------------------------------------------

xtokenizer::xtokenizer(xtok_stream* s, xtokenizer* parent_tokenizer)
    : stream(s), parent(parent_tokenizer), token_range(new range()) {}

// The callback reads the stream's node and index when it is called, not when it is made. With the
// read index at 7, an offset of -1 gives position 6 in the current node. It writes into the
// existing range object, so Range objects already given to scripts follow. It captures `this`,
// which holds because the scanner or lexer that keeps it is a member of the same tokenizer.
std::function<void(int)> xtokenizer::position_callback(bool start) {
  return [this, start](int offset) {
    html::bookmark at(stream->node, stream->read_index() + offset, false);
    if (start)
      token_range->start = at;
    else
      token_range->end = at;
  };
}

// U+FFFF becomes 0, the end of input for the scanner. The flag keeps the two ends apart: a 0 from
// the stream itself leaves at_terminator false.
char16_t xtokenizer_markup::island_input::get_char() {
  const char16_t c = stream->get_char();
  at_terminator = c == 0xFFFF;
  return at_terminator ? char16_t(0) : c;
}

// The scanner is given the address of `input`, so `input` has to stay declared before `scanner` in
// the class: members are constructed in that order.
xtokenizer_markup::xtokenizer_markup(xtok_stream* s, xtokenizer* parent_tokenizer)
    : xtokenizer(s, parent_tokenizer), input(s), scanner(&input) {
  scanner.on_token_start = position_callback(true);
  scanner.on_token_end = position_callback(false);
}

JSValue xtokenizer_markup::next_token(JSContext* ctx) {
  // the island has ended: the scanner is not asked again until the pop
  if (input.at_terminator) return JS_NewString(ctx, "island-end");
  const int code = scanner.get_token(false);
  // The same end code has two causes. At a terminator it means the end of the island; otherwise
  // the text itself has ended and the script gets null.
  if (code == html::token_eof && input.at_terminator) return JS_NewString(ctx, "island-end");
  // The table is indexed by the scanner's token code. A null entry marks a code without a script
  // name, and such a code, like one outside the table, gives undefined. End and error are answered
  // by their own tests before the lookup.
  static const char* const names[] = {nullptr,    "tag-start", "tag-end",  "tag-head-end", "tag-empty-end",
                                      "tag-attr", "text",      "comment",  "cdata",        "pi",
                                      nullptr,    nullptr,     "doc-type", "entity"};
  if (code == html::token_eof) return JS_NULL;
  if (code == html::token_error) return JS_NewString(ctx, "error");
  if (code < 0 || code >= int(std::size(names)) || !names[code]) return JS_UNDEFINED;
  return JS_NewString(ctx, names[code]);
}

tool::ustring xtokenizer_markup::token_value() { return tool::ustring(scanner.value()); }
tool::ustring xtokenizer_markup::attribute_name() { return tool::ustring(scanner.attr_name()); }
tool::ustring xtokenizer_markup::tag_name() { return tool::ustring(scanner.tag_name()); }

// Unlike the markup scanner, the lexer reads the stream directly and so meets U+FFFF itself; it
// has its own token code for the end of an island.
xtokenizer_source::xtokenizer_source(xtok_stream* s, xtokenizer* parent_tokenizer, bool css)
    : xtokenizer(s, parent_tokenizer), lexer(*s, css) {
  lexer.on_token_start = position_callback(true);
  lexer.on_token_end = position_callback(false);
}

JSValue xtokenizer_source::next_token(JSContext* ctx) {
  const int code = lexer.next();
  static const char* const names[] = {"number",   "number-unit",   "color",         "string", "name",      "comment",
                                      "operator", "opening-paren", "closing-paren", "error",  "island-end"};
  if (code == tool::stream_tokenizer::T_END) return JS_NULL;
  // Token codes count from T_NUMBER, so the order of the names must follow the order of the codes:
  // T_NUMBER gives index 0, "number", and T_NUMBER + 10 gives "island-end". T_END is tested
  // before, and codes outside the table read as "unknown".
  const int i = code - tool::stream_tokenizer::T_NUMBER;
  if (i < 0 || i >= int(std::size(names))) return JS_NewString(ctx, "unknown");
  return JS_NewString(ctx, names[i]);
}

tool::ustring xtokenizer_source::token_value() { return tool::ustring(lexer.text()); }

// --- script class -----------------------------------------------------------------------------

namespace {

JSClassID tokenizer_class_id;

// Releasing the top is enough: each tokenizer's parent handle gives up the one below in turn. An
// object that never received a tokenizer, such as the prototype, has a null pointer here.
void tokenizer_finalizer(JSRuntime*, JSValue v) {
  if (xtokenizer* t = static_cast<xtokenizer*>(JS_GetOpaque(v, tokenizer_class_id))) t->release();
}

const JSClassDef tokenizer_class = {"Tokenizer", tokenizer_finalizer, nullptr, nullptr, nullptr};

enum class tokenizer_kind { none, markup, source };

tokenizer_kind kind_of_mime(const tool::string& mime) {
  if (mime.like("text/htm*") || mime == tool::string("text/svg") || mime.like("text/xml*"))
    return tokenizer_kind::markup;
  if (mime.like("text/*") || mime.like("*/json") || mime.like("*script") || mime.like("application/*"))
    return tokenizer_kind::source;
  return tokenizer_kind::none;
}

// A missing or undefined argument is an empty string with `ok` true. `ok` turns false only when
// the conversion fails; the exception is then already pending in the context, and the caller has
// to return JS_EXCEPTION.
tool::string utf8_arg(JSContext* ctx, int argc, JSValueConst* argv, int i, bool& ok) {
  ok = true;
  if (i >= argc || JS_IsUndefined(argv[i])) return tool::string();
  size_t length = 0;
  const char* text = JS_ToCStringLen(ctx, &length, argv[i]);
  if (!text) {
    ok = false;
    return tool::string();
  }
  // The string is built before JS_FreeCString, after which `text` must not be read.
  tool::string s(text, uint32_t(length));
  JS_FreeCString(ctx, text);
  return s;
}

// The length is passed along, so a zero character within the token does not cut the text short.
JSValue ustring_value(JSContext* ctx, const tool::ustring& s) {
  const tool::string u = tool::to_utf8(s.chars());
  return JS_NewStringLen(ctx, u.c_str(), size_t(u.length()));
}

// No reference is taken here: the caller adds the one the script object will hold. The lexer's
// style sheet mode is chosen by the exact type "text/css"; other source types get the general
// mode.
xtokenizer* make_tokenizer(xtok_stream* stream, xtokenizer* parent, tokenizer_kind kind, const tool::string& mime) {
  if (kind == tokenizer_kind::markup) return new xtokenizer_markup(stream, parent);
  return new xtokenizer_source(stream, parent, mime == tool::string("text/css"));
}

// All checks, and the creation of the script object, come before the stream and the tokenizer are
// allocated, so an early return leaves nothing to release. An omitted type arrives as an empty
// string and is refused as unsupported.
JSValue tokenizer_ctor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  if (argc < 1 || JS_IsNull(argv[0]) || JS_IsUndefined(argv[0])) return JS_ThrowTypeError(ctx, "not a DOM element");
  html::element* e = element_of(ctx, argv[0]);
  if (!e) return JS_ThrowTypeError(ctx, is_element_object(ctx, argv[0]) ? "Element was deleted" : "Element expected");
  bool ok = true;
  const tool::string mime = utf8_arg(ctx, argc, argv, 1, ok);
  if (!ok) return JS_EXCEPTION;
  const tokenizer_kind kind = kind_of_mime(mime);
  if (kind == tokenizer_kind::none) return JS_ThrowTypeError(ctx, "not supported mime type");
  JSValue obj = construct_object(ctx, new_target, tokenizer_class_id);
  if (JS_IsException(obj)) return obj;
  xtokenizer* t = make_tokenizer(new element_xtok_stream(e), nullptr, kind, mime);
  // This is the script object's reference, given back by the finalizer or handed on by push and
  // pop.
  t->add_ref();
  JS_SetOpaque(obj, t);
  return obj;
}

// Answers null for a receiver of another class, which the members below turn into undefined, an
// empty text, null or false instead of an exception.
xtokenizer* current(JSValueConst this_val) {
  return static_cast<xtokenizer*>(JS_GetOpaque(this_val, tokenizer_class_id));
}

JSValue tok_next(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  xtokenizer* t = current(this_val);
  return t ? t->next_token(ctx) : JS_UNDEFINED;
}

JSValue tok_value(JSContext* ctx, JSValueConst this_val) {
  xtokenizer* t = current(this_val);
  return ustring_value(ctx, t ? t->token_value() : tool::ustring());
}

JSValue tok_tag(JSContext* ctx, JSValueConst this_val) {
  xtokenizer* t = current(this_val);
  return ustring_value(ctx, t ? t->tag_name() : tool::ustring());
}

JSValue tok_attr_name(JSContext* ctx, JSValueConst this_val) {
  xtokenizer* t = current(this_val);
  return ustring_value(ctx, t ? t->attribute_name() : tool::ustring());
}

// The stream's node is null until the first text node has been loaded, so the answer is null
// before the first token. A text node answers with its parent element.
JSValue tok_element(JSContext* ctx, JSValueConst this_val) {
  xtokenizer* t = current(this_val);
  html::node* n = t ? t->stream->node : nullptr;
  html::element* e = nullptr;
  if (n) e = n->is_element() ? static_cast<html::element*>(n) : n->parent_element();
  return e ? element_object(ctx, e) : JS_NULL;
}

// A Range object over the tokenizer's own range, which follows the tokens;
// null in a context without the Range class.
JSValue tok_range(JSContext* ctx, JSValueConst this_val) {
  xtokenizer* t = current(this_val);
  return t ? range_to_js(ctx, t->token_range) : JS_NULL;
}

// Everything that can fail is done before the stream or the object changes, so a refused push
// leaves the current tokenizer as it was. For example, push("text/css", "</style>") on a markup
// tokenizer puts a style sheet lexer on top that stops before "</style>".
JSValue tok_push(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  xtokenizer* t = current(this_val);
  if (!t) return JS_FALSE;
  bool ok = true;
  const tool::string mime = utf8_arg(ctx, argc, argv, 0, ok);
  if (!ok) return JS_EXCEPTION;
  const tool::string terminator = utf8_arg(ctx, argc, argv, 1, ok);
  if (!ok) return JS_EXCEPTION;
  const bool markup =
      mime == tool::string("text/html") || mime == tool::string("text/svg") || mime == tool::string("text/xml");
  // Kinds must alternate: markup goes over code and code over markup. A type other than the three
  // compared above counts as source, a missing one included.
  if (markup && t->is_markup()) return JS_ThrowTypeError(ctx, "already is a markup tokenizer");
  if (!markup && t->is_code()) return JS_ThrowTypeError(ctx, "already is a code tokenizer");
  xtokenizer* pushed = make_tokenizer(t->stream, t, markup ? tokenizer_kind::markup : tokenizer_kind::source, mime);
  // The outer terminator is saved in the pushed tokenizer, so nested islands each restore their
  // own on pop. An omitted terminator is stored as an empty one, which the stream never matches.
  pushed->saved_terminator = t->stream->terminator;
  t->stream->terminator = tool::ustring(terminator);
  // the object's reference moves up; the old one lives on as the parent
  pushed->add_ref();
  JS_SetOpaque(this_val, pushed);
  t->release();
  return JS_DupValue(ctx, this_val);
}

JSValue tok_pop(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  xtokenizer* t = current(this_val);
  if (!t) return JS_FALSE;
  // The bottom tokenizer cannot be popped; the call changes nothing and still returns the object,
  // so calls can be chained.
  if (!t->parent) return JS_DupValue(ctx, this_val);
  xtokenizer* below = t->parent.ptr();
  t->stream->terminator = t->saved_terminator;
  // The reference for the script object is taken before the parent handle is cleared, since that
  // handle may be the only thing keeping `below` alive. The popped tokenizer is released last,
  // after its saved terminator has been read.
  below->add_ref();
  t->parent = nullptr;
  JS_SetOpaque(this_val, below);
  t->release();
  return JS_DupValue(ctx, this_val);
}

// Gives [type, content model, parse model] of a tag name. An empty or unknown name gives [0, 0, 0]
// rather than an exception.
JSValue tok_element_type(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  bool ok = true;
  const tool::string name = utf8_arg(ctx, argc, argv, 0, ok);
  if (!ok) return JS_EXCEPTION;
  const html::tag_id t = name.length() ? html::tag::symbol_of(name, false) : html::tag_id(0);
  const bool known = t.val() > 0;
  const int row[3] = {known ? html::tag::type_of(t) : 0, known ? html::tag::content_model_of(t) : 0,
                      known ? html::tag::parse_model_of(t) : 0};
  JSValue a = JS_NewArray(ctx);
  if (JS_IsException(a)) return a;
  for (uint32_t i = 0; i < 3; ++i) JS_DefinePropertyValueUint32(ctx, a, i, JS_NewInt32(ctx, row[i]), JS_PROP_C_W_E);
  return a;
}

// tokenValue and markupAttributeValue share one getter: after a "tag-attr" token the scanner's
// value is the attribute's value.
const JSCFunctionListEntry tokenizer_proto[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Tokenizer", JS_PROP_CONFIGURABLE),
    DVJS_GETTER("element", tok_element),
    JS_CFUNC_DEF("push", 2, tok_push),
    JS_CFUNC_DEF("pop", 0, tok_pop),
    JS_CFUNC_DEF("nextToken", 0, tok_next),
    DVJS_GETTER("tokenRange", tok_range),
    DVJS_GETTER("tokenValue", tok_value),
    DVJS_GETTER("markupTag", tok_tag),
    DVJS_GETTER("markupAttributeName", tok_attr_name),
    DVJS_GETTER("markupAttributeValue", tok_value),
};

const JSCFunctionListEntry tokenizer_statics[] = {
    JS_CFUNC_DEF("elementType", 1, tok_element_type),
};

}  // namespace

xtokenizer* tokenizer_of(JSValueConst v) { return current(v); }

// The class id stays private to this code; other native code reaches the current tokenizer through
// tokenizer_of.
void register_tokenizer_class(JSContext* ctx) {
  class_spec spec{&tokenizer_class_id, &tokenizer_class, tokenizer_proto, int(std::size(tokenizer_proto))};
  spec.static_funcs = tokenizer_statics;
  spec.static_count = int(std::size(tokenizer_statics));
  spec.ctor = tokenizer_ctor;
  spec.ctor_length = 2;
  hvalue ctor(register_class(ctx, spec));
}

}  // namespace dvjs
