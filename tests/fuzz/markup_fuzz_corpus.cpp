// A short, deterministic run of the markup fuzz target over a generated
// corpus: random documents from the dialect's pieces (shorthand attributes,
// references and entity declarations, raw text, tables, lists, includes,
// style sheets, charset declarations, fragment markers), the same texts cut
// short and with characters dropped or inserted, texts behind byte-order
// marks, and hostile shapes. Files or folders named on the command line are
// run instead (to replay what a fuzzing run found).
#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/support/fuzz_corpus.h"

namespace {

dravin_test::corpus_random rng(0x3A2C0DE5EEDull);
uint32_t next(uint32_t below) { return rng.next(below); }
template <size_t N> const char* pick(const char* const (&list)[N]) { return list[next(N)]; }

const char* const tags[] = {"div",    "p",        "b",    "i",      "span",    "table",    "tbody",     "tr",
                            "td",     "th",       "ul",   "ol",     "li",      "dl",       "dt",        "dd",
                            "body",   "head",     "html", "svg",    "include", "template", "plaintext", "textarea",
                            "script", "style",    "link", "meta",   "br",      "img",      "input",     "select",
                            "option", "x-custom", "!foo", "output", "frame",   "text"};
const char* const attributes[] = {" id=a",
                                  " class=\"x y\"",
                                  " .c",
                                  "#d",
                                  "|text",
                                  "(nm)",
                                  " src=part.htm",
                                  " src=\"http://h/x.htm\"",
                                  " href=a.css",
                                  " rel=stylesheet",
                                  " media=\"screen\"",
                                  " media=\"(1\"",
                                  " charset=koi8-r",
                                  " http-equiv=content-type",
                                  " content=\"text/html; charset=windows-1251\"",
                                  " alias=al href=z.htm",
                                  " forlang=\"en;de\"",
                                  " lang=de",
                                  " disabled",
                                  " title='a&b'",
                                  " x=/a/b",
                                  " =",
                                  " '",
                                  " \""};
const char* const texts[] = {"a < b",
                             "&amp;",
                             "&#150;",
                             "&#X41;",
                             "&#x1F600;",
                             "&nbsp;",
                             "&me;",
                             "&a",
                             "&platform-cmd-mod;",
                             "\xE2\x82\xAC",
                             "\xF0\x9F\x98\x80",
                             "\xC2\x86",
                             "\xC2\x87",
                             "\r\n",
                             "text. more.",
                             "<(total)>",
                             "<!-->",
                             "<![CDATA[x<y]]>",
                             "<!DOCTYPE html>",
                             "<?pi x?>",
                             "<!-- c -->",
                             "</p >",
                             "<!ENTITY me \"v&me;\">",
                             "<!ENTITY n 'x>",
                             "<!ENTITY >",
                             "\xFF\xFE",
                             "\xEF\xBB\xBF",
                             "\x80\x81",
                             "\xED\xA0\x80"};

std::string element(int depth) {
  const std::string tag = pick(tags);
  std::string s = "<" + tag;
  for (int i = 0, n = int(next(4)); i < n; ++i) s += pick(attributes);
  s += next(8) == 0 ? "/>" : ">";
  for (int i = 0, n = int(next(4)); i < n; ++i) {
    if (depth < 4 && next(2))
      s += element(depth + 1);
    else
      s += pick(texts);
  }
  if (next(4)) s += "</" + tag + ">";
  return s;
}

std::string document() {
  std::string s = next(3) == 0 ? "<html lang=en>" : "";
  for (int i = 0, n = 1 + int(next(5)); i < n; ++i) s += element(0);
  return s;
}

int run(const std::string& s) { return LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

std::string repeat(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  // Files named on the command line are replayed alone.
  if (argc > 1) {
    std::printf("markup fuzz corpus: %d inputs replayed\n", dravin_test::replay_arguments(argc, argv));
    return 0;
  }
  int count = 0;
  // Hostile shapes: nesting far past the bound, inline elements closed by
  // blocks, tables opened in cells, includes of the document itself,
  // entities that each use the previous one, texts past the node size with
  // surrogate pairs at the cuts, and unterminated constructs.
  std::string bomb = "<!ENTITY e0 \"xxxxxxxxxx\">";
  for (int i = 1; i < 12; ++i) {
    bomb += "<!ENTITY e" + std::to_string(i) + " \"" + repeat("&e" + std::to_string(i - 1) + ";", 10) + "\">";
  }
  const std::string hostile[] = {repeat("<div>", 600),
                                 repeat("<b><p>", 300),
                                 repeat("<td>", 300),
                                 repeat("<include src=part.htm>", 8),
                                 "<include src=part.htm />",
                                 bomb + "<p>&e11;</p>",
                                 "<p>" + repeat("\xF0\x9F\x98\x80", 17000) + "</p>",
                                 "<plaintext>" + repeat("line\n", 300),
                                 repeat("<(", 300),
                                 "<script>" + repeat("<![CDATA[", 100),
                                 "<p title=\"" + repeat("&", 600),
                                 repeat("&#x41", 600)};
  for (const std::string& h : hostile) {
    run(h);
    ++count;
  }
  for (int i = 0; i < 150; ++i) count += dravin_test::run_variants(rng, document(), "<>&;\"'/=#.|(!");
  // The same documents behind each byte-order mark.
  for (int i = 0; i < 20; ++i) {
    run("\xEF\xBB\xBF" + document());
    std::string wide = "\xFF\xFE";
    for (char c : document()) wide += std::string(1, c) + std::string(1, '\0');
    run(wide);
    count += 2;
  }
  std::printf("markup fuzz corpus: %d inputs\n", count);
  return 0;
}
