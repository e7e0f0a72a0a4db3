// The Vulkan loader of the Vulkan window contexts, opened at first use
// rather than linked, as the OpenGL contexts open EGL: a machine without
// "libvulkan.so.1" runs its windows through the other kinds. Everything
// else is looked up through vkGetInstanceProcAddr and vkGetDeviceProcAddr.
// The first call loads; later calls answer the same table (UI thread).
//
// The loader opens its drivers for each instance and closes them with the
// last one; a driver built over a compiler takes long to load and keeps
// process-wide data, so loading makes one bare instance first and keeps
// the drivers it brought loaded for the rest of the process.
#pragma once

#include <vulkan/vulkan_core.h>

namespace xgl {

struct vulkan_loader {
  PFN_vkGetInstanceProcAddr get_instance_proc_addr = nullptr;
  bool ok = false;
};

const vulkan_loader& vulkan_lib();

}  // namespace xgl
