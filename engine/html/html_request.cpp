#include "engine/html/html_request.h"

#include "engine/html/html_document.h"

namespace html {

request::request() = default;

request::request(const tool::string& u, int t) : url(u), type(t) {}

request::~request() = default;

} // namespace html
