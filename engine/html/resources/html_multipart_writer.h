// html::multipart_writer: builds a multipart/form-data body into a
// request's data, part by part. Construct it over the request, add the
// parts in order, and let it go: the closing delimiter is written when the
// writer is destroyed, and only then is the body complete.
//
// Names and file names go between double quotes in the part headers; a
// double quote, CR or LF inside them is written as %22, %0D or %0A, so that
// a name can neither end its quotes nor start a header line of its own.
// A content type is a header value written as given, so one holding CR, LF
// or NUL is refused and its part is not written.
#pragma once

#include "engine/html/resources/html_request.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace html {

class multipart_writer {
 public:
  // Clears the request's data and sets its mime_type to
  // "multipart/form-data; boundary=<boundary>".
  explicit multipart_writer(request* rq);
  ~multipart_writer();
  multipart_writer(const multipart_writer&) = delete;
  multipart_writer& operator=(const multipart_writer&) = delete;

  // A text part: the value goes out as UTF-8.
  void add_field(tool::slice<char> name, tool::slice<char16_t> value);
  // A file part; an empty content type is "application/octet-stream".
  // false, and nothing written, for a content type holding CR, LF or NUL.
  bool add_file(tool::slice<char> name, tool::slice<unsigned char> bytes, tool::slice<char> file_name,
                tool::slice<char> content_type);

  const tool::string& get_boundary() const { return boundary; }

  // "----------dravin-" and a random unique text of up to 28 characters
  // from 0-9 and A-Z.
  static tool::string make_boundary();

 private:
  void put(tool::slice<char> text);
  void put(const char* text) { put(tool::make_slice(text)); }
  void put_quoted(tool::slice<char> text);
  void open_part(tool::slice<char> name);

  request* rq;
  tool::string boundary;
};

}  // namespace html
