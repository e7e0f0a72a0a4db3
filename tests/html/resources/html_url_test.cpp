// combine_url: the one rule that turns a reference into the URL loaded.
#include "engine/html/resources/html_url.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Copies the characters within the one expression, so nothing points into the string combine_url
// returned once the helper ends. A std::string also makes EXPECT_EQ compare text and not
// addresses.
std::string combine(const char* base, const char* ref) {
  return html::combine_url(tool::make_slice(base), tool::make_slice(ref)).c_str();
}

TEST(CombineUrl, ReferenceResolutionExamples) {
  // The normal examples of RFC 3986 section 5.4.1 against its base, which
  // the URL standard resolves the same way; an absolute network reference
  // is serialized.
  const char* base = "http://a/b/c/d;p?q";
  struct row {
    const char* ref;
    const char* expected;
  };
  const row rows[] = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g/"},  // the host keeps its own (the composer writes the root path)
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../g", "http://a/g"},
      {"../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {"http://x/a/../b/./c", "http://x/b/c"},
  };
  for (const row& r : rows) EXPECT_EQ(combine(base, r.ref), r.expected) << r.ref;
}

TEST(CombineUrl, DataFilesAndSchemes) {
  struct row {
    const char* base;
    const char* ref;
    const char* expected;
    const char* why;
  };
  const row rows[] = {
      {"http://h/x/", "data:text/plain,a b\\c#?", "data:text/plain,a b\\c#?", "data: byte for byte"},
      {"http://h/x/p.htm", "img/a.png", "http://h/x/img/a.png", "folder and file below the base's folder"},
      {"http://h/x/p.htm", "../a.png", "http://h/a.png", "one folder up"},
      {"http://h/x/p.htm", "/r/a.png", "http://h/r/a.png", "from the root"},
      {"file:///srv/app/index.htm", "css/a.css", "file:///srv/app/css/a.css", "POSIX file base"},
      {"file:///srv/app/index.htm", "/etc/x.css", "file:///etc/x.css", "an absolute path from a file base"},
      {"file:///srv/app/index.htm", "a\\b.css", "file:///srv/app/a%5Cb.css", "a backslash is a name character"},
      {"http://h/x/p.htm", "file:///tmp/a%20b", "file:///tmp/a%20b", "a file URL as written"},
      {"http://h/x/p.htm", "https://o/p?q#a", "https://o/p?q#a", "another scheme as written"},
      {"http://h:8080/x/p.htm", "y.htm", "http://h:8080/x/y.htm", "a port that is not the default stays"},
  };
  for (const row& r : rows) EXPECT_EQ(combine(r.base, r.ref), r.expected) << r.why;
}

}  // namespace
