// dvapp's own resource table, which "res:" URLs are served from. The
// program carries no resources of its own yet; documents reach their files
// through "this://app/" and local paths.
#include "sdk/include/dravin_x_host_callback.h"

namespace dravin {

const module_resource_table& module_resources() {
  static const module_resource_table table;
  return table;
}

}  // namespace dravin
