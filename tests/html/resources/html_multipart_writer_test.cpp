// Multipart form bodies: the exact bytes, the boundary's form, and a read
// back by Python's email parser with hostile names that try to leave their
// quotes or start header lines of their own.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "engine/html/resources/html_multipart_writer.h"
#include "tests/support/programs.h"

namespace {

std::string text_of(const tool::array<unsigned char>& a) {
  return std::string(reinterpret_cast<const char*>(a.head()), size_t(a.size()));
}

TEST(MultipartWriter, GoldenBytes) {
  tool::handle<html::request> rq = new html::request(tool::string("http://h/"), html::REQUEST_DATA);
  std::string b;
  {
    html::multipart_writer w(rq);
    b = w.get_boundary().c_str();
    w.add_field(tool::make_slice("name"), tool::make_slice(u"caf\u00e9"));
    const unsigned char file[] = {0, 1, 2};
    w.add_file(tool::make_slice("up"), tool::slice<unsigned char>(file, 3), tool::make_slice("a.bin"),
               tool::slice<char>());
  }
  EXPECT_EQ(std::string(rq->mime_type.c_str()), "multipart/form-data; boundary=" + b);
  const std::string want = "--" + b + "\r\nContent-Disposition: form-data; name=\"name\"\r\n" +
                           "Content-Type: text/plain; charset=utf-8\r\n\r\ncaf\xc3\xa9\r\n" + "--" + b +
                           "\r\nContent-Disposition: form-data; name=\"up\"; filename=\"a.bin\"\r\n" +
                           "Content-Type: application/octet-stream\r\n\r\n" + std::string("\0\1\2", 3) + "\r\n" + "--" +
                           b + "--\r\n\r\n";
  EXPECT_EQ(text_of(rq->data), want);
}

// "----------dravin-" and up to 28 characters of 0-9 and A-Z, fresh each
// time; no parts still make a closing delimiter.
TEST(MultipartWriter, Boundaries) {
  tool::handle<html::request> rq = new html::request(tool::string("http://h/"), html::REQUEST_DATA);
  std::string first;
  {
    html::multipart_writer w(rq);
    first = w.get_boundary().c_str();
  }
  EXPECT_EQ(text_of(rq->data), "--" + first + "--\r\n\r\n");
  const std::string second = html::multipart_writer::make_boundary().c_str();
  EXPECT_NE(first, second);
  for (const std::string& b : {first, second}) {
    ASSERT_EQ(b.rfind("----------dravin-", 0), 0u);
    EXPECT_GT(b.size(), 17u);
    EXPECT_LE(b.size(), 17u + 28u);
    for (size_t i = 17; i < b.size(); ++i) EXPECT_TRUE(isdigit(b[i]) || isupper(b[i])) << b;
  }
}

// The body as a mail parser sees it: every part keeps its own name; quotes,
// CR and LF inside names arrive escaped and add no header; a value that
// mimics the boundary stays inside its part.
TEST(MultipartWriter, HostileNamesReadBack) {
  tool::handle<html::request> rq = new html::request(tool::string("http://h/"), html::REQUEST_DATA);
  {
    html::multipart_writer w(rq);
    w.add_field(tool::make_slice("a\"; filename=\"evil.exe"), tool::make_slice(u"v1"));
    w.add_field(tool::make_slice("b\r\nX-Injected: yes"), tool::make_slice(u"--not-a-boundary\r\nv2"));
    const unsigned char file[] = {'F'};
    EXPECT_TRUE(w.add_file(tool::make_slice("c"), tool::slice<unsigned char>(file, 1),
                           tool::make_slice("x\".txt\r\nX-Injected: 1"), tool::make_slice("text/plain")));
    // A content type is written as given, so CR, LF or NUL in it would end
    // the header: such a part is refused whole.
    for (const tool::slice<char> type : {tool::make_slice("text/plain\r\nX-Injected: 2"),
                                         tool::make_slice("text/plain\nX-Injected: 3"), tool::slice<char>("a\0b", 3)})
      EXPECT_FALSE(
          w.add_file(tool::make_slice("d"), tool::slice<unsigned char>(file, 1), tool::make_slice("d.txt"), type));
  }
  const std::string script =
      "import sys,email,email.policy\n"
      "body=sys.stdin.buffer.read()\n"
      "m=email.message_from_bytes(b'Content-Type: '+sys.argv[1].encode()+b'\\r\\n\\r\\n'+body,"
      "policy=email.policy.HTTP)\n"
      "for p in m.iter_parts():\n"
      "  print(repr(p.get_param('name',header='content-disposition')), repr(p.get_filename()),"
      " p.get('X-Injected'), repr(p.get_payload(decode=True)))\n";
  const dravin_test::program_run r = dravin_test::run_program(
      {dravin_test::find_program("python3"), "-c", script, std::string(rq->mime_type.c_str())}, text_of(rq->data));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "'a%22; filename=%22evil.exe' None None b'v1'\n"
            "'b%0D%0AX-Injected: yes' None None b'--not-a-boundary\\r\\nv2'\n"
            "'c' 'x%22.txt%0D%0AX-Injected: 1' None b'F'\n");
}

}  // namespace
