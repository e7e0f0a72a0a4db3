// html::request: a resource request of a document - its content, an image,
// a style sheet, a cursor - as documents, the view's loader and the request
// pump pass it around. The loader fills `data` and `status`; the document
// that completes it marks it consumed.
#pragma once

#include <cstdint>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"

namespace html {

class document;
class element;
class view;

// Request types.
enum request_type : int {
  REQUEST_DOCUMENT = 0,  // document or frame content
  REQUEST_IMAGE = 1,
  REQUEST_STYLE = 2,
  REQUEST_CURSOR = 3,
};

class request : public tool::resource {
 public:
  request();
  request(const tool::string& u, int t);
  ~request() override;

  tool::string url;
  int type = REQUEST_DOCUMENT;
  // The document the request belongs to.
  tool::handle<html::document> doc;
  // The response bytes (possibly empty after a load).
  tool::array<unsigned char> data;
  bool done = false;
  bool consumed = false;
  // The requester waits for the answer (the loader polls until it comes).
  bool wait = false;
  // The loader's status word: 0 while nothing has answered, else the
  // answer's status (200 and the like).
  uint32_t status = 0;
  // The view that took the request.
  tool::weak_handle<html::view> view;

  // Who asked, and for what.
  tool::string sequential_id;         // the style sheet's order id
  tool::weak_handle<element> requester;
  tool::handle<element> destination;  // the element the data goes to
  tool::handle<html::document> initiator;
};

} // namespace html
