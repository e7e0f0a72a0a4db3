// Fuzz target of the EXIF orientation reader: any bytes are walked as JPEG
// segments; the answer must be an orientation of 0-8, and 0 whenever the
// walk did not reach the start of the scan.
#include <cstdint>
#include <cstdlib>

#include "engine/gool/gool_exif_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFF) return 0;
  int o = -1;
  const bool reached = gool::exif_reader().orientation(tool::slice<uint8_t>(data, uint32_t(size)), o);
  if (o < 0 || o > 8 || (!reached && o != 0)) std::abort();
  return 0;
}
