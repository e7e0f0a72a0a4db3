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
  REQUEST_FONT = 6,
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
  tool::ustring media;                // the style sheet's media text
  tool::weak_handle<element> requester;
  tool::handle<element> destination;  // the element the data goes to
  tool::handle<html::document> initiator;
};

// The process's loader of requests made without a view: true when it
// filled the request's data (or took the request).
using load_callback = bool (*)(request* rq);
// Installs the callback (null removes it); answers the one replaced.
load_callback set_load_callback(load_callback cb);

// Loads a request of a document: through the view when there is one (its
// request_data); without a view "dravin:" resources come from the built-in
// resources and any other URL goes to the process's loading callback, when
// one is installed. True when the request has its data (or a loader took
// it).
bool load_data(request* rq, view* v);

} // namespace html
