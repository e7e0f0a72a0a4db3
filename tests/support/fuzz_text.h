// The text a fuzz target reads from its input bytes: UTF-16 (little-endian)
// after a byte-order mark FF FE, UTF-8 otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_ustring.h"

namespace dravin_test {

inline tool::ustring fuzz_text(const uint8_t* data, size_t size) {
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    tool::array<char16_t> units(int((size - 2) / 2));
    if (units.size()) std::memcpy(units.head(), data + 2, size_t(units.size()) * 2);
    return tool::ustring(tool::slice<char16_t>(units));
  }
  return tool::from_utf8(tool::slice<unsigned char>(data, uint32_t(size)));
}

}  // namespace dravin_test
