// html::request: a resource request of a document (its content, an image,
// a style sheet, a cursor) as the document keeps the one that delivered it.
#pragma once

#include "engine/tool/tl_handle.h"

namespace html {

// Request types.
enum request_type : int {
  REQUEST_DOCUMENT = 0,  // document or frame content
  REQUEST_IMAGE = 1,
  REQUEST_STYLE = 2,
  REQUEST_CURSOR = 3,
};

class request : public tool::resource {
 public:
  request() = default;
  ~request() override = default;
};

} // namespace html
