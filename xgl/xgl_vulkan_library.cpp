#include "xgl/xgl_vulkan_library.h"

#include "platform/base/pl_system_library.h"

namespace xgl {

const vulkan_loader& vulkan_lib() {
  static const vulkan_loader v = [] {
    vulkan_loader out;
    platform::system_library lib("libvulkan.so.1");
    lib.bind(out.get_instance_proc_addr, "vkGetInstanceProcAddr");
    out.ok = lib.ok();
    return out;
  }();
  return v;
}

}  // namespace xgl
