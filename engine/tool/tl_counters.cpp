// List counters and random identifiers.
#include "engine/tool/tl_counters.h"

#include <sys/random.h>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace tool {

// Digits come out last first, so the buffer fills from its end. Taking n - 1 before each division
// makes the digits run 1 to 26 with no zero: 28 gives r = 1 "b" and leaves 1, which gives "a", so
// "ab".
string to_alpha(unsigned n, bool upper) {
  if (n == 0) return string("0");
  char buffer[8];  // 26^7 > 2^32
  int i = int(sizeof buffer);
  while (n > 0) {
    const unsigned r = (n - 1) % 26;
    buffer[--i] = char((upper ? 'A' : 'a') + r);
    n = (n - 1) / 26;
  }
  return string(buffer + i, uint32_t(sizeof buffer - unsigned(i)));
}

void roman_digit(const char* one, const char* five, const char* ten, unsigned d, string& out) {
  switch (d) {
    case 1:
    case 2:
    case 3:
      for (unsigned k = 0; k < d; ++k) out += make_slice(one);
      break;
    case 4:
      out += make_slice(one);
      out += make_slice(five);
      break;
    case 5:
    case 6:
    case 7:
    case 8:
      out += make_slice(five);
      for (unsigned k = 5; k < d; ++k) out += make_slice(one);
      break;
    case 9:
      out += make_slice(one);
      out += make_slice(ten);
      break;
    default: break;
  }
}

string to_roman(unsigned n, bool upper) {
  if (n >= 4000000) return string("???");
  string out;
  // The guard above keeps this digit at 3 or less, so its five and ten symbols are never used.
  // Each lower position borrows its ten symbol from the one above: 14000 gives "x_" then "mv_".
  roman_digit("m_", "", "", n / 1000000, out);
  roman_digit("c_", "d_", "m_", (n % 1000000) / 100000, out);
  roman_digit("x_", "l_", "c_", (n % 100000) / 10000, out);
  roman_digit("m", "v_", "x_", (n % 10000) / 1000, out);
  roman_digit("c", "d", "m", (n % 1000) / 100, out);
  roman_digit("x", "l", "c", (n % 100) / 10, out);
  roman_digit("i", "v", "x", n % 10, out);
  if (upper) out.to_upper();
  return out;
}

namespace {

// Fills the buffer from the system's random source; false when it cannot.
bool random_bytes(unsigned char* p, size_t n) {
  while (n) {
    const ssize_t r = getrandom(p, n, 0);
    // A short count is normal, so the pointer and the remainder advance together and the loop asks
    // again.
    if (r > 0) {
      p += r;
      n -= size_t(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    break;
  }
  if (!n) return true;
  // The fallback fills only what getrandom left; p and n already stand past the bytes received.
  const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  while (n) {
    const ssize_t r = read(fd, p, n);
    if (r > 0) {
      p += r;
      n -= size_t(r);
    } else if (!(r < 0 && errno == EINTR)) {
      // End of file or a real error stops the loop, yet the descriptor is still closed below.
      break;
    }
  }
  close(fd);
  return n == 0;
}

}  // namespace

string unique_id() {
  unsigned char guid[16] = {};
  TOOL_ASSERT(random_bytes(guid, sizeof guid));
  // A random GUID: version 4, variant 10.
  guid[7] = (unsigned char)((guid[7] & 0x0F) | 0x40);
  guid[8] = (unsigned char)((guid[8] & 0x3F) | 0x80);
  static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  string out;
  for (int w = 0; w < 4; ++w) {
    uint32_t v;
    std::memcpy(&v, guid + 4 * w, 4);  // words in memory order
    char buffer[8];
    int i = int(sizeof buffer);
    // The body runs at least once, so a zero word still yields "0". Seven digits suffice, since
    // 36^7 exceeds 2^32.
    do {
      buffer[--i] = digits[v % 36];
      v /= 36;
    } while (v);
    out += slice<char>(buffer + i, uint32_t(sizeof buffer - unsigned(i)));
  }
  return out;
}

}  // namespace tool
