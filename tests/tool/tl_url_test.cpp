// The URL record (parse, compose, resolve, relative forms) and the URL
// escaping and file-path helpers.
#include "engine/tool/tl_url.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "engine/tool/tl_ustring.h"

namespace {

using tool::slice;
using tool::url;

std::string s(const tool::string& t) { return std::string(t.c_str(), size_t(t.length())); }
std::string u8(const tool::ustring& t) { return s(tool::to_utf8(t)); }
slice<char> sl(const std::string& t) { return slice<char>(t.data(), uint32_t(t.size())); }
slice<char16_t> wsl(const std::u16string& t) { return slice<char16_t>(t.data(), uint32_t(t.size())); }

struct url_case {
  const char* text;
  const char* src;
  const char* protocol;
  bool double_slash;
  const char* hostname;
  int port;
  int default_port;
  const char* path;
  const char* anchor;
  const char* query;
  const char* username;
  const char* password;
  const char* composed;
};

// Every field of the record after parsing, and the composed text.
const url_case url_cases[] = {
    {"", "", "", false, "", 0, 0, "", "", "", "", "", ""},
    // Network URLs follow the URL standard: a port that is no number fails
    // the URL, which keeps its scheme and text and composes to the text.
    {"http://h:abc/", "http://h:abc/", "http", false, "", 0, 0, "", "", "", "", "", "http://h:abc/"},
    {"HTTP://H:8080/Dir/Page.htm?q=1#top", "http://h:8080/Dir/Page.htm?q=1#top", "http", true, "h", 8080, 80,
     "/Dir/Page.htm", "top", "q=1", "", "", "http://h:8080/Dir/Page.htm?q=1#top"},
    {"page.htm#b?a=1", "page.htm#b?a=1", "", false, "", 0, 0, "page.htm", "b", "a=1", "", "", "file://page.htm?a=1#b"},
    {"http://h", "http://h/", "http", true, "h", 80, 80, "/", "", "", "", "", "http://h/"},
    // The query and the anchor end the host even when no slash follows it;
    // a "?" after the "#" belongs to the anchor.
    {"http://h?x", "http://h/?x", "http", true, "h", 80, 80, "/", "", "x", "", "", "http://h/?x"},
    {"http://h#a?b", "http://h/#a?b", "http", true, "h", 80, 80, "/", "a?b", "", "", "", "http://h/#a?b"},
    {"ws://h?x", "ws://h/?x", "ws", true, "h", 80, 80, "/", "", "x", "", "", "ws://h/?x"},
    {"ws://h:9000/x", "ws://h:9000/x", "ws", true, "h", 9000, 80, "/x", "", "", "", "", "ws://h:9000/x"},
    {"https://h:443/", "https://h/", "https", true, "h", 443, 443, "/", "", "", "", "", "https://h/"},
    {"http://h:0/", "http://h:0/", "http", true, "h", 0, 80, "/", "", "", "", "", "http://h:0/"},
    {"C:\\dir\\file.htm", "C:/dir/file.htm", "file", false, "", 0, 0, "C:/dir/file.htm", "", "", "", "",
     "file:C:/dir/file.htm"},
    {"C:/dir/file.htm?x#y", "C:/dir/file.htm?x#y", "file", false, "", 0, 0, "C:/dir/file.htm?x", "y", "", "", "",
     "file:C:/dir/file.htm?x#y"},
    {"file://C:/dir/x.htm", "file://C:/dir/x.htm", "file", true, "", 0, 0, "C:/dir/x.htm", "", "", "", "",
     "file://C:/dir/x.htm"},
    // "file:///abs" is the local path "/abs".
    {"file:///home/u/x.htm", "file:///home/u/x.htm", "file", true, "", 0, 0, "/home/u/x.htm", "", "", "", "",
     "file:///home/u/x.htm"},
    {"file:///a b/x.htm?v#k", "file:///a b/x.htm?v#k", "file", true, "", 0, 0, "/a b/x.htm?v", "k", "", "", "",
     "file:///a b/x.htm?v#k"},
    {"file://server/share", "file://server/share", "file", true, "", 0, 0, "//server/share", "", "", "", "",
     "file:////server/share"},
    {"file:////server/share", "file:////server/share", "file", true, "", 0, 0, "//server/share", "", "", "", "",
     "file:////server/share"},
    {"file://///server/share", "file://///server/share", "file", true, "", 0, 0, "//server/share", "", "", "", "",
     "file:////server/share"},
    {"data:text/plain,a#b?c", "data:text/plain,a#b?c", "data", false, "", -1, -1, "text/plain,a#b?c", "", "", "", "",
     "data:text/plain,a#b?c"},
    {"urn:isbn:1", "urn:isbn:1", "urn", false, "", 0, 0, "isbn:1", "", "", "", "", "urn:isbn:1"},
    {"URN:x", "URN:x", "urn", false, "", 0, 0, "x", "", "", "", "", "urn:x"},
    {"http://us%20er:p%40ss:w@Host.EXAMPLE/", "http://us%20er:p%40ss%3Aw@host.example/", "http", true, "host.example",
     80, 80, "/", "", "", "us er", "p@ss:w", "http://host.example/"},
    {"ftp://anon@h", "ftp://anon@h/", "ftp", true, "h", 21, 21, "/", "", "", "anon", "", "ftp://h/"},
    // An IPv6 host is written back between its brackets.
    {"http://[::1]:8080/x", "http://[::1]:8080/x", "http", true, "::1", 8080, 80, "/x", "", "", "", "",
     "http://[::1]:8080/x"},
    {"url:http://h/a", "http://h/a", "http", true, "h", 80, 80, "/a", "", "", "", "", "http://h/a"},
    {"svn://h/r", "svn://h/r", "svn", true, "h", 3690, 3690, "/r", "", "", "", "", "svn://h/r"},
    {"mailto:a@b?subject=x", "mailto:a@b?subject=x", "mailto", false, "", 0, 0, "a@b", "", "subject=x", "", "",
     "mailto:a@b?subject=x"},
    {"../a/b.htm", "../a/b.htm", "", false, "", 0, 0, "../a/b.htm", "", "", "", "", "file://../a/b.htm"},
    {"#top", "#top", "", false, "", 0, 0, "", "top", "", "", "", "#top"},
};

TEST(url, parse_fills_all_thirteen_fields) {
  for (const url_case& c : url_cases) {
    SCOPED_TRACE(c.text);
    url u(tool::make_slice(c.text));
    EXPECT_EQ(s(u.src), c.src);
    EXPECT_EQ(s(u.protocol), c.protocol);
    EXPECT_EQ(u.double_slash, c.double_slash);
    EXPECT_EQ(s(u.hostname), c.hostname);
    EXPECT_EQ(u.port, c.port);
    EXPECT_EQ(u.default_port, c.default_port);
    EXPECT_EQ(s(u.path), c.path);
    EXPECT_EQ(s(u.anchor), c.anchor);
    EXPECT_EQ(s(u.query), c.query);
    EXPECT_TRUE(u.aux1.is_empty());
    EXPECT_TRUE(u.aux2.is_empty());
    EXPECT_EQ(s(u.username), c.username);
    EXPECT_EQ(s(u.password), c.password);
    EXPECT_EQ(s(u.compose()), c.composed);
    // What the composer writes parses to the same host and composes to the
    // same text again (file URLs and drive paths excepted: their question
    // marks belong to the path).
    if (u.protocol.length() && !(u.protocol == "file")) {
      url again(u.compose().chars());
      EXPECT_EQ(s(again.hostname), s(u.hostname));
      EXPECT_EQ(s(again.compose()), c.composed);
    }
  }
}

TEST(url, src_keeps_text_after_a_zero_byte) {
  const char text[] = "a.htm\0zz";
  url u(slice<char>(text, 8u));
  EXPECT_EQ(u.src.length(), 8);
  EXPECT_EQ(s(u.path), "a.htm");
}

TEST(url, reparse_starts_from_a_clear_record) {
  url u(tool::make_slice("http://user:pw@h:81/a?q#x"));
  u.aux1 = "kept?";
  u.aux2 = "kept?";
  ASSERT_TRUE(u.double_slash);
  EXPECT_TRUE(u.parse(tool::make_slice("x.htm")));
  EXPECT_FALSE(u.double_slash);
  EXPECT_EQ(s(u.protocol), "");
  EXPECT_EQ(s(u.hostname), "");
  EXPECT_EQ(u.port, 0);
  EXPECT_EQ(u.default_port, 0);
  EXPECT_EQ(s(u.path), "x.htm");
  EXPECT_TRUE(u.query.is_empty() && u.anchor.is_empty() && u.username.is_empty() && u.password.is_empty());
  EXPECT_TRUE(u.aux1.is_empty() && u.aux2.is_empty());

  url copy = url(tool::make_slice("http://h/p?q"));
  copy.aux1 = "one";
  url second = copy;
  EXPECT_EQ(s(second.aux1), "one");
  EXPECT_EQ(s(second.compose()), "http://h/p?q");
  second.clear();
  EXPECT_EQ(s(second.compose()), "");
  EXPECT_EQ(s(copy.compose()), "http://h/p?q");
}

TEST(url, compose_flags_and_parts) {
  url u(tool::make_slice("http://h:81/a/b.c.htm?q=1#top"));
  EXPECT_EQ(s(u.compose(false, true)), "http://h:81/a/b.c.htm?q=1");
  EXPECT_EQ(s(u.compose(true, false)), "/a/b.c.htm?q=1#top");
  EXPECT_EQ(s(u.compose(true, true)), "/a/b.c.htm?q=1");
  EXPECT_EQ(s(u.origin()), "http://h:81");
  EXPECT_EQ(s(u.path_and_query()), "/a/b.c.htm?q=1");
  EXPECT_EQ(s(u.dir()), "/a/");
  EXPECT_EQ(s(u.filename()), "b.c.htm");
  EXPECT_EQ(s(u.name()), "b.c");
  EXPECT_EQ(s(u.extension()), "htm");
  EXPECT_TRUE(u.is_absolute());
  EXPECT_TRUE(u.has_host_and_port());
  EXPECT_FALSE(u.is_local_file());

  struct part_case {
    const char* path;
    const char* dir;
    const char* filename;
    const char* name;
    const char* extension;
  };
  const part_case parts[] = {
      {"/x.htm", "", "x.htm", "x", "htm"}, {"a/b/", "a/b/", "", "", ""}, {"file.", "", "file.", "file", ""},
      {"noext", "", "noext", "noext", ""}, {"", "", "", "", ""},         {"/", "", "", "", ""},
  };
  for (const part_case& c : parts) {
    SCOPED_TRACE(c.path);
    url p;
    p.path = c.path;
    EXPECT_EQ(s(p.dir()), c.dir);
    EXPECT_EQ(s(p.filename()), c.filename);
    EXPECT_EQ(s(p.name()), c.name);
    EXPECT_EQ(s(p.extension()), c.extension);
  }

  struct origin_case {
    const char* text;
    const char* origin;
    bool absolute;
    bool local;
  };
  const origin_case origins[] = {
      {"https://h/x", "https://h", true, false}, {"page.htm", "file://", false, true},
      {"mailto:a@b", "mailto:", false, false},   {"", "", false, false},
      {"data:,x", "data:", true, false},         {"file:///a", "file://", true, true},
      {"ws://h:9/", "ws://h:9", true, false},    {"http://[::1]:81/", "http://[::1]:81", true, false},
  };
  for (const origin_case& c : origins) {
    SCOPED_TRACE(c.text);
    url o(tool::make_slice(c.text));
    EXPECT_EQ(s(o.origin()), c.origin);
    EXPECT_EQ(o.is_absolute(), c.absolute);
    EXPECT_EQ(o.is_local_file(), c.local);
  }
}

TEST(url, normalize_path_table) {
  const char* cases[][2] = {
      {"/a/./b/../c/", "/a/c/"},
      {"a//b", "a/b"},
      {"/../x", "/x"},
      {"/", "/"},
      {"", ""},
      {"a/b/../../..", ""},
      {"./a/", "a/"},
      {"/a/b/..", "/a"},
      {"//x//y//", "/x/y/"},
      {"/a/../", "/"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c[0]);
    url u;
    u.path = c[0];
    u.normalize_path();
    EXPECT_EQ(s(u.path), c[1]);
  }
}

TEST(url, combine_table) {
  const char* cases[][3] = {
      {"http://h/a/b.htm", "../c/d.htm", "http://h/c/d.htm"},
      {"http://h/a/b.htm", "/x.htm", "http://h/x.htm"},
      {"http://h/a/b.htm", "https://o/p", "https://o/p"},
      {"http://h/a/b.htm", "y.htm", "http://h/a/y.htm"},
      {"http://h/x.htm", "y.htm", "http://h/y.htm"},
      {"http://h/a/b.htm", "#x", "http://h/a/b.htm#x"},
      {"http://h/a/b.htm", "?q=1", "http://h/a/b.htm?q=1"},
      {"http://h:8080/a/b.htm", "c.htm", "http://h:8080/a/c.htm"},
      {"http://u:p@h/a/b.htm?bq#ba", "c.htm", "http://h/a/c.htm"},
      {"http://h/a/b.htm", "http:c.htm", "http://h/a/c.htm"},
      {"http://h/a/b.htm", "ftp:c.htm", "ftp://c.htm/"},
      {"file://C:/dir/p.htm", "img.png", "file://C:/dir/img.png"},
      {"C:/dir/p.htm", "img.png", "file:img.png"},
      {"file:///home/u/p.htm", "../img.png", "file:///home/img.png"},
      {"file:///home/u/p.htm", "/etc/x", "file:///etc/x"},
      {"file:///p.htm", "img.png", "file:///img.png"},  // a base at the root
      {"page.htm", "other.htm", "file://other.htm"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c[0]) + " + " + c[1]);
    EXPECT_EQ(s(tool::combine_url(tool::make_slice(c[0]), tool::make_slice(c[1]))), c[2]);
  }

  // Resolution takes the base's host, ports and user but not its query.
  url base(tool::make_slice("http://u:p@h/a/b.htm?bq#ba"));
  url ref(tool::make_slice("c.htm"));
  ref.resolve(base);
  EXPECT_EQ(s(ref.hostname), "h");
  EXPECT_EQ(ref.port, 80);
  EXPECT_EQ(ref.default_port, 80);
  EXPECT_TRUE(ref.double_slash);
  EXPECT_EQ(s(ref.username) + ":" + s(ref.password), "u:p");
  EXPECT_TRUE(ref.query.is_empty() && ref.anchor.is_empty());

  // A base without an authority hands over its scheme only.
  url drive(tool::make_slice("C:/dir/p.htm"));
  url r2(tool::make_slice("img.png"));
  r2.resolve(drive);
  EXPECT_EQ(s(r2.protocol), "file");
  EXPECT_FALSE(r2.double_slash);
  EXPECT_EQ(s(r2.path), "img.png");
}

TEST(url, relative_table) {
  const char* cases[][3] = {
      // base, target, relative form
      {"http://h/a/b/c.htm", "http://h/a/d/e.htm", "../d/e.htm"},
      {"http://h/a/b/x.htm", "http://h/a/b/", "."},
      {"http://h/a/b/c.htm", "http://o/a/b/c.htm", "http://o/a/b/c.htm"},
      {"http://h/a/b/c.htm", "HTTP://O/x", "http://o/x"},
      {"http://h/a/b/c.htm", "https://h/a/b/c.htm", "https://h/a/b/c.htm"},
      {"http://h:81/a", "http://h/a", "http://h/a"},
      {"http://h/a/b/c.htm", "http://h/a/b/c.htm", ""},
      {"http://h/a/b/c.htm", "http://h/a/b/c.htm?q#t", "?q#t"},
      {"http://h/a/b/c.htm", "http://h/a/b/d.htm#t", "d.htm#t"},
      {"http://h/a/b/c.htm", "http://h/", ""},
      {"http://h/a/b/c.htm", "http://h/x/y.htm", "/x/y.htm"},
      {"http://h/a/b/c/d.htm", "http://h/a/x.htm", "../../x.htm"},
      {"http://h/A/b.htm", "http://h/a/c.htm", "c.htm"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c[1]) + " against " + c[0]);
    url base(tool::make_slice(c[0]));
    url target(tool::make_slice(c[1]));
    EXPECT_EQ(s(base.relative(target)), c[2]);
  }

  const char* paths[][3] = {
      // target, base, relative form
      {"/A/b.htm", "/a/c.htm", "b.htm"},
      {"/a/d/e.htm", "/a/b/c.htm", "../d/e.htm"},
      {"x/y", "z/w", "x/y"},
      {"abc", "xyz", "abc"},
      {"/a/b/", "/a/b/", "."},
      {"/a/b", "/a/b", "."},
      {"/a/b/c", "/a/b", "c"},
      {"/a/b/x", "/a/b/c/d", "../x"},
      {"/a", "/b", "/a"},
  };
  for (auto& c : paths) {
    SCOPED_TRACE(std::string(c[0]) + " against " + c[1]);
    EXPECT_EQ(s(tool::relative_path(tool::make_slice(c[0]), tool::make_slice(c[1]))), c[2]);
  }

  EXPECT_EQ(tool::common_path_prefix(tool::make_slice("/a/b"), tool::make_slice("/a/b")), 4u);
  EXPECT_EQ(tool::common_path_prefix(tool::make_slice("/a/b"), tool::make_slice("/A/B/c")), 4u);
  EXPECT_EQ(tool::common_path_prefix(tool::make_slice("/a/bc"), tool::make_slice("/a/bd")), 2u);
  EXPECT_EQ(tool::common_path_prefix(tool::make_slice("a\\bc"), tool::make_slice("a\\bd")), 1u);
  EXPECT_EQ(tool::common_path_prefix(tool::make_slice("ab"), tool::make_slice("cd")), 0u);
}

TEST(url, escape_tables) {
  struct escape_case {
    const char* text;
    const char* whole;
    const char* path;
    const char* component;
  };
  const escape_case cases[] = {
      {"a b/c~", "a%20b/c%7E", "a%20b/c~", "a%20b%2Fc~"},
      {"%41+", "%41+", "%2541%2B", "%2541%2B"},
      {"a#1.htm", "a#1.htm", "a%231.htm", "a%231.htm"},
      {"x?y&z=1", "x?y&z=1", "x%3Fy%26z%3D1", "x%3Fy%26z%3D1"},
      {"(a)[b]!,:@", "%28a%29[b]!,:@", "(a)[b]!,:%40", "%28a%29%5Bb%5D%21%2C%3A%40"},
      {"$-_.*';", "$-_.*';", "%24-_.%2A%27%3B", "%24-_.%2A%27%3B"},
      {"\"<>{}|^`", "%22%3C%3E%7B%7D%7C%5E%60", "%22%3C%3E%7B%7D%7C%5E%60", "%22%3C%3E%7B%7D%7C%5E%60"},
      {"\xC3\xA9\x7F", "%C3%A9%7F", "%C3%A9%7F", "%C3%A9%7F"},
  };
  for (const escape_case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(s(url::escape(tool::make_slice(c.text))), c.whole);
    EXPECT_EQ(s(url::escape_path(tool::make_slice(c.text))), c.path);
    EXPECT_EQ(s(url::escape_component(tool::make_slice(c.text))), c.component);
    const tool::ustring wide = tool::utf8_to_ustring(tool::make_slice(c.text));
    EXPECT_EQ(s(url::escape(wide.chars())), c.whole);
    EXPECT_EQ(s(url::escape_path(wide.chars())), c.path);
    EXPECT_EQ(s(url::escape_component(wide.chars())), c.component);
  }
  // The zero byte is escaped too.
  EXPECT_EQ(s(url::escape(slice<char>("a\0b", 3u))), "a%00b");
  // Backslashes: a slash on request, else escaped; the space flag changes nothing.
  EXPECT_EQ(s(url::escape(tool::make_slice("a\\b c"), false, true)), "a/b%20c");
  EXPECT_EQ(s(url::escape(tool::make_slice("a\\b c"), true, false)), "a%5Cb%20c");
  EXPECT_EQ(s(url::escape(wsl(u"\\é"), false, true)), "/%C3%A9");
  EXPECT_EQ(s(url::escape_path(tool::make_slice("a\\b"))), "a%5Cb");
}

TEST(url, unescape_tables) {
  const char* cases[][2] = {
      {"%41%4a%%", "AJ%"}, {"100%", "100%"}, {"%4", "%4"}, {"%zz", "%zz"},     {"%z%41", "%z%41"}, {"a%2", "a%2"},
      {"%%41", "%41"},     {"%", "%"},       {"", ""},     {"%4g%41", "%4gA"}, {"a+b", "a+b"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(s(url::unescape_bytes(tool::make_slice(c[0]))), c[1]);
  }
  EXPECT_EQ(s(url::unescape_bytes(tool::make_slice("%00x"))), std::string("\0x", 2));
  // Only the slice is read: the bytes after its end are not looked at.
  EXPECT_EQ(s(url::unescape_bytes(slice<char>("%41%42", 5u))), "A%4");
  EXPECT_EQ(s(url::unescape_bytes(slice<char>("%41%42", 4u))), "A%");
  EXPECT_EQ(s(url::unescape_bytes(slice<char>("%41%42", 2u))), "%4");

  EXPECT_EQ(url::unescape(tool::make_slice("%C3%A9")), tool::ustring(u"\u00e9"));
  EXPECT_EQ(url::unescape(wsl(u"%C3%A9+\u00e8")), tool::ustring(u"\u00e9+\u00e8"));
  EXPECT_EQ(url::unescape(tool::make_slice("%F0%9F%98%80")), tool::ustring(u"\U0001F600"));
}

std::string exe_folder() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf));
  std::string p(buf, size_t(n > 0 ? n : 0));
  return p.substr(0, p.rfind('/') + 1);
}

std::string cwd() {
  char buf[PATH_MAX];
  return std::string(getcwd(buf, sizeof(buf)));
}

TEST(url, path_to_url_table) {
  const char* cases[][2] = {
      {"/dir/a#1.htm", "file:///dir/a%231.htm"},
      {"/My Files/a.htm", "file:///My%20Files/a.htm"},
      {"sub/b.htm", "sub/b.htm"},
      {"sub\\b.htm", "sub%5Cb.htm"},
      {"file://x y", "file://x y"},
      {"/a%b?c", "file:///a%25b%3Fc"},
      {"", ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(s(url::path_to_url(tool::make_slice(c[0]))), c[1]);
    EXPECT_EQ(s(url::path_to_url(tool::utf8_to_ustring(tool::make_slice(c[0])).chars())), c[1]);
  }
  EXPECT_EQ(s(url::path_to_url(wsl(u"/\u00e9/x"))), "file:///%C3%A9/x");
}

TEST(url, file_url_to_path_table) {
  const std::string here = cwd();
  const std::string home = exe_folder();
  const std::string cases[][2] = {
      {"file:///dir/my%20file.htm", "/dir/my file.htm"},
      {"file://localhost/dir/x.htm", "/dir/x.htm"},
      {"file:///a/./b/../c/", "/a/c/"},
      {"file:///a/../../b", "/b"},
      {"file://rel/x.htm", here + "/rel/x.htm"},
      {"file://", ""},
      {"home://res/a.htm", home + "res/a.htm"},
      {"home://../x", home.substr(0, home.rfind('/', home.size() - 2) + 1) + "x"},
      {"home:///abs/x", "/abs/x"},
      {"FILE://x", "FILE://x"},
      {"http://h/x", "http://h/x"},
      {"plain/path%20x", "plain/path%20x"},
      {"file:///%C3%A9%23.htm", "/\xC3\xA9#.htm"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(u8(url::file_url_to_path(sl(c[0]))), c[1]);
  }
  // The wide form knows "file://" and "home://" only.
  EXPECT_EQ(u8(url::file_url_to_path(wsl(u"file:///dir/x%20y"))), "/dir/x y");
  EXPECT_EQ(u8(url::file_url_to_path(wsl(u"home://r.htm"))), home + "r.htm");
  EXPECT_EQ(u8(url::file_url_to_path(wsl(u"file://localhost/x"))), here + "/localhost/x");
  EXPECT_EQ(u8(url::file_url_to_path(wsl(u"FILE://x"))), "FILE://x");
  EXPECT_EQ(u8(url::file_url_to_path(wsl(u"\u00e9/x%20"))), "\xC3\xA9/x%20");
}

// A file name that holds URL delimiters comes back from its URL unchanged,
// through the URL record as well.
TEST(url, file_names_round_trip_through_urls) {
  const char* names[] = {
      "/tmp/a#1.htm", "/tmp/q?x.htm",    "/tmp/50%.txt", "/tmp/a b/c\\d.htm", "/tmp/\xC3\xA9t\xC3\xA9.htm",
      "/tmp/%41.htm", "/tmp/x;y=z&w.htm"};
  for (const char* n : names) {
    SCOPED_TRACE(n);
    const tool::string u = url::path_to_url(tool::make_slice(n));
    EXPECT_EQ(u8(url::file_url_to_path(u.chars())), n);
    url parsed(u.chars());
    EXPECT_TRUE(parsed.anchor.is_empty());
    EXPECT_TRUE(parsed.query.is_empty());
    EXPECT_EQ(u8(url::file_url_to_path(parsed.compose().chars())), n);
  }
}

}  // namespace
