// The default ports of URL schemes.
//
// When a URL names no port, the URL parser fills in its scheme's well-known
// port, and when it prints a URL it leaves that port out. The "data" scheme
// carries -1: the rest of such a URL is its path, not split into host, port
// and path. The table is filled before the entry function runs and never
// changes afterwards.
#pragma once

#include <cstdint>

#include "engine/tool/tl_slice.h"

namespace tool {

struct url_scheme_port {
  slice<char> scheme;  // lower case, without the colon
  int32_t port;        // the default port, or -1
};

inline constexpr uint32_t url_scheme_port_count = 7;

// ftp 21, gopher 70, http 80, https 443, socks 1080, svn 3690, data -1, in
// this order.
extern const url_scheme_port url_scheme_ports[url_scheme_port_count];

// Walks the table in order and compares the (already lower-cased) scheme
// exactly; the first match gives its port. False when no record has the
// scheme (the port is then left alone).
bool url_scheme_default_port(slice<char> lower_scheme, int32_t& port);

}  // namespace tool
