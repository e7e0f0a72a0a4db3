// Build step: stamps dvapp's own resources (dvapp_own_resources.h) onto the
// linked program. Usage: dvapp_stamp_resources PROGRAM ICON-FILE
#include <cstdio>

#include "engine/tool/tl_mm_file.h"
#include "engine/tool/tl_ustring.h"
#include "host/dvapp_own_resources.h"

int main(int argc, char** argv) {
  // The exit status tells a build what failed: 2 for a wrong argument count, 1 for an icon that
  // cannot be read or a program that cannot be stamped.
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PROGRAM ICON-FILE\n", argv[0]);
    return 2;
  }
  const tool::ustring exe = tool::utf8_to_ustring(tool::make_slice(argv[1]));
  const tool::ustring ico_path = tool::utf8_to_ustring(tool::make_slice(argv[2]));
  tool::mm_file ico;
  if (!ico.open(ico_path.chars())) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[2]);
    return 1;
  }
  // The slice is built over the data `ico` holds, so `ico` stays open until the stamping has
  // returned.
  const tool::slice<uint8_t> bytes(static_cast<const uint8_t*>(ico.data), uint32_t(ico.length));
  if (!dravin::stamp_dvapp_resources(exe, bytes)) {
    std::fprintf(stderr, "%s: cannot update the resources of %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
