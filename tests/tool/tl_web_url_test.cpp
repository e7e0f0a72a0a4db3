// The URL standard's parser (tl_web_url.h) and host parser (tl_url_host.h):
// tables of input, base and the serialization expected, or a failure.
#include "engine/tool/tl_web_url.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/tool/tl_url.h"
#include "engine/tool/tl_url_host.h"

namespace {

constexpr const char* fails = nullptr;

std::string s(const tool::string& t) { return std::string(t.c_str(), size_t(t.length())); }
// The slice carries its length, so a text with an embedded zero byte reaches the parser whole.
tool::slice<char> sl(const std::string& t) { return tool::slice<char>(t.data(), uint32_t(t.size())); }

struct url_row {
  std::string input;
  const char* base;  // null: no base
  const char* href;  // null: the parser fails the input
};

// Parses the base first, then the input against it. ASSERT_TRUE leaves only this function, so a
// base that does not parse ends one row and the caller's loop goes on. The trace is what tells the
// rows apart in a failure message, as they all share these lines.
void check(const url_row& r) {
  SCOPED_TRACE("\"" + r.input + "\" against " + (r.base ? r.base : "no base"));
  tool::web_url base;
  if (r.base) ASSERT_TRUE(base.parse(tool::make_slice(r.base)));
  tool::web_url u;
  const bool ok = u.parse(sl(r.input), r.base ? &base : nullptr);
  EXPECT_EQ(ok, r.href != fails);
  if (ok && r.href) EXPECT_EQ(s(u.serialize()), r.href);
}

TEST(WebUrl, Hosts) {
  // The IPv6 rows pin which zeros shrink to a double colon: the longest run, so 1:0:0:2:0:0:0:3
  // keeps its first pair, and the first of two equally long runs. A dotted tail becomes two
  // groups, 127.0 giving 7f00 and 0.1 giving 1.
  const url_row rows[] = {
      // the IPv4 spellings are one address
      {"http://127.1/", fails, "http://127.0.0.1/"},
      {"http://0x7f000001/", fails, "http://127.0.0.1/"},
      {"http://2130706433/", fails, "http://127.0.0.1/"},
      {"http://0177.0.0.1/", fails, "http://127.0.0.1/"},
      {"http://0x7f.1/", fails, "http://127.0.0.1/"},
      {"http://127.0.0.1./", fails, "http://127.0.0.1/"},
      {"http://1.2.3/", fails, "http://1.2.0.3/"},
      {"http://0x/", fails, "http://0.0.0.0/"},
      {"http://4294967295/", fails, "http://255.255.255.255/"},
      {"http://4294967296/", fails, fails},
      {"http://0x100000000/", fails, fails},
      {"http://256.0.0.1/", fails, fails},
      {"http://1.2.3.4.5/", fails, fails},
      {"http://1.2.3.09/", fails, fails},  // "09" is no octal number
      {"http://foo.09/", fails, fails},    // a name that ends in a number is an address
      {"http://example.com1/", fails, "http://example.com1/"},
      // IPv6, written back in its shortest form
      {"http://[0:0:0:0:0:0:0:1]:8080/", fails, "http://[::1]:8080/"},
      {"http://[1:0:0:2:0:0:0:3]/", fails, "http://[1:0:0:2::3]/"},
      {"http://[1:0:0:2:0:0:3:4]/", fails, "http://[1::2:0:0:3:4]/"},
      {"http://[::ffff:127.0.0.1]/", fails, "http://[::ffff:7f00:1]/"},
      {"http://[ABCD::]/", fails, "http://[abcd::]/"},
      {"http://[::1/", fails, fails},
      {"http://[1::2::3]/", fails, fails},
      {"http://[::1.2.3]/", fails, fails},
      {"http://[:1]/", fails, fails},
      // domains: lower case, escapes decoded, IDNA to punycode
      {"http://EXAMPLE.com./", fails, "http://example.com./"},
      {"http://ex%41mple.com/", fails, "http://example.com/"},
      {"http://exa_mple.com/", fails, "http://exa_mple.com/"},
      {"http://-x-.com/", fails, "http://-x-.com/"},
      {"http://m\u00fcnchen.de/", fails, "http://xn--mnchen-3ya.de/"},
      {"http://M\u00dcNCHEN.DE/", fails, "http://xn--mnchen-3ya.de/"},
      {"http://fa\u00df.de/", fails, "http://xn--fa-hia.de/"},
      {"http://\u65e5\u672c.jp/", fails, "http://xn--wgv71a.jp/"},
      {"http://xn--mnchen-3ya.de/", fails, "http://xn--mnchen-3ya.de/"},
      {"http://a\u00adb.com/", fails, "http://ab.com/"},  // a soft hyphen maps to nothing
      {"http://\uff45\uff58\uff41\uff4d\uff50\uff4c\uff45\uff0e\uff43\uff4f\uff4d/", fails, "http://example.com/"},
      {"http://\uff11\uff12\uff17.\uff10.\uff10.\uff11/", fails, "http://127.0.0.1/"},
      {"http://a b/", fails, fails},
      {"http://a%20b/", fails, fails},
      {"http://a<b/", fails, fails},
      {"http://%zz/", fails, fails},
      {"http://a%00b/", fails, fails},
      // a host of another scheme is opaque
      {"sc://\u00f1.com/", fails, "sc://%C3%B1.com/"},
      {"foo://Host/", fails, "foo://Host/"},
      {"sc:// h/", fails, fails},
  };
  // Escapes are decoded before a domain is checked, so a%20b fails just like a b. Full-width
  // digits are mapped to ASCII before the address test, which is why they end up as 127.0.0.1.
  for (const url_row& r : rows) check(r);
}

// Two of the failing ports would look valid if narrowed too early: 83616 is 65536 + 18080, and
// 4294967377 is 2^32 + 81. 080 is read as decimal 80, the default of http, and is dropped, while
// https keeps :80.
TEST(WebUrl, PortsPathsQueriesFragments) {
  // The row with the zero byte passes its length, 12, because a plain literal would end at the
  // zero. Backslashes act as slashes in the path of a special scheme but stay as they are in the
  // query. The last @ separates the host, so an earlier one becomes %40.
  const url_row rows[] = {
      {"http://h:65535/", fails, "http://h:65535/"},
      {"http://h:65536/", fails, fails},
      {"http://h:83616/", fails, fails},
      {"http://h:4294967377/", fails, fails},
      {"http://h:080/", fails, "http://h/"},  // the default port goes
      {"https://h:80/", fails, "https://h:80/"},
      {"http://h:/", fails, "http://h/"},
      {"http://h:-1/", fails, fails},
      {"http://h: 1/", fails, fails},
      {"foo://h:99/", fails, "foo://h:99/"},
      // path bytes are percent-encoded, escapes stay, dot segments resolve
      {"http://h/a b", fails, "http://h/a%20b"},
      {std::string("http://h/a\0b", 12), fails, "http://h/a%00b"},
      {"http://h/%00", fails, "http://h/%00"},
      {"http://h/\u00e9", fails, "http://h/%C3%A9"},
      {"http://h/\"<>`{}", fails, "http://h/%22%3C%3E%60%7B%7D"},
      {"http://h/a/./b/../c", fails, "http://h/a/c"},
      {"http://h/a/%2e%2E/b", fails, "http://h/b"},
      {"http://h/a/.%2e", fails, "http://h/"},
      {"http://h\\a\\b?c\\d", fails, "http://h/a/b?c\\d"},
      {"foo:/a/../b", fails, "foo:/b"},
      {"foo://h/a b", fails, "foo://h/a%20b"},
      // queries: the special set encodes "'" too; fragments their own set
      {"http://h/?a b'\"", fails, "http://h/?a%20b%27%22"},
      {"foo://h/?a'", fails, "foo://h/?a'"},
      {"http://h/#a b`\u00e9", fails, "http://h/#a%20b%60%C3%A9"},
      {"http://h/?", fails, "http://h/?"},
      // tabs and line breaks go, leading and trailing controls and spaces too
      {"ht\ttp://h/a\nb\r", fails, "http://h/ab"},
      {" \x01http://h/ \x02", fails, "http://h/"},
      // user information
      {"http://user:pa ss@h/", fails, "http://user:pa%20ss@h/"},
      {"http://a@b@h/", fails, "http://a%40b@h/"},
      {"http://@h/", fails, "http://h/"},
      {"http://user@/", fails, fails},
      // schemes, slashes, opaque paths
      {"HTTP://h", fails, "http://h/"},
      {"http:h", fails, "http://h/"},
      {"http:///h", fails, "http://h/"},
      {"http:", fails, fails},
      {"http://", fails, fails},
      {"mailto:Joe@Example.COM", fails, "mailto:Joe@Example.COM"},
      {"data:text/plain,a b", fails, "data:text/plain,a b"},
      {"x", fails, fails},
      {"/x", fails, fails},
      {"file:///C|/x", fails, "file:///C:/x"},
      {"file://localhost/x", fails, "file:///x"},
  };
  for (const url_row& r : rows) check(r);
}

TEST(WebUrl, RelativeReferences) {
  // A relative path replaces the last segment, d;p, and each .. removes one more. The path has
  // only b and c left to remove, so the third .. in ../../../g has no effect and the result is /g.
  const char* base = "http://a/b/c/d;p?q";
  // https:g names another scheme than the base, so g is read as the host. mailto:x has an opaque
  // path against which only a fragment can be resolved: #f works and y fails.
  const url_row rows[] = {
      {"g", base, "http://a/b/c/g"},      {"../../../g", base, "http://a/g"},   {"//g", base, "http://g/"},
      {"?y", base, "http://a/b/c/d;p?y"}, {"#s", base, "http://a/b/c/d;p?q#s"}, {"", base, "http://a/b/c/d;p?q"},
      {".", base, "http://a/b/c/"},       {"http:g", base, "http://a/b/c/g"},  // the base's own scheme: relative
      {"https:g", base, "https://g/"},    {"\\\\x\\y", base, "http://x/y"},     {"/\\x", base, "http://x/"},
      {"//h:99999/", base, fails},        {"mailto:x", base, "mailto:x"},       {"#f", "mailto:x", "mailto:x#f"},
      {"y", "mailto:x", fails},           {"x", "file:///a/b", "file:///a/x"},
  };
  for (const url_row& r : rows) check(r);
}

TEST(WebUrl, Origins) {
  const struct {
    const char* url;
    const char* origin;
    int port;
  } rows[] = {
      {"http://h:80/", "http://h", 80},
      {"https://h:8443/", "https://h:8443", 8443},
      {"ws://[::1]:9/", "ws://[::1]:9", 9},
      {"wss://h/", "wss://h", 443},
      {"data:,x", "null", -1},
      {"foo://h/", "null", -1},
      {"file:///x", "null", -1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.url);
    tool::web_url u;
    ASSERT_TRUE(u.parse(tool::make_slice(r.url)));
    EXPECT_EQ(s(u.origin()), r.origin);
    EXPECT_EQ(u.effective_port(), r.port);
  }
}

// The engine's record reads network URLs through the same parser; the
// other schemes keep their own rules.
TEST(WebUrl, TheEngineRecordAgrees) {
  // When parsing fails, the fields stay empty, the port is 0 and compose gives back the input
  // text. The this: and home: rows keep a space and a .. segment as written, where an http URL
  // would encode the one and resolve the other.
  const struct {
    std::string text;
    bool parses;
    const char* hostname;
    int port;
    const char* path;
    const char* composed;
  } rows[] = {
      {"http://0x7f000001:18080/echo", true, "127.0.0.1", 18080, "/echo", "http://127.0.0.1:18080/echo"},
      {"http://127.0.0.1:83616/", false, "", 0, "", "http://127.0.0.1:83616/"},
      {std::string("http://h/echo\0x", 15), true, "h", 80, "/echo%00x", "http://h/echo%00x"},
      {"wss://[::1]/", true, "::1", 443, "/", "wss://[::1]/"},
      {"this://app/a b.htm", true, "app", 0, "/a b.htm", "this://app/a b.htm"},
      {"home://x/../y", true, "x", 0, "/../y", "home://x/../y"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    tool::url u;
    EXPECT_EQ(u.parse(sl(r.text)), r.parses);
    // The record also remembers the outcome, so invalid has to be the opposite of what parse
    // returned.
    EXPECT_EQ(u.invalid, !r.parses);
    EXPECT_EQ(s(u.hostname), r.hostname);
    EXPECT_EQ(u.port, r.port);
    EXPECT_EQ(s(u.path), r.path);
    EXPECT_EQ(s(u.compose()), r.composed);
  }
}

// The flag picks the rules. For a special scheme %41 is decoded to A and lowered to a; otherwise
// the escape stays, 0x1.0x2 remains plain text, and U+0301 is written as its UTF-8 bytes, %CC%81.
// Brackets mean IPv6 either way, and a colon outside them fails either way.
TEST(WebUrl, HostParserAlone) {
  const struct {
    const char* input;
    bool special;
    const char* host;
  } rows[] = {
      {"127.1", true, "127.0.0.1"},  {"[::]", true, "[::]"},   {"[::]", false, "[::]"},
      {"a%41", true, "aa"},          {"a%41", false, "a%41"},  {"", false, ""},
      {"a:b", true, fails},          {"a:b", false, fails},    {"0x1.0x2", false, "0x1.0x2"},
      {"x\u0301", false, "x%CC%81"}, {"\u0301x", true, fails},  // a leading combining mark is refused
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.input) + (r.special ? " special" : " opaque"));
    tool::string out;
    const bool ok = tool::parse_url_host(tool::make_slice(r.input), r.special, out);
    EXPECT_EQ(ok, r.host != fails);
    if (ok && r.host) EXPECT_EQ(s(out), r.host);
  }
}

}  // namespace
