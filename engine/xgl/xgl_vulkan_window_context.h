// xgl::vulkan_window_context: the Vulkan kind of window context, with an
// instance, a device and a swapchain of its own. cairo draws each frame on
// the CPU into an image surface that belongs to the swapchain image the
// frame acquired; present copies it into that image through a host-visible
// staging buffer (the image moved from an undefined layout to a transfer
// destination, then to the present layout), the submission waiting on the
// acquire semaphore and signalling the back buffer's render semaphore,
// which the present waits on.
//
// Initialisation makes the instance (VK_KHR_surface at spec version 25 or
// later, the window system's surface extension, and the debug report
// extension when the loader has it, whose callback the tear-down destroys),
// picks the first physical device with a graphics queue family and a
// family that passes the presentation test, and makes the device with
// VK_KHR_swapchain (spec version 68 or later). A device that only software
// drives (a CPU device such as lavapipe) is kept only when the parameters
// accept software; it answers software_rendered. Then the window's surface
// and the first swapchain; any failure tears everything down and leaves
// the context unusable.
//
// A swapchain: the surface's current extent, or the size asked for when
// the surface leaves it open (width UINT32_MAX), clamped to the allowed
// extents; the minimum image count plus two, at most the maximum; the first
// surface format of R8G8B8A8_UNORM, R8G8B8A8_SRGB and B8G8R8A8_UNORM (no
// other format is drawn: a surface offering none of them makes no
// swapchain); FIFO, MAILBOX when offered, IMMEDIATE when offered and
// vertical sync is off; exclusive sharing when the graphics and present
// families are one, else concurrent over both. Each swapchain made raises
// the generation, and replaces the old one after the device is idle.
//
// acquire_surface gives no surface when the surface is lost, when
// acquisition fails for any other reason than being out of date or
// suboptimal, or when there are no back buffers; out of date makes a new
// swapchain and acquires once more. Acquiring again before the frame was
// presented answers the frame's surface. UI thread only.
#pragma once

#include <vulkan/vulkan_core.h>

#include <functional>

#include "engine/tool/tl_array.h"
#include "engine/xgl/xgl_vulkan_frames.h"
#include "engine/xgl/xgl_window_context.h"
#include "sdk/include/dravin_vulkan.h"

namespace xgl {

// The surface format a swapchain takes from the list (the first one drawn)
// and whether its pixels are RGBA (else BGRA); false when there is none.
bool choose_surface_format(const VkSurfaceFormatKHR* formats, uint32_t count, VkSurfaceFormatKHR& out, bool& rgba);
// The swapchain extent for a requested size (-1 for any) under the
// capabilities.
VkExtent2D swapchain_extent(const VkSurfaceCapabilitiesKHR& caps, int width, int height);
uint32_t swapchain_image_count(const VkSurfaceCapabilitiesKHR& caps);
VkPresentModeKHR choose_present_mode(const VkPresentModeKHR* modes, uint32_t count, bool disable_vsync);

class vulkan_window_context : public window_context {
 public:
  using surface_maker = std::function<VkSurfaceKHR(VkInstance)>;
  using presentation_test = std::function<bool(VkInstance, VkPhysicalDevice, uint32_t)>;

  // The procedures the context calls, looked up at initialisation; tests
  // may wrap one.
  struct procedures {
    PFN_vkDestroySurfaceKHR DestroySurfaceKHR = nullptr;
    PFN_vkGetPhysicalDeviceSurfaceSupportKHR GetPhysicalDeviceSurfaceSupportKHR = nullptr;
    PFN_vkGetPhysicalDeviceSurfaceCapabilitiesKHR GetPhysicalDeviceSurfaceCapabilitiesKHR = nullptr;
    PFN_vkGetPhysicalDeviceSurfaceFormatsKHR GetPhysicalDeviceSurfaceFormatsKHR = nullptr;
    PFN_vkGetPhysicalDeviceSurfacePresentModesKHR GetPhysicalDeviceSurfacePresentModesKHR = nullptr;
    PFN_vkCreateSwapchainKHR CreateSwapchainKHR = nullptr;
    PFN_vkDestroySwapchainKHR DestroySwapchainKHR = nullptr;
    PFN_vkGetSwapchainImagesKHR GetSwapchainImagesKHR = nullptr;
    PFN_vkAcquireNextImageKHR AcquireNextImageKHR = nullptr;
    PFN_vkQueuePresentKHR QueuePresentKHR = nullptr;
    PFN_vkDestroyInstance DestroyInstance = nullptr;
    PFN_vkDeviceWaitIdle DeviceWaitIdle = nullptr;
    PFN_vkDestroyDebugReportCallbackEXT DestroyDebugReportCallbackEXT = nullptr;
    PFN_vkQueueWaitIdle QueueWaitIdle = nullptr;
    PFN_vkDestroyDevice DestroyDevice = nullptr;
    PFN_vkGetDeviceQueue GetDeviceQueue = nullptr;
    // Semaphores and the frames' copies.
    vulkan_device_procedures device;
  };

  vulkan_window_context(const surface_params& p, surface_maker make_surface, presentation_test can_present,
                        PFN_vkGetInstanceProcAddr get_proc);
  ~vulkan_window_context() override;

  cairo_surface_t* acquire_surface() override;
  void present() override;
  bool usable() override { return _device != VK_NULL_HANDLE; }
  void set_size(int width, int height) override { create_swapchain(width, height, params); }
  void replace_params(const surface_params& p) override;
  bool software_rendered() override { return _software; }
  // vkGetInstanceProcAddr.
  bool native_handle(uintptr_t& out) override;
  // Fills a vulkan_window_state.
  bool native_info(void* out) override;

  uint32_t generation() const { return _generation; }
  VkFormat surface_format() const { return _format; }
  uint32_t image_count() const { return _image_count; }
  bool has_debug_callback() const { return _debug_callback != VK_NULL_HANDLE; }
  VkSharingMode sharing_mode() const { return _sharing; }
  // Makes a swapchain for the size (-1 for the surface's own) with the
  // parameters; false when none could be made.
  bool create_swapchain(int width, int height, const surface_params& p);

  procedures procs;

 private:
  struct back_buffer {
    uint32_t image_index = UINT32_MAX;
    VkSemaphore render_semaphore = VK_NULL_HANDLE;
  };
  void initialize();
  void tear_down();
  bool look_up_procedures(PFN_vkGetDeviceProcAddr device_proc);
  bool create_instance();
  bool create_device();
  bool create_buffers(VkFormat format, VkImageUsageFlags usage, VkSharingMode sharing);
  void destroy_buffers();
  back_buffer* next_back_buffer();

  surface_maker _make_surface;
  presentation_test _can_present;
  PFN_vkGetInstanceProcAddr _get_proc;

  VkInstance _instance = VK_NULL_HANDLE;
  VkPhysicalDevice _physical = VK_NULL_HANDLE;
  VkDevice _device = VK_NULL_HANDLE;
  VkDebugReportCallbackEXT _debug_callback = VK_NULL_HANDLE;
  VkSurfaceKHR _surface = VK_NULL_HANDLE;
  VkSwapchainKHR _swapchain = VK_NULL_HANDLE;
  uint32_t _graphics_index = 0, _present_index = 0;
  VkQueue _graphics_queue = VK_NULL_HANDLE, _present_queue = VK_NULL_HANDLE;
  VkCommandPool _pool = VK_NULL_HANDLE;
  uint32_t _image_count = 0;
  tool::array<VkImage> _images;
  tool::array<VkImageLayout> _layouts;
  tool::array<vulkan_frame_slot> _slots;
  tool::array<back_buffer> _back_buffers;
  uint32_t _current = 0;
  VkFormat _format = VK_FORMAT_UNDEFINED;
  uint32_t _generation = 0;
  VkSharingMode _sharing = VK_SHARING_MODE_EXCLUSIVE;
  bool _rgba = false;
  bool _software = false;
  uint32_t _memory_type = UINT32_MAX;
  // The acquire semaphore of the frame acquired and not yet presented.
  VkSemaphore _acquired = VK_NULL_HANDLE;
  bool _unpresented = false;
};

// A Vulkan context on the window's X window when the loader, a device and
// the window's surface make one, else nothing.
tool::handle<window_context> make_vulkan_window_context(window_host* window, const surface_params& p);

}  // namespace xgl
