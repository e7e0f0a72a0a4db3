// Test support: a host application that owns a Vulkan device and a
// swapchain on an X window (through the system's loader), presents the
// images itself and hands its device to an engine window as a
// host_gpu_device (sdk/include/dravin_vulkan.h). Its frame: acquire an
// image and name it to the engine's context with its layout; after the
// engine's frame, wait for the queue and present it.
#pragma once

#include <X11/Xlib.h>
#define VK_USE_PLATFORM_XLIB_KHR
#include <vulkan/vulkan.h>

#include <vector>

#include "sdk/include/dravin_vulkan.h"

namespace dravin_test {

// A zeroed Vulkan record of the type.
template <class T> T vk_record(VkStructureType type) {
  T v{};
  v.sType = type;
  return v;
}

// Owns every Vulkan handle it creates. Call make() first and hand out the address of record only
// if it returns true; the engine then drives the frames through ops. The record points into this
// object's own arrays, so the host must stay at the same address and outlive the engine's use of
// it.
struct vulkan_host {
  // Must stay the first member: of() casts the address of this record straight back to the host.
  host_gpu_device record{};
  VkInstance instance = VK_NULL_HANDLE;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  VkQueue queue = VK_NULL_HANDLE;
  uint32_t family = UINT32_MAX;
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  VkSwapchainKHR swapchain = VK_NULL_HANDLE;
  // Image handles as 64-bit integers. record.images points at this vector's storage, so adding to
  // it after make() could leave that pointer dangling.
  std::vector<uint64_t> images;
  VkFence fence = VK_NULL_HANDLE;
  // Set by the last callback in ops. While it is null, begin_frame only counts and end_frame does
  // nothing.
  CustomVulkanContext* context = nullptr;
  // The swapchain image acquired by begin_frame, kept for end_frame to present.
  uint32_t index = 0;
  // Tallies of the engine's callbacks for tests to compare; presented goes up only when the queue
  // accepts the image with VK_SUCCESS.
  int prepared = 0, resizes = 0, commits = 0, frames = 0, presented = 0;
  const char* instance_exts[2] = {VK_KHR_SURFACE_EXTENSION_NAME, VK_KHR_XLIB_SURFACE_EXTENSION_NAME};
  const char* device_exts[1] = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};

  static vulkan_host* of(host_gpu_device* d) { return reinterpret_cast<vulkan_host*>(d); }
  static const host_gpu_device_ops ops;

  // False when this machine has no device that presents to the window.
  bool make(Display* dpy, Window w) {
    VkInstanceCreateInfo ii = vk_record<VkInstanceCreateInfo>(VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO);
    ii.enabledExtensionCount = 2;
    ii.ppEnabledExtensionNames = instance_exts;
    if (vkCreateInstance(&ii, nullptr, &instance) != VK_SUCCESS) return false;
    VkXlibSurfaceCreateInfoKHR si =
        vk_record<VkXlibSurfaceCreateInfoKHR>(VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR);
    si.dpy = dpy;
    si.window = w;
    if (vkCreateXlibSurfaceKHR(instance, &si, nullptr, &surface) != VK_SUCCESS) return false;
    uint32_t n = 0;
    // The first call only fetches the count; the second fills a vector of that size. The same
    // pattern serves the queue families and swapchain images below.
    vkEnumeratePhysicalDevices(instance, &n, nullptr);
    std::vector<VkPhysicalDevice> all(n);
    vkEnumeratePhysicalDevices(instance, &n, all.data());
    for (VkPhysicalDevice pd : all) {
      uint32_t fn = 0;
      vkGetPhysicalDeviceQueueFamilyProperties(pd, &fn, nullptr);
      std::vector<VkQueueFamilyProperties> fams(fn);
      vkGetPhysicalDeviceQueueFamilyProperties(pd, &fn, fams.data());
      // The test on family ends the whole search: once a match is stored, the loop body no longer
      // runs for this device or later ones, so the first match wins and physical and family always
      // belong together.
      for (uint32_t i = 0; i < fn && family == UINT32_MAX; ++i) {
        VkBool32 present = VK_FALSE;
        vkGetPhysicalDeviceSurfaceSupportKHR(pd, i, surface, &present);
        // One family must both draw and present, since a single queue does all the work and the
        // images are created for exclusive use.
        if ((fams[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) && present) {
          family = i;
          physical = pd;
        }
      }
    }
    if (!physical) return false;
    const float priority = 1;
    VkDeviceQueueCreateInfo qi = vk_record<VkDeviceQueueCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO);
    qi.queueFamilyIndex = family;
    qi.queueCount = 1;
    qi.pQueuePriorities = &priority;
    VkDeviceCreateInfo di = vk_record<VkDeviceCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO);
    di.queueCreateInfoCount = 1;
    di.pQueueCreateInfos = &qi;
    di.enabledExtensionCount = 1;
    di.ppEnabledExtensionNames = device_exts;
    if (vkCreateDevice(physical, &di, nullptr, &device) != VK_SUCCESS) return false;
    vkGetDeviceQueue(device, family, 0, &queue);
    VkSurfaceCapabilitiesKHR caps{};
    vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical, surface, &caps);
    VkSwapchainCreateInfoKHR ci = vk_record<VkSwapchainCreateInfoKHR>(VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR);
    ci.surface = surface;
    // One image more than the minimum, so a minimum of 2 asks for 3. The driver may create more
    // than asked, which is why the real count is read back afterwards.
    ci.minImageCount = caps.minImageCount + 1;
    ci.imageFormat = VK_FORMAT_B8G8R8A8_UNORM;
    ci.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    ci.imageExtent = caps.currentExtent;
    ci.imageArrayLayers = 1;
    // The images can be drawn to or copied into; the same flags go to the engine in record.usage.
    ci.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    ci.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    ci.preTransform = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
    ci.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    // FIFO is the one present mode Vulkan requires wherever presenting is supported, so it needs
    // no query.
    ci.presentMode = VK_PRESENT_MODE_FIFO_KHR;
    ci.clipped = VK_TRUE;
    if (vkCreateSwapchainKHR(device, &ci, nullptr, &swapchain) != VK_SUCCESS) return false;
    vkGetSwapchainImagesKHR(device, swapchain, &n, nullptr);
    std::vector<VkImage> imgs(n);
    vkGetSwapchainImagesKHR(device, swapchain, &n, imgs.data());
    for (VkImage i : imgs) images.push_back(uint64_t(i));
    VkFenceCreateInfo fi = vk_record<VkFenceCreateInfo>(VK_STRUCTURE_TYPE_FENCE_CREATE_INFO);
    // Created unsignalled, as the zeroed flags leave it, because an acquire needs an unsignalled
    // fence.
    vkCreateFence(device, &fi, nullptr, &fence);
    // The record is filled only after the device and swapchain exist; an earlier return leaves its
    // ops null.
    record.ops = &ops;
    record.instance = instance;
    record.api_version = VK_API_VERSION_1_0;
    record.physical_device = physical;
    record.device = device;
    record.queue = queue;
    record.graphics_queue_index = family;
    record.image_count = uint32_t(images.size());
    record.images = images.data();
    record.format = VK_FORMAT_B8G8R8A8_UNORM;
    record.sharing_mode = VK_SHARING_MODE_EXCLUSIVE;
    record.usage = ci.imageUsage;
    record.instance_extension_count = 2;
    record.instance_extensions = instance_exts;
    record.device_extension_count = 1;
    record.device_extensions = device_exts;
    // A device handle selects the device-level lookup; without one the name is resolved through
    // the instance. The lambda captures nothing, so it converts to a plain function pointer.
    record.lookup = [](void*, const char* name, void* inst, void* dev) {
      if (dev) return reinterpret_cast<host_vk_procedure>(vkGetDeviceProcAddr(VkDevice(dev), name));
      return reinterpret_cast<host_vk_procedure>(vkGetInstanceProcAddr(VkInstance(inst), name));
    };
    record.hand_over = 1;
    // Presenting needs the image in this layout, and end_frame adds no transition of its own.
    record.final_layout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    return true;
  }
  void begin_frame() {
    ++frames;
    if (!context) return;
    // No semaphore is passed, so the fence alone tells when the image is ready. The thread waits
    // for it before naming the image to the engine, then resets it for the next acquire.
    vkAcquireNextImageKHR(device, swapchain, UINT64_MAX, VK_NULL_HANDLE, fence, &index);
    vkWaitForFences(device, 1, &fence, VK_TRUE, UINT64_MAX);
    vkResetFences(device, 1, &fence);
    context->ops->setCurrentImage(context, index);
    // UNDEFINED is valid whatever layout the last present left, at the price that the image's old
    // contents may be lost.
    context->ops->setImageLayout(context, index, VK_IMAGE_LAYOUT_UNDEFINED);
  }
  void end_frame() {
    if (!context) return;
    // The engine's copy is on the queue before the present.
    vkQueueWaitIdle(queue);
    // The present names no wait semaphores; the idle wait above already orders it after the
    // drawing.
    VkPresentInfoKHR pi = vk_record<VkPresentInfoKHR>(VK_STRUCTURE_TYPE_PRESENT_INFO_KHR);
    pi.swapchainCount = 1;
    pi.pSwapchains = &swapchain;
    pi.pImageIndices = &index;
    if (vkQueuePresentKHR(queue, &pi) == VK_SUCCESS) ++presented;
  }
  ~vulkan_host() {
    // Work must finish before anything is destroyed, and children go before their parents: fence
    // and swapchain before the device, the surface after its swapchain but before the instance.
    // Each handle is tested because make() can stop halfway.
    if (device) vkDeviceWaitIdle(device);
    if (fence) vkDestroyFence(device, fence, nullptr);
    if (swapchain) vkDestroySwapchainKHR(device, swapchain, nullptr);
    if (device) vkDestroyDevice(device, nullptr);
    if (surface) vkDestroySurfaceKHR(instance, surface, nullptr);
    if (instance) vkDestroyInstance(instance, nullptr);
  }
};

// Entries are matched by position, so their order must follow the fields of host_gpu_device_ops.
// Each lambda gets its host back through of(), and inline lets several source files include this
// definition.
inline const host_gpu_device_ops vulkan_host::ops = {
    nullptr,
    [](host_gpu_device* d, int32_t, int32_t) { ++of(d)->prepared; },
    [](host_gpu_device* d, int32_t, int32_t) { ++of(d)->resizes; },
    [](host_gpu_device* d) { ++of(d)->commits; },
    [](host_gpu_device* d) { of(d)->begin_frame(); },
    [](host_gpu_device* d) { of(d)->end_frame(); },
    [](host_gpu_device* d, CustomVulkanContext* c) { of(d)->context = c; },
};
}  // namespace dravin_test
