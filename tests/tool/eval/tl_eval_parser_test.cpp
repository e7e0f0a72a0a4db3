// The expression language's lexer and compiler.
#include "engine/tool/eval/tl_eval_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tool/eval/tl_eval_bytecode.h"
#include "tests/tool/eval/eval_test_support.h"

using namespace tool::eval;
using eval_test::compile;
using eval_test::describe;
using eval_test::disassemble;
using eval_test::s16;
using eval_test::sl;

// Lexing is observed through what the compiler makes of single tokens.
struct TokenCase {
  const char16_t* text;
  const char* code;  // the disassembled program without its ENTER/RETURN frame
};

TEST(EvalLexer, LiteralsAndNames) {
  const TokenCase cases[] = {
      // "-" is a name character: a-b and a-1 are single names.
      {u"a-b", "GET_NAME a-b\n"},
      {u"a-1", "GET_NAME a-1\n"},
      {u"--x", "GET_NAME --x\n"},
      // A number, then the units that make lengths; "s" makes a duration.
      {u"12", "CONST int:12\n"},
      {u"1.5", "CONST float:1.5\n"},
      {u"10px", "CONST length:10px\n"},
      {u"50%", "CONST length:50%\n"},
      {u"5*", "CONST length:5*\n"},
      {u"2s", "CONST duration:2.000000\n"},
      // Letters before the final "s": "10ms" is milliseconds.
      {u"10ms", "CONST duration:0.010000\n"},
      // Units that are no length leave the literal undefined.
      {u"10pxx", "CONST undefined\n"},
      {u"3#", "CONST undefined\n"},
      // Numbers beyond 32 bits become floats.
      {u"4294967296", "CONST float:4294967296.0\n"},
      // Character literals: the code, "^" sets bit 31, two characters give
      // the second, anything longer gives 0.
      {u"'a'", "CONST int:97\n"},
      {u"'^A'", "CONST int:-2147483583\n"},
      {u"'xy'", "CONST int:121\n"},
      {u"'abc'", "CONST int:0\n"},
      {u"''", "CONST int:0\n"},
      // Strings with escapes; one without its closing quote runs to the end.
      {u"\"a\\tb\\\"\"", "CONST string:a\tb\"\n"},
      {u"\"open", "CONST string:open\n"},
      // Comments, including one that never ends.
      {u"/* c */ 1 // rest", "CONST int:1\n"},
      {u"1 /* open", "CONST int:1\n"},
      // Keywords are case-sensitive; null yields undefined.
      {u"true", "TRUE\n"},
      {u"True", "GET_NAME True\n"},
      {u"null", "UNDEFINED\n"},
      {u"cancel", "CANCEL\n"},
      {u"self", "SELF\n"},
      // url(...) escapes its text as a path.
      {u"url(a b.png)", "CONST url:a%20b.png\n"},
  };
  for (const TokenCase& c : cases) {
    std::string code = disassemble(compile(c.text));
    // Drop "LINE 0\nENTER n\n" and the final "RETURN\n".
    const size_t start = code.find('\n', code.find("ENTER")) + 1;
    code = code.substr(start, code.size() - start - std::string("RETURN\n").size());
    EXPECT_EQ(code, c.code) << std::string(
        tool::string(tool::slice<char16_t>(c.text, uint32_t(std::u16string(c.text).size()))).c_str());
  }
}

TEST(EvalLexer, TokenDisplayTexts) {
  EXPECT_EQ(s16(token_display(T_END)), u"<eof>");
  EXPECT_EQ(s16(token_display(u'<')), u"<");
  EXPECT_EQ(s16(token_display(T_NAME)), u"name");
  EXPECT_EQ(s16(token_display(T_ARROW)), u"->");
  EXPECT_EQ(s16(token_display(T_OR)), u"||");
  EXPECT_EQ(s16(token_display(T_LIKE)), u"like");
  EXPECT_EQ(s16(token_display(259)), u"<?>");
  EXPECT_EQ(s16(token_display(283)), u"<?>");
}

// Golden code of the three forms the style code compiles most.
TEST(EvalCompiler, GoldenBytecode) {
  EXPECT_EQ(disassemble(compile(u"a + b")), "LINE 0\nENTER 0\nGET_NAME a\nPUSH\nGET_NAME b\nADD\nRETURN\n");
  EXPECT_EQ(disassemble(compile(u"@(x) x * 2")),
            "LINE 0\nENTER 0\nJUMP 33\nENTER 1\nGET_VAR 0:0\nPUSH\nCONST int:2\nMUL\nRETURN\nCLOSURE 15\nRETURN\n");
  EXPECT_EQ(disassemble(compile(u"screen, print", true)),
            "LINE 0\nENTER 0\nGET_NAME screen\nJUMP_IF_TRUE 25\nGET_NAME print\nRETURN\n");
  // The same bytes, checked raw once: opcode, then little-endian operands.
  tool::handle<conduit> c = compile(u"a + b");
  const int a = name_id(sl(u"a")), b = name_id(sl(u"b"));
  const std::vector<uint8_t> expected = {BC_LINE,
                                         0,
                                         0,
                                         0,
                                         0,
                                         BC_ENTER,
                                         0,
                                         0,
                                         0,
                                         0,
                                         BC_GET_NAME,
                                         uint8_t(a),
                                         uint8_t(a >> 8),
                                         0,
                                         0,
                                         BC_PUSH,
                                         BC_GET_NAME,
                                         uint8_t(b),
                                         uint8_t(b >> 8),
                                         0,
                                         0,
                                         BC_ADD,
                                         BC_RETURN};
  EXPECT_EQ(std::vector<uint8_t>(c->code.begin(), c->code.end()), expected);
}

TEST(EvalCompiler, ScopesAndVariables) {
  const struct {
    const char16_t* text;
    const char* code;
  } cases[] = {
      // The first assignment declares a root variable; ENTER counts it.
      {u"x = 1, x + 1", "LINE 0\nENTER 1\nCONST int:1\nSET_VAR 0:0\nGET_VAR 0:0\nPUSH\nCONST int:1\nADD\nRETURN\n"},
      // Reads before the first assignment go to the host.
      {u"y, y = 2, y", "LINE 0\nENTER 1\nGET_NAME y\nCONST int:2\nSET_VAR 0:0\nGET_VAR 0:0\nRETURN\n"},
      // A nested function reads its enclosing function's variable at depth 1
      // and declares its own on assignment.
      {u"v = 1, @() (w = v)",
       "LINE 0\nENTER 1\nCONST int:1\nSET_VAR 0:0\nJUMP 41\nENTER 1\nGET_VAR 1:0\nSET_VAR 0:0\nRETURN\n"
       "CLOSURE 25\nRETURN\n"},
      // Calls: the environment (or a function variable) is the receiver.
      {u"f(1)", "LINE 0\nENTER 0\nENV\nPUSH\nCONST int:1\nPUSH\nCALL f 2\nRETURN\n"},
      {u"f = @() 1, f()",
       "LINE 0\nENTER 1\nJUMP 26\nENTER 0\nCONST int:1\nRETURN\nCLOSURE 15\nSET_VAR 0:0\nENV\nGET_VAR 0:0\nPUSH\n"
       "CALL f 1\nRETURN\n"},
      // var(--name): the name is read raw, without its "--".
      {u"var(--gap, 4)", "LINE 0\nENTER 0\nENV\nPUSH\nCONST string:gap\nPUSH\nCONST int:4\nPUSH\nCALL var 3\nRETURN\n"},
      // Template calls join raw text and values.
      {u"$t(a<1>b)",
       "LINE 0\nENTER 0\nENV\nPUSH\nCONST string:a\nPUSH\nCONST int:1\nADD\nPUSH\nCONST string:b\nADD\nPUSH\n"
       "CALL $t 2\nRETURN\n"},
      // Selectors fetch their object first; assignment pushes it.
      {u"e.p = e::a", "LINE 0\nENTER 0\nGET_NAME e\nPUSH\nGET_NAME e\nGET_ATTR a\nSET_PROP p\nRETURN\n"},
      {u"e:hover", "LINE 0\nENTER 0\nGET_NAME e\nGET_STATE hover\nRETURN\n"},
      {u"s.toUpper()", "LINE 0\nENTER 0\nGET_NAME s\nPUSH\nCALL toUpper 1\nRETURN\n"},
      // A line change inserts a line record before the next opcode.
      {u"a +\nb", "LINE 0\nENTER 0\nGET_NAME a\nPUSH\nLINE 1\nGET_NAME b\nADD\nRETURN\n"},
      // Conditionals, with and without an else part.
      {u"c ? 1 # 2", "LINE 0\nENTER 0\nGET_NAME c\nJUMP_IF_FALSE 30\nCONST int:1\nJUMP 35\nCONST int:2\nRETURN\n"},
      {u"c ? 1", "LINE 0\nENTER 0\nGET_NAME c\nJUMP_IF_FALSE 25\nCONST int:1\nRETURN\n"},
      // Enumeration with a named function; return without a value.
      {u"r -> g", "LINE 0\nENTER 0\nGET_NAME r\nPUSH\nGET_NAME g\nENUM\nRETURN\n"},
      {u"return, 1", "LINE 0\nENTER 0\nUNDEFINED\nRETURN\nCONST int:1\nRETURN\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(disassemble(compile(c.text)), c.code) << disassemble(compile(c.text));
}

TEST(EvalCompiler, EqualLiteralsShareOneConstant) {
  tool::handle<conduit> c = compile(u"\"a\" + 1 + \"a\" + 1 + 1.0");
  EXPECT_EQ(c->constants.size(), 3);  // "a", 1 and 1.0 (an int and a float differ)
  EXPECT_STREQ(c->source_url.c_str(), "test.css");
}

TEST(EvalCompiler, RestOfTheText) {
  tool::handle<conduit> c(new conduit());
  parser p(c, tool::string(), 0);
  EXPECT_EQ(s16(p.compile_program(sl(u";"))), u"");
  EXPECT_EQ(s16(p.compile_program(sl(u"a; b"))), u" b");
  EXPECT_EQ(s16(p.compile_program(sl(u"a"))), u"");
  // An expression list ends at the first token that is not ",", which is
  // read: the rest begins after it.
  EXPECT_EQ(s16(p.compile_expression_list(sl(u"screen, print { x }"))), u" x }");
  EXPECT_EQ(s16(p.compile_expression_list(sl(u"a"))), u"");
}

TEST(EvalCompiler, ConstantsFromTheResolver) {
  eval_test::fake_resolver r;
  r.constants[u"gap"] = tool::value(8);
  EXPECT_EQ(disassemble(compile(u"@gap", false, &r)), "LINE 0\nENTER 0\nCONST int:8\nRETURN\n");
  eval_test::outcome o = eval_test::evaluate(u"@nope", nullptr, false, &r);
  EXPECT_EQ(o.code, PE_UNKNOWN_CONSTANT);
  EXPECT_EQ(o.message, u"unknown variable 'nope'");
}

// Compile errors: code, message and line (counted from 1).
TEST(EvalCompiler, Errors) {
  const struct {
    const char16_t* text;
    int code;
    const char16_t* message;
    int line;
  } cases[] = {
      {u"a = b = c", PE_NOT_LVALUE, u"is not an l-value", 1},
      {u"1 = 2", PE_NOT_LVALUE, u"is not an l-value", 1},
      {u"f(1) = 2", PE_NOT_LVALUE, u"is not an l-value", 1},
      {u"(a) = 2", PE_NOT_LVALUE, u"is not an l-value", 1},
      // Comparisons inside arguments need parentheses.
      {u"f(a < b)", PE_UNEXPECTED_TOKEN, u"unexpected token '<'", 1},
      // "1.2.3": the ".3" starts a selector that needs a name.
      {u"1.2.3", PE_UNEXPECTED_TOKEN, u"unexpected token 'number'", 1},
      {u"!!x", PE_UNEXPECTED_TOKEN, u"unexpected token '!'", 1},
      {u"- - x", PE_UNEXPECTED_TOKEN, u"unexpected token '-'", 1},
      {u"a +", PE_UNEXPECTED_TOKEN, u"unexpected token '<eof>'", 1},
      {u"(a, b", PE_REQUIRED_TOKEN, u"got '<eof>' but required )", 1},
      {u"@(a 1) a", PE_REQUIRED_TOKEN, u"got 'number' but required ')'", 1},
      {u"x -> 1", PE_REQUIRED_TOKEN,
       u"got 'number' but required function name or function declaration: '(' params ')' statement ", 1},
      {u"a\n\n ~", PE_UNKNOWN_CHARACTER, u"unknown character with code 0x7e", 3},
      {u"\u00e9t\u00e9", PE_UNKNOWN_CHARACTER, u"unknown character with code 0xe9", 1},
      {u"$t(a<1)", PE_UNEXPECTED_TOKEN, u"unexpected token ')'", 1},
      {u"a b", PE_UNEXPECTED_TOKEN, u"unexpected token 'name'", 1},
  };
  for (const auto& c : cases) {
    eval_test::outcome o = eval_test::evaluate(c.text);
    EXPECT_FALSE(o.compiled) << s16(tool::ustring(c.text)).size();
    EXPECT_EQ(o.code, c.code) << std::string(tool::string(tool::ustring(c.text)).c_str());
    EXPECT_EQ(o.message, c.message);
    EXPECT_EQ(o.line, c.line);
  }
  // Grouping that compiles: the comparison in its own parentheses.
  EXPECT_TRUE(eval_test::evaluate(u"f((a < b))").compiled);
}

// Hostile nesting ends in a compile error, not a stack overflow.
TEST(EvalCompiler, NestingIsBounded) {
  const int deep = 100000;
  const std::u16string forms[][2] = {
      {u"(", u")"}, {u"@() (", u")"}, {u"f(", u")"}, {u"1 ^ ", u""}, {u"1 / ", u""}, {u"c ? 1 # ", u""},
  };
  for (const auto& f : forms) {
    std::u16string text;
    for (int i = 0; i < deep; ++i) text += f[0];
    text += u"1";
    for (int i = 0; i < deep; ++i) text += f[1];
    eval_test::outcome o = eval_test::evaluate(text);
    EXPECT_EQ(o.code, PE_TOO_DEEP);
    EXPECT_EQ(o.message, u"expression nested too deeply");
  }
  // Nesting within the bound compiles and runs.
  std::u16string text;
  for (int i = 0; i < parser::max_nesting - 1; ++i) text += u"(";
  text += u"7";
  for (int i = 0; i < parser::max_nesting - 1; ++i) text += u")";
  EXPECT_EQ(describe(eval_test::evaluate(text).acc), "int:7");
}
