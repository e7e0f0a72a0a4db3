/*
 * Appends a multipart/form-data body straight to the request's data, with no buffer of its own.
 * The constructor picks the boundary and empties the data. Each part then opens with a delimiter
 * line and ends with CRLF, so the next delimiter starts on a new line. The destructor still writes
 * to the request, which must therefore outlive the writer.
 */
#include "engine/html/resources/html_multipart_writer.h"

#include <sys/random.h>

#include <atomic>
#include <cstdint>

namespace html {

tool::string multipart_writer::make_boundary() {
  uint32_t words[4] = {0, 0, 0, 0};
  // A GUID's worth of randomness; getrandom does not fail for 16 bytes once
  // the pool is ready, and a short read still leaves distinct counters.
  static std::atomic<uint32_t> counter{0};
  if (getrandom(words, sizeof words, 0) != ssize_t(sizeof words)) words[3] ^= counter.fetch_add(1) + 1;
  tool::string out("----------dravin-");
  for (uint32_t w : words) {
    // A 32-bit word takes at most 7 base-36 digits (4294967295 gives 1Z141Z3). They come lowest
    // first, so they are copied out backwards; a zero word still gives "0".
    char digits[8];
    int n = 0;
    do {
      const uint32_t d = w % 36;
      digits[n++] = char(d < 10 ? '0' + d : 'A' + d - 10);
      w /= 36;
    } while (w);
    while (n) out += digits[--n];
  }
  return out;
}

multipart_writer::multipart_writer(request* r) : rq(r), boundary(make_boundary()) {
  rq->data.clear();
  rq->mime_type = tool::string::format("multipart/form-data; boundary=%s", boundary.c_str());
}

multipart_writer::~multipart_writer() {
  put("--");
  put(boundary.chars());
  put("--\r\n");
  put("\r\n");
}

void multipart_writer::put(tool::slice<char> text) {
  rq->data.push(reinterpret_cast<const unsigned char*>(text.start), text.length);
}

void multipart_writer::put_quoted(tool::slice<char> text) {
  // Start of the run not yet written: for a"b the loop writes a and %22 and moves this to 2, then
  // the last put writes b.
  uint32_t from = 0;
  for (uint32_t i = 0; i < text.length; ++i) {
    const char* esc = text[i] == '"' ? "%22" : text[i] == '\r' ? "%0D" : text[i] == '\n' ? "%0A" : nullptr;
    if (!esc) continue;
    put(text(int(from), int(i)));
    put(esc);
    from = i + 1;
  }
  put(text(int(from), int(text.length)));
}

// Leaves the quote around the name open: the caller must close it before adding anything else.
void multipart_writer::open_part(tool::slice<char> name) {
  put("--");
  put(boundary.chars());
  put("\r\n");
  put("Content-Disposition: form-data; name=\"");
  put_quoted(name);
}

void multipart_writer::add_field(tool::slice<char> name, tool::slice<char16_t> value) {
  open_part(name);
  put("\"\r\n");
  put("Content-Type: text/plain; charset=utf-8\r\n");
  put("\r\n");
  put(tool::string(value).chars());
  put("\r\n");
}

bool multipart_writer::add_file(tool::slice<char> name, tool::slice<unsigned char> bytes, tool::slice<char> file_name,
                                tool::slice<char> content_type) {
  // Checked before open_part, so a refusal leaves the body unchanged.
  for (char c : content_type)
    if (c == '\r' || c == '\n' || c == '\0') return false;
  open_part(name);
  put("\";");
  put(" filename=\"");
  put_quoted(file_name);
  put("\"\r\n");
  put("Content-Type: ");
  put(content_type.length ? content_type : tool::make_slice("application/octet-stream"));
  put("\r\n");
  put("\r\n");
  rq->data.push(bytes);
  put("\r\n");
  return true;
}

}  // namespace html
