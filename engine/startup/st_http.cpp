#include "engine/startup/st_http.h"

namespace http {

tool::byte_v session_proxy_set;

} // namespace http
