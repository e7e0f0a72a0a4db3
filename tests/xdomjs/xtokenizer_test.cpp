// The script class "Tokenizer" and its element input stream: kinds by MIME
// type, markup and source tokens, islands pushed with terminators, token
// ranges and the tag table.
#include <string>

#include <gtest/gtest.h>

#include "engine/html/dom/html_text.h"
#include "engine/xdomjs/document/xtok_stream.h"
#include "engine/xdomjs/document/xtokenizer.h"
#include "tests/support/xdomjs_page.h"

namespace dravin_test {
namespace {

// A script that tokenizes element `id` as `mime` and lists "kind:value"
// for every token ("kind" alone for an empty value).
std::string tokens_script(const std::string& id, const std::string& mime) {
  // The count of 50 ends the loop if null never comes, so a fault shows as a wrong list and not as
  // a hang. The id and the type go between single quotes as they are, so neither may hold one.
  return "(function(){ const t = new Tokenizer(document.$('#" + id + "'), '" + mime +
         "'); const out = [];"
         " for (let k, n = 0; (k = t.nextToken()) !== null && n < 50; ++n)"
         "   out.push(k + (t.tokenValue.trim() ? ':' + t.tokenValue.trim() : ''));"
         " return out.join(' '); })()";
}

class TokenizerScript : public ::testing::Test {
 protected:
  // The \n in #js is a real line feed, which breaks the string after cut. The entities of #mixed
  // decode to characters, so that element holds one run of text and no p or script element.
  TokenizerScript()
      : p("<html><body>"
          "<pre id=js>a-b 12px 'cut\n' x</pre>"
          "<pre id=css>a-b 12px</pre>"
          "<pre id=empty></pre>"
          "<pre id=mixed>&lt;p class=x&gt;hi&lt;script&gt;if (a) b();&lt;/script&gt;&lt;/p&gt;</pre>"
          "<pre id=nested>{ a ( b ) c }</pre>"
          "</body></html>") {}
  std::string eval(const std::string& code) { return p.eval(code.c_str()); }
  page p;
};

TEST_F(TokenizerScript, TheMimeTypeChoosesTheKind) {
  struct mime_case {
    const char* mime;
    const char* kind;  // "markup", "source" or the error
  } cases[] = {
      {"text/html", "markup"},
      {"text/htm", "markup"},
      {"text/xml-dtd", "markup"},
      {"text/svg", "markup"},
      {"text/svg+xml", "source"},
      {"application/json", "source"},
      {"text/css", "source"},
      {"text/javascript", "source"},
      {"image/png", "TypeError: not supported mime type"},
      {"", "TypeError: not supported mime type"},
  };
  // The inner catch knows a markup tokenizer by the word markup in its refusal. The outer catch
  // gets what the constructor throws, so the last two rows compare the whole error.
  for (const mime_case& c : cases) {
    // a markup tokenizer refuses a markup push, a source one a source push
    const std::string r =
        eval(std::string("(function(){ try { const t = new Tokenizer(document.$('body'), '") + c.mime +
             "'); try { t.push('text/html'); return 'source'; } catch (e) {"
             " return String(e).includes('markup') ? 'markup' : String(e); } }"
             " catch (e) { return String(e); } })()");
    EXPECT_EQ(r, c.kind) << c.mime;
  }
  // Null and a plain object are refused with different words, so both are tried.
  EXPECT_EQ(eval("(function(){ try { new Tokenizer(null, 'text/html'); } catch (e) { return String(e); } })()"),
            "TypeError: not a DOM element");
  EXPECT_EQ(eval("(function(){ try { new Tokenizer({}, 'text/html'); } catch (e) { return String(e); } })()"),
            "TypeError: Element expected");
  EXPECT_EQ(eval("(function(){ const t = new Tokenizer(document.$('body'), 'text/css');"
                 " try { t.push('text/css'); } catch (e) { return String(e); } })()"),
            "TypeError: already is a code tokenizer");
}

TEST_F(TokenizerScript, SourceTokens) {
  // only a style sheet keeps the dash in names; a line feed cuts a string
  EXPECT_EQ(eval(tokens_script("css", "text/css")), "name:a-b number-unit:12px");
  // The dash splits a-b into three tokens. The first quote opens a string that the line feed cuts,
  // giving error:cut. The second quote then opens another string, which runs to the end of the
  // text and is trimmed to x.
  EXPECT_EQ(eval(tokens_script("js", "text/javascript")),
            "name:a operator:- name:b number-unit:12px error:cut string:x");
  EXPECT_EQ(eval(tokens_script("empty", "text/javascript")), "");
  EXPECT_EQ(eval("String(new Tokenizer(document.$('#empty'), 'text/css').nextToken())"), "null");
}

// The push comes at the tag-head-end of script, when the next character is the first of its body.
// The inner loop stops at the first island-end without listing it; the one in the expected text is
// from the call after, which shows that the end repeats until the pop. Then the markup tokenizer
// reads the terminator itself, as tag-end:script.
TEST_F(TokenizerScript, AScriptIslandInsideMarkup) {
  // the markup tokenizer hands the script's body to a source tokenizer
  // pushed until "</script>", which ends its island there until the pop
  EXPECT_EQ(
      eval("(function(){ const t = new Tokenizer(document.$('#mixed'), 'text/html'); const out = [];\n"
           " const tag = () => t.markupTag;\n"
           " for (let k, n = 0; (k = t.nextToken()) !== null && n < 60; ++n) {\n"
           "   let v = t.tokenValue.trim();\n"
           "   if (k == 'tag-start' || k == 'tag-end') v = tag();\n"
           "   if (k == 'tag-attr') v = t.markupAttributeName + '=' + t.markupAttributeValue;\n"
           "   out.push(k + (v ? ':' + v : ''));\n"
           "   if (k == 'tag-head-end' && tag() == 'script') { t.push('text/javascript', '</script>');\n"
           "     for (let s, m = 0; (s = t.nextToken()) != 'island-end' && m < 20; ++m) out.push('  ' + s + ':' + "
           "t.tokenValue);\n"
           "     out.push('  ' + t.nextToken()); t.pop(); }\n"
           " }\n"
           " return out.join(' '); })()"),
      "text tag-start:p tag-attr:class=x tag-head-end text:hi tag-start:script tag-head-end"
      "   name:if   opening-paren:   name:a   closing-paren:   name:b   opening-paren:   closing-paren:"
      "   operator:;   island-end tag-end:script tag-end:p");
}

// The inner island stops before the closing parenthesis and gives its end twice. The pop brings
// back the style sheet tokenizer with its own terminator, so it reads the parenthesis and c and
// stops before the brace, which the markup reads after the second pop. The last pop has nothing to
// take off and still answers the tokenizer.
TEST_F(TokenizerScript, NestedTerminatorsComeBackInOrder) {
  EXPECT_EQ(eval("(function(){ const t = new Tokenizer(document.$('#nested'), 'text/html');\n"
                 " const out = [];\n"
                 " t.push('text/css', '}');\n"
                 " out.push(t.nextToken(), t.nextToken());\n"  // "{" and "a"
                 " const same = t.push('text/html', ')') === t;\n"
                 " out.push(t.nextToken(), t.nextToken(), t.nextToken());\n"  // text up to ")" then the island's end
                 " t.pop(); out.push(t.nextToken() + ':' + t.tokenValue, t.nextToken());\n"  // ")" then "c"
                 " out.push(t.nextToken(), t.nextToken());\n"  // "}" ends the outer island, again and again
                 " t.pop(); out.push(t.nextToken() + ':' + t.tokenValue.trim());\n"  // the markup reads the brace
                 " const bottom = t.pop() === t;\n"
                 " return out.join(' ') + ' ' + same + ' ' + bottom; })()"),
            "operator name text island-end island-end closing-paren: name island-end island-end text:} true true");
}

TEST_F(TokenizerScript, ElementTypesAndMembers) {
  // The lookup takes either case and answers 0,0,0 for an unknown name. The commas come from
  // turning each answer into a string.
  EXPECT_EQ(eval("[Tokenizer.elementType('BR'), Tokenizer.elementType('br'), Tokenizer.elementType('nothing-like-it'),"
                 " Tokenizer.elementType('TEXTAREA'), Tokenizer.elementType('P')].join(' ')"),
            "3,5,1 3,5,1 0,0,0 1,3,2 2,1,0");
  // join writes null and undefined as nothing, which accounts for the element before the first
  // token and for nextToken on a foreign object. On such an object pop answers false, and neither
  // call throws.
  EXPECT_EQ(eval("(function(){ const t = new Tokenizer(document.$('#css'), 'text/css');"
                 " const before = t.element; t.nextToken();"
                 " return [before, t.element.id, Object.prototype.toString.call(t), Tokenizer.length,"
                 " Tokenizer.prototype.nextToken.call({}), Tokenizer.prototype.pop.call({}), t.markupTag === "
                 "''].join(); })()"),
            ",css,[object Tokenizer],2,,false,true");
}

// The stream and the ranges, natively.
class TokenizerNative : public ::testing::Test {
 protected:
  TokenizerNative()
      : p("<html><body><pre id=two><b>ab</b><!--c--><i>cd</i></pre><pre id=brace>}x</pre><pre id=words>ab "
          "cd</pre></body></html>") {
    rt = JS_NewRuntime();
    ctx = JS_NewContext(rt);
  }
  ~TokenizerNative() override {
    // The context belongs to the runtime and has to be freed before it.
    JS_FreeContext(ctx);
    JS_FreeRuntime(rt);
  }
  html::element* by_id(const char16_t* id) { return p.d->find_by_id(tool::ustring(id)); }
  std::string kind(dvjs::xtokenizer& t) {
    // The caller owns the value, so the text is copied into r before both are given back. At the
    // end of the input the value reads as the text null.
    JSValue v = t.next_token(ctx);
    const char* s = JS_ToCString(ctx, v);
    std::string r = s ? s : "?";
    JS_FreeCString(ctx, s);
    JS_FreeValue(ctx, v);
    return r;
  }
  page p;
  JSRuntime* rt;
  JSContext* ctx;
};

TEST_F(TokenizerNative, EveryTextNodeReadsAsALineFeedAndItsCharacters) {
  tool::handle<dvjs::element_xtok_stream> s(new dvjs::element_xtok_stream(by_id(u"two")));
  std::u16string read;
  std::string index;
  html::node* first = nullptr;
  for (char16_t c; (c = s->get_char()) != 0;) {
    read += c;
    index += std::to_string(s->read_index());
    if (!first) first = s->node;
  }
  // the comment gives nothing; the node changes with the second line feed
  EXPECT_EQ(read, u"\nab\ncd");
  // The index starts again in each text node: 0 for the line feed, 1 and 2 for the two characters.
  EXPECT_EQ(index, "012012");
  EXPECT_NE(first, s->node);
  EXPECT_EQ(s->get_char(), 0);  // the end stays
}

TEST_F(TokenizerNative, ATerminatorHoldsTheStreamBeforeIt) {
  tool::handle<dvjs::element_xtok_stream> s(new dvjs::element_xtok_stream(by_id(u"brace")));
  s->terminator = tool::ustring(u"}");
  EXPECT_EQ(s->get_char(), u'\n');
  // In place of the terminator the stream answers 0xFFFF, not the 0 of its end, and does so again
  // on the next call.
  EXPECT_EQ(s->get_char(), 0xFFFF);
  EXPECT_EQ(s->get_char(), 0xFFFF);
  // The held reads move nothing: the index is still that of the line feed.
  EXPECT_EQ(s->read_index(), 0);
  s->terminator = tool::ustring();
  EXPECT_EQ(s->get_char(), u'}');
}

TEST_F(TokenizerNative, TheRangeFollowsEachToken) {
  tool::handle<dvjs::xtokenizer> t(
      new dvjs::xtokenizer_source(new dvjs::element_xtok_stream(by_id(u"words")), nullptr, false));
  struct step {
    const char* kind;
    int start, end;  // in the text node
  } steps[] = {{"name", 0, 2}, {"name", 3, 5}};
  // Positions count the characters of the text node and leave out the line feed the stream puts
  // before them. In "ab cd" the second name is 3 to 5, so the end is one past the last character.
  for (const step& s : steps) {
    EXPECT_EQ(kind(*t), s.kind);
    EXPECT_TRUE(t->token_range->start.node && t->token_range->start.node->is_text());
    EXPECT_EQ(t->token_range->start.pos.val(), s.start) << s.kind;
    EXPECT_EQ(t->token_range->end.pos.val(), s.end) << s.kind;
  }
  EXPECT_EQ(kind(*t), "null");
}

}  // namespace
}  // namespace dravin_test
