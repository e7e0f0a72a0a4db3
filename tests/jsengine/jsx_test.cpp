// JSX elements: the code they compile to, the head shorthand, text chunks
// with their white space and entities, compile-time translation through
// the runtime's hooks, the global accessors, and the failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/jsengine/bytecode_dump.h"
#include "tests/jsengine/js_test_support.h"

#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_property.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

namespace {

using jstest::compile_code;
using jstest::compile_error;

// The code of a one-expression script without its common frame.
std::string element(JSContext* ctx, const std::string& src) {
  std::string code = compile_code(ctx, src);
  const std::string head = "enter_scope 1; ", tail = "; put_loc 0; get_loc 0; return";
  if (code.compare(0, head.size(), head) == 0) code.erase(0, head.size());
  if (code.size() >= tail.size() && code.compare(code.size() - tail.size(), tail.size(), tail) == 0)
    code.erase(code.size() - tail.size());
  return code;
}

struct jsx_fixture : jstest::js_fixture {
  // the calls of the translation hooks, "text|name|kind|file|line"
  static inline std::vector<std::string> calls;

  void SetUp() override {
    js_fixture::SetUp();
    calls.clear();
    JS_FreeValue(ctx, ctx->global_obj);  // a global object of the test's own
    ctx->global_obj = JS_NewObject(ctx);
  }

  static std::string str(JSContext* ctx, JSValueConst v) {
    if (JS_IsNull(v)) return "null";
    return jstest::utf8(ctx, v);
  }

  // translateText: "<text>" upper-cased in brackets
  static JSValue translate_text(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    JSRuntime* rt = ctx->rt;
    calls.push_back(str(ctx, argv[0]) + "|" + str(ctx, argv[1]) + "|" + str(ctx, argv[2]) + "|" +
                    (rt->translation_file_name ? rt->translation_file_name : "<none>") + "|" +
                    std::to_string(rt->translation_line_no));
    std::string t = str(ctx, argv[0]);
    for (char& c : t) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return JS_NewString(ctx, ("[" + t + "]").c_str());
  }

  static JSValue throwing_hook(JSContext* ctx, JSValueConst, int, JSValueConst*) {
    return JS_ThrowRangeError(ctx, "hook failed");
  }

  // Sets a hook through its global accessor.
  void set_hook(const char* name, JSValue val) {
    ASSERT_EQ(JS_SetPropertyStr(ctx, ctx->global_obj, name, val), 1) << name;
  }

  void install() { ASSERT_EQ(js_add_jsx_global_accessors(ctx), 0); }
};

TEST_F(jsx_fixture, elements_and_their_calls) {
  struct row {
    const char* src;
    const char* code;
  } rows[] = {
      {"<div/>", "push_jsx; push_atom_value \"div\"; object; array_from 0; call 3"},
      {"<>a</>", "push_jsx; push_atom_value \"\"; object; push_atom_value \"a\"; array_from 1; call 3"},
      {"<Button/>", "push_jsx; scope_get_var \"Button\",1; object; array_from 0; call 3"},
      {"<_x/>", "push_jsx; scope_get_var \"_x\",1; object; array_from 0; call 3"},
      {"<$x/>", "push_jsx; scope_get_var \"$x\",1; object; array_from 0; call 3"},
      {"<Ui-Button/>",
       "push_jsx; scope_get_var \"eval\",1; push_atom_value \"Ui.Button\"; call 1; object; "
       "array_from 0; call 3"},
      {"<my-widget data-id=\"1\"/>",
       "push_jsx; push_atom_value \"my-widget\"; object; push_const #0; "
       "define_field \"data-id\"; array_from 0; call 3"},
      {"<p #main .a .b |text (field) title=\"x\"/>",
       "push_jsx; push_atom_value \"p\"; object; push_atom_value \"main\"; define_field \"id\"; "
       "push_atom_value \"text\"; define_field \"type\"; push_atom_value \"field\"; define_field \"name\"; "
       "push_atom_value \"x\"; define_field \"title\"; push_atom_value \"a b\"; define_field \"class\"; "
       "array_from 0; call 3"},
      {"<p .a class=\"z\"/>",
       "push_jsx; push_atom_value \"p\"; object; push_atom_value \"z\"; define_field \"class\"; "
       "push_atom_value \"a\"; define_field \"class\"; array_from 0; call 3"},
      {"<input disabled n=1 t=true f=false z=null/>",
       "push_jsx; push_atom_value \"input\"; object; push_atom_value \"\"; define_field \"disabled\"; push_i32 1; "
       "define_field \"n\"; push_true; define_field \"t\"; push_false; define_field \"f\"; null; define_field \"z\"; "
       "array_from 0; call 3"},
      {"<p a={x} {...o} {p}/>",
       "push_jsx; push_atom_value \"p\"; object; scope_get_var \"x\",1; define_field \"a\"; "
       "scope_get_var \"o\",1; null; copy_data_properties 6; drop; drop; "
       "scope_get_var \"p\",1; null; copy_data_properties 6; drop; drop; array_from 0; call 3"},
      {"<p a=`t${x}`/>",
       "push_jsx; push_atom_value \"p\"; object; push_atom_value \"t\"; get_field2 \"concat\"; "
       "scope_get_var \"x\",1; call_method 1; define_field \"a\"; array_from 0; call 3"},
      {"<p on={() => 1}/>",
       "push_jsx; push_atom_value \"p\"; object; fclosure #0; set_name \"on\"; "
       "define_field \"on\"; array_from 0; call 3"},
      {"<p>{}{x}<b>y</b></p>",
       "push_jsx; push_atom_value \"p\"; object; scope_get_var \"x\",1; push_jsx; "
       "push_atom_value \"b\"; object; push_atom_value \"y\"; array_from 1; call 3; "
       "array_from 2; call 3"},
      // text keeps its white space; blank chunks make no child
      {"<p>  Hello  </p>",
       "push_jsx; push_atom_value \"p\"; object; push_atom_value \"  Hello  \"; array_from 1; call 3"},
      {"<div>\n<b/>\n</div>",
       "push_jsx; push_atom_value \"div\"; object; push_jsx; push_atom_value \"b\"; object; "
       "array_from 0; call 3; array_from 1; call 3"},
      {"<p>a > b } c</p>",
       "push_jsx; push_atom_value \"p\"; object; push_atom_value \"a > b } c\"; array_from 1; call 3"},
      // a closing tag without a name inside a named element has no effect
      {"<p>a</>b</p>",
       "push_jsx; push_atom_value \"p\"; object; push_atom_value \"a\"; push_atom_value \"b\"; "
       "array_from 2; call 3"},
      // entities
      {"<p>&#65;&#x42;&amp;&bogus</p>",
       "push_jsx; push_atom_value \"p\"; object; push_atom_value \"AB&amp;&bogus\"; array_from 1; call 3"},
      {"<p>&#;&#-1;&#1114112;&#x41x;</p>",
       "push_jsx; push_atom_value \"p\"; object; push_atom_value \"&#;&#-1;&#1114112;&#x41x;\"; array_from 1; call 3"},
      {"<p>x&amp{y}</p>",
       "push_jsx; push_atom_value \"p\"; object; push_atom_value \"x&amp\"; scope_get_var \"y\",1; "
       "array_from 2; call 3"},
  };
  for (const row& r : rows) EXPECT_EQ(element(ctx, r.src), r.code) << r.src;
}

TEST_F(jsx_fixture, text_and_entities_decode_to_the_string) {
  JSFunctionDef* fd = jstest::compile_source(ctx, "<p>\xC3\xA9&#x1F600;\r\nx</p>");
  ASSERT_NE(fd, nullptr);
  // the text is an atom operand: find its value through the code
  std::string code = jstest::dump_code(ctx, fd);
  EXPECT_NE(code.find("push_atom_value \"\xC3\xA9\xF0\x9F\x98\x80\nx\""), std::string::npos) << code;
  js_free_function_def(ctx, fd);
}

TEST_F(jsx_fixture, entity_resolver) {
  JS_SetJSXEntityResolver(rt, [](JSContext*, const char* name) -> const char16_t* {
    if (!strcmp(name, "amp")) return u"&";
    if (!strcmp(name, "nbsp")) return u"\u00A0";
    return nullptr;
  });
  EXPECT_EQ(element(ctx, "<p>a&amp;b&nbsp;&unknown;</p>"),
            "push_jsx; push_atom_value \"p\"; object; push_atom_value \"a&b\xC2\xA0&unknown;\"; array_from 1; call 3");
  // a name cut by a brace stays as written and is not offered
  EXPECT_EQ(element(ctx, "<p>&amp{x}</p>"),
            "push_jsx; push_atom_value \"p\"; object; push_atom_value \"&amp\"; scope_get_var \"x\",1; array_from 2; "
            "call 3");
  JS_SetJSXEntityResolver(rt, nullptr);
}

TEST_F(jsx_fixture, line_breaks_in_text_are_counted) {
  // also inside a long "&" that is not an entity
  EXPECT_EQ(compile_error(ctx, "<p>a\n&\nb\r\nc</p>;\nnew.target"),
            "SyntaxError: new.target only allowed within functions @5");
}

TEST_F(jsx_fixture, failures) {
  struct row {
    const char* src;
    const char* error;
  } rows[] = {
      {"<a></b>", "SyntaxError: head <a> and tail </b> tags do not match @1"},
      {"<p>=x</p>", "SyntaxError: unexpected token in JSX expression @1"},
      {"<1/>", "SyntaxError: Expecting tag name @1"},
      {"<p a=+1/>", "SyntaxError: bad attribute value @1"},
      {"<p /x>", "SyntaxError: expecting '>' @1"},
      {"<p #1/>", "SyntaxError: expecting identifier @1"},
      {"<p (a b/>", "SyntaxError: expecting identifier @1"},
      {"<p {x y}/>", "SyntaxError: expecting '}' @1"},
      {"<p a={x y}/>", "SyntaxError: expecting '}' @1"},
      {"<p>{x y}</p>", "SyntaxError: expected '}' @1"},
      {"<a></a", "SyntaxError: expecting '>' in tail tag @1"},
      {"<a>\n\n</a b>", "SyntaxError: expecting '>' in tail tag @3"},
      // the failing step's error is replaced
      {"<p>abc", "SyntaxError: invalid JSX expression @1"},
      {"<p a={)}/>", "SyntaxError: invalid JSX expression @1"},
      // a nested failure fails the enclosing element with its own message
      {"<a><b></c></a>", "SyntaxError: invalid JSX expression @1"},
      {"@x", "SyntaxError: string literal expected @1"},
  };
  for (const row& r : rows) EXPECT_EQ(compile_error(ctx, r.src), r.error) << r.src;
}

TEST_F(jsx_fixture, compile_time_translation_of_text) {
  rt->jsx_translate_text = jstest::cfunc(ctx, translate_text, "tt", 3);
  EXPECT_EQ(element(ctx, "\n<p @>Hello</p>"),
            "push_jsx; push_atom_value \"p\"; object; push_atom_value \"[HELLO]\"; array_from 1; call 3");
  EXPECT_EQ(calls, (std::vector<std::string>{"Hello|p|1|test.js|2"}));
  EXPECT_EQ(rt->translation_file_name, nullptr);
  EXPECT_EQ(rt->translation_line_no, 2);
  calls.clear();
  // an attribute value after the mark; the mark is used up by it
  EXPECT_EQ(element(ctx, "<a @title=\"Open\">x</a>"),
            "push_jsx; push_atom_value \"a\"; object; push_atom_value \"[OPEN]\"; define_field \"title\"; "
            "push_atom_value \"x\"; array_from 1; call 3");
  EXPECT_EQ(calls, (std::vector<std::string>{"Open|title|0|test.js|1"}));
  calls.clear();
  // the "@" string form
  EXPECT_EQ(element(ctx, "x = @\"Save\""),
            "scope_make_ref \"x\",L0,1; push_atom_value \"[SAVE]\"; label L0; insert3; "
            "put_ref_value");
  EXPECT_EQ(calls, (std::vector<std::string>{"Save|null|2|test.js|1"}));
  calls.clear();
  // text with other content is not translated at compile time
  EXPECT_EQ(element(ctx, "<p @>Hello, {name}!</p>"),
            "push_jsx; push_atom_value \"p\"; object; push_atom_value \"Hello, \"; scope_get_var \"name\",1; "
            "push_atom_value \"!\"; array_from 3; call 3");
  EXPECT_TRUE(calls.empty());
  // tags listed in JSX_translateTags are translated by default
  JSValue tags = JS_NewObject(ctx);
  JS_SetPropertyStr(ctx, tags, "a", JS_TRUE);
  rt->jsx_translate_tags = tags;
  EXPECT_EQ(element(ctx, "<a>x</a>; <b>y</b>"),
            "push_jsx; push_atom_value \"a\"; object; push_atom_value \"[X]\"; array_from 1; call 3; put_loc 0; "
            "push_jsx; push_atom_value \"b\"; object; push_atom_value \"y\"; array_from 1; call 3");
}

TEST_F(jsx_fixture, translation_of_whole_elements) {
  JSValue node_hook = jstest::cfunc(ctx, translate_text, "tn", 4);
  rt->jsx_translate_node = node_hook;
  JSFunctionDef* fd = jstest::compile_source(ctx, "<p @>Hello, {name}!</p>", 0, "v.js");
  ASSERT_NE(fd, nullptr);
  EXPECT_EQ(
      jstest::dump_code(ctx, fd),
      "enter_scope 1; push_jsx; push_atom_value \"p\"; object; push_atom_value \"Hello, \"; "
      "scope_get_var \"name\",1; push_atom_value \"!\"; array_from 3; call 3; push_const #0; swap; "
      "push_atom_value \"Hello, {}!\"; push_atom_value \"v.js\"; push_i32 1; call 4; put_loc 0; get_loc 0; return");
  // the hook in force at compile time is the one called at run time
  EXPECT_EQ(fd->cpool[0], node_hook);
  js_free_function_def(ctx, fd);
  // an explicit key: the valueless name after the mark
  EXPECT_EQ(element(ctx, "<p @key>Hello <b>world</b></p>"),
            "push_jsx; push_atom_value \"p\"; object; push_atom_value \"Hello \"; push_jsx; push_atom_value \"b\"; "
            "object; push_atom_value \"world\"; array_from 1; call 3; array_from 2; call 3; push_const #0; swap; "
            "push_atom_value \"key\"; push_atom_value \"test.js\"; push_i32 1; call 4");
  // one child: no wrapper
  EXPECT_EQ(element(ctx, "<p @>x</p>"),
            "push_jsx; push_atom_value \"p\"; object; push_atom_value \"x\"; array_from 1; call 3");
  // the key text: raw chunks, "<>" for elements, "{}" for expressions, at most 2,047 bytes
  std::string long_text(3000, 'k');
  fd = jstest::compile_source(ctx, "<p @>" + long_text + "<b/>{x}</p>");
  ASSERT_NE(fd, nullptr);
  std::string code = jstest::dump_code(ctx, fd);
  EXPECT_NE(code.find("push_atom_value \"" + long_text.substr(0, 2047) + "\"; push_atom_value \"test.js\""),
            std::string::npos);
  js_free_function_def(ctx, fd);
  // a pair goes in whole or not at all
  fd = jstest::compile_source(ctx, "<p @>" + long_text.substr(0, 2045) + "<b/>{x}</p>");
  ASSERT_NE(fd, nullptr);
  code = jstest::dump_code(ctx, fd);
  EXPECT_NE(code.find("push_atom_value \"" + long_text.substr(0, 2045) + "<>\"; push_atom_value \"test.js\""),
            std::string::npos);
  js_free_function_def(ctx, fd);
  fd = jstest::compile_source(ctx, "<p @>" + long_text.substr(0, 2043) + "<b/>{x}</p>");
  ASSERT_NE(fd, nullptr);
  code = jstest::dump_code(ctx, fd);
  EXPECT_NE(code.find("push_atom_value \"" + long_text.substr(0, 2043) + "<>{}\"; push_atom_value \"test.js\""),
            std::string::npos);
  js_free_function_def(ctx, fd);
}

TEST_F(jsx_fixture, a_throwing_hook_fails_the_compilation) {
  rt->jsx_translate_text = jstest::cfunc(ctx, throwing_hook);
  EXPECT_EQ(compile_error(ctx, "<p @>Hello</p>"), "SyntaxError: invalid JSX expression @1");
  EXPECT_EQ(compile_error(ctx, "@'x'"), "RangeError: hook failed @-1");
  EXPECT_EQ(rt->translation_file_name, nullptr);
}

TEST_F(jsx_fixture, global_accessors) {
  install();
  JSValue g = ctx->global_obj;
  for (const char* name : {"JSX", "JSX_translateText", "JSX_translateNode", "JSX_translateTags",
                           "JSX_translationContext", "JSX_translationFileName", "JSX_translationLineNo"}) {
    JSAtom a = JS_NewAtom(ctx, name);
    JSPropertyDescriptor desc;
    ASSERT_EQ(JS_GetOwnProperty(ctx, &desc, g, a), 1) << name;
    EXPECT_EQ(desc.flags & (JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE), JS_PROP_CONFIGURABLE) << name;
    EXPECT_TRUE(JS_IsFunction(ctx, desc.getter)) << name;
    bool has_setter = strncmp(name, "JSX_translation", 15) != 0;
    EXPECT_EQ(JS_IsFunction(ctx, desc.setter), has_setter) << name;
    js_free_desc(ctx, &desc);
    JS_FreeAtom(ctx, a);
  }
  // the builder of the runtime
  JSValue builder = JS_SetJSXFunction(ctx, translate_text);
  ASSERT_TRUE(JS_IsFunction(ctx, builder));
  EXPECT_EQ(jstest::utf8(ctx, jstest::own_value(builder, JS_ATOM_name)), "JSX");
  EXPECT_EQ(JS_VALUE_GET_INT(jstest::own_value(builder, JS_ATOM_length)), 3);
  JSValue got = JS_GetPropertyStr(ctx, g, "JSX");
  EXPECT_EQ(got, builder);
  JS_FreeValue(ctx, got);
  // a non-object clears the hook and fails
  EXPECT_EQ(JS_SetPropertyStr(ctx, g, "JSX", JS_NULL), -1);
  EXPECT_EQ(jstest::take_error(ctx), "TypeError: not an object");
  EXPECT_TRUE(JS_IsUndefined(rt->jsx_func));
  set_hook("JSX_translateText", jstest::cfunc(ctx, translate_text));
  EXPECT_TRUE(JS_IsFunction(ctx, rt->jsx_translate_text));
  set_hook("JSX_translateTags", JS_NewObject(ctx));
  EXPECT_TRUE(JS_IsObject(rt->jsx_translate_tags));
  // the read-only state of translation
  ASSERT_EQ(compile_error(ctx, "/*@menu*/ x"), "ok");
  JSValue v = JS_GetPropertyStr(ctx, g, "JSX_translationContext");
  EXPECT_EQ(jstest::utf8(ctx, v), "menu");
  JS_FreeValue(ctx, v);
  v = JS_GetPropertyStr(ctx, g, "JSX_translationFileName");
  EXPECT_EQ(jstest::utf8(ctx, v), "");
  JS_FreeValue(ctx, v);
  rt->translation_line_no = -1;
  v = JS_GetPropertyStr(ctx, g, "JSX_translationLineNo");
  EXPECT_EQ(jstest::utf8(ctx, v), "4294967295");
  JS_FreeValue(ctx, v);
}

TEST_F(jsx_fixture, translation_state_seen_by_the_hooks) {
  install();
  // the hook reads the file and line through the global accessors
  static std::string seen;
  rt->jsx_translate_text = jstest::cfunc(ctx, [](JSContext* c, JSValueConst, int, JSValueConst* argv) {
    JSValue f = JS_GetPropertyStr(c, c->global_obj, "JSX_translationFileName");
    JSValue l = JS_GetPropertyStr(c, c->global_obj, "JSX_translationLineNo");
    seen = jstest::utf8(c, f) + ":" + jstest::utf8(c, l);
    JS_FreeValue(c, f);
    JS_FreeValue(c, l);
    return JS_DupValue(c, argv[0]);
  });
  JSFunctionDef* fd = jstest::compile_source(ctx, "\n\n@'x'", 0, "page.js");
  ASSERT_NE(fd, nullptr);
  js_free_function_def(ctx, fd);
  EXPECT_EQ(seen, "page.js:3");
}

// A look-ahead reads through a bracket before the parse does; a translation
// comment it meets there must not stand as the context of text before it.
TEST_F(jsx_fixture, a_look_ahead_leaves_the_translation_context_alone) {
  install();
  static std::vector<std::string> seen;
  seen.clear();
  rt->jsx_translate_text = jstest::cfunc(ctx, [](JSContext* c, JSValueConst, int, JSValueConst* argv) {
    JSValue v = JS_GetPropertyStr(c, c->global_obj, "JSX_translationContext");
    seen.push_back(jstest::utf8(c, argv[0]) + "@" + jstest::utf8(c, v));
    JS_FreeValue(c, v);
    return JS_DupValue(c, argv[0]);
  });
  // brackets read ahead for an arrow head, a destructuring target and the
  // kind of a for statement, each holding a later comment
  const char* const sources[] = {
      "/*@a*/ x = [@'one', /*@b*/ @'two'];",
      "/*@a*/ x = (y, @'one', /*@b*/ @'two');",
      "/*@a*/ x = {k: @'one', /*@b*/ j: @'two'};",
      "/*@a*/ for (var k = @'one'; /*@b*/ k; k = @'two') ;",
  };
  for (const char* src : sources) {
    seen.clear();
    JSFunctionDef* fd = jstest::compile_source(ctx, src);
    ASSERT_NE(fd, nullptr) << src;
    js_free_function_def(ctx, fd);
    EXPECT_EQ(seen, (std::vector<std::string>{"one@a", "two@b"})) << src;
  }
}

TEST_F(jsx_fixture, long_texts_and_many_children) {
  // a var binding longer than any fixed buffer
  std::string target = "this.f" + std::string(1100, 'x');
  JSFunctionDef* fd = jstest::compile_source(ctx, "<p var={" + target + "} a=1/>");
  ASSERT_NE(fd, nullptr) << jstest::take_error(ctx);
  JSFunctionDef* arrow = list_entry(fd->child_list.next, JSFunctionDef, link);
  EXPECT_EQ(std::string(arrow->source, arrow->source_len), "__el__=>" + target + "=__el__");
  EXPECT_NE(jstest::dump_code(ctx, fd).find("define_field \"var\"; push_i32 1; define_field \"a\""), std::string::npos);
  js_free_function_def(ctx, fd);
  // a dashed tag of any length is evaluated whole
  std::string part(100, 'n');
  EXPECT_EQ(element(ctx, "<Lib-" + part + "-Button/>"), "push_jsx; scope_get_var \"eval\",1; push_atom_value \"Lib." +
                                                            part + ".Button\"; call 1; object; array_from 0; call 3");
  // a class list that would reach 512 bytes drops the further names
  std::string cls(300, 'c'), cls2(300, 'd');
  EXPECT_EQ(element(ctx, "<p ." + cls + " ." + cls2 + " .e/>"),
            "push_jsx; push_atom_value \"p\"; object; push_atom_value \"" + cls +
                " e\"; define_field \"class\"; "
                "array_from 0; call 3");
  // 65,535 children fit the operand; one more is an error
  std::string children;
  for (int i = 0; i < 65535; i++) children += "{0}";
  EXPECT_EQ(compile_error(ctx, "<p>" + children + "</p>"), "ok");
  EXPECT_EQ(compile_error(ctx, "<p>" + children + "{0}</p>"), "SyntaxError: too many JSX children @1");
  EXPECT_EQ(compile_error(ctx, "<p>" + children + "<b/></p>"), "SyntaxError: too many JSX children @1");
  EXPECT_EQ(compile_error(ctx, "<p>" + children + "t</p>"), "SyntaxError: too many JSX children @1");
  // and run in order, around the count where the children stop waiting on
  // the operand stack and up to the limit
  install();
  for (int count : {255, 256, 257, 65535}) {
    std::string src = "JSX = (t, a, c) => c.length + ':' + c.every((v, i) => v === i % 7); <p>", want;
    for (int i = 0; i < count; i++) src += "{" + std::to_string(i % 7) + "}";
    src += "</p>";
    JSValue v = JS_Eval(ctx, src.data(), src.size(), "<jsx>", JS_EVAL_TYPE_GLOBAL);
    EXPECT_EQ(jstest::utf8(ctx, v), std::to_string(count) + ":true") << count << " " << jstest::take_error(ctx);
    JS_FreeValue(ctx, v);
  }
}

}  // namespace
