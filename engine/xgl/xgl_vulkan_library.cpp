/*
 * Opens the Vulkan loader once per process and shares its entry point in one table. The static in
 * vulkan_lib fills the table, and when that worked it has keep_drivers_loaded compare the shared
 * objects loaded before and after a trial instance.
 */
#include "engine/xgl/xgl_vulkan_library.h"

#include <dlfcn.h>
#include <link.h>

#include <set>
#include <string>

#include "platform/base/pl_system_library.h"

namespace xgl {

namespace {

std::set<std::string> loaded_objects() {
  std::set<std::string> out;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        // The main program is listed with an empty name and is skipped.
        if (info->dlpi_name && *info->dlpi_name) static_cast<std::set<std::string>*>(data)->insert(info->dlpi_name);
        return 0;
      },
      &out);
  return out;
}

// A bare instance made and destroyed, the shared objects it loaded kept.
void keep_drivers_loaded(PFN_vkGetInstanceProcAddr get_proc) {
  auto create = reinterpret_cast<PFN_vkCreateInstance>(get_proc(VK_NULL_HANDLE, "vkCreateInstance"));
  if (!create) return;
  const std::set<std::string> before = loaded_objects();
  VkInstanceCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
  VkInstance instance = VK_NULL_HANDLE;
  if (create(&info, nullptr, &instance) != VK_SUCCESS) return;
  // Runs before the trial instance is destroyed, while its drivers are still open: RTLD_NOLOAD
  // finds them without loading anything, and RTLD_NODELETE pins them.
  for (const std::string& name : loaded_objects())
    if (!before.count(name)) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  if (auto destroy = reinterpret_cast<PFN_vkDestroyInstance>(get_proc(instance, "vkDestroyInstance")))
    destroy(instance, nullptr);
}

}  // namespace

const vulkan_loader& vulkan_lib() {
  static const vulkan_loader v = [] {
    vulkan_loader out;
    platform::system_library lib("libvulkan.so.1");
    lib.bind(out.get_instance_proc_addr, "vkGetInstanceProcAddr");
    out.ok = lib.ok();
    if (out.ok) keep_drivers_loaded(out.get_instance_proc_addr);
    return out;
  }();
  return v;
}

}  // namespace xgl
