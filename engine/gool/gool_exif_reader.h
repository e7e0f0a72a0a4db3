// gool::exif_reader: the EXIF orientation of JPEG data, which the image
// loader uses to turn decoded pictures upright.
//
// It walks the JPEG marker segments up to the start of the scan; in each
// APP1 segment that starts with "Exif" it reads the Orientation tag (0x112)
// from the TIFF structure, following the Exif (0x8769) and
// Interoperability (0xA005) sub-directories. The first Orientation tag read
// wins. Nothing else of the EXIF data is kept, and a reader keeps no state:
// one is made for each question.
//
// The bytes come from outside: every offset and length is checked, in 64
// bits, against the data really there; numbers are read in the byte order
// the TIFF header names (floats included); directories nest at most four
// deep and at most max_directories are read for one question.
#pragma once

#include <cstdint>

#include "engine/tool/tl_slice.h"

namespace gool {

class exif_reader {
 public:
  // Sets `orientation` to 0, then reads. True when the walk reached the
  // start-of-scan marker; `orientation` is then 1-8 from a valid tag, else
  // 0. False (orientation 0) for data that is not a JPEG, that ends before
  // its scan, or whose segments are malformed.
  bool orientation(tool::slice<uint8_t> bytes, int& orientation);

  static constexpr int max_depth = 4;
  static constexpr int max_directories = 64;

 private:
  bool walk_segments(tool::slice<uint8_t> bytes, int& orientation);
};

}  // namespace gool
