#include "engine/tool/tl_url_ports.h"

namespace tool {

// The rows, once: scheme, its length, port.
#define URL_SCHEME_PORTS(X) \
  X("ftp", 3, 21)           \
  X("gopher", 6, 70)        \
  X("http", 4, 80)          \
  X("https", 5, 443)        \
  X("socks", 5, 1080)       \
  X("svn", 3, 3690)         \
  X("data", 4, -1)

#define AS_RECORD(s, n, p) {slice<char>(s, uint32_t(n)), p},
const url_scheme_port url_scheme_ports[url_scheme_port_count] = {URL_SCHEME_PORTS(AS_RECORD)};
#undef AS_RECORD

namespace {
// The lookup reads a constant-initialised copy, so that it answers right
// even from start-up code of modules initialised before this one.
struct plain_row {
  const char* scheme;
  uint32_t length;
  int32_t port;
};
#define AS_PLAIN(s, n, p) {s, n, p},
constexpr plain_row plain_rows[] = {URL_SCHEME_PORTS(AS_PLAIN)};
#undef AS_PLAIN
static_assert(sizeof plain_rows / sizeof plain_rows[0] == url_scheme_port_count);
}  // namespace

#undef URL_SCHEME_PORTS

bool url_scheme_default_port(slice<char> lower_scheme, int32_t& port) {
  for (const plain_row& r : plain_rows) {
    if (slice<char>(r.scheme, r.length) == lower_scheme) {
      port = r.port;
      return true;
    }
  }
  return false;
}

}  // namespace tool
