// xgl::vulkan_shared_window_context: the Vulkan kind of window context on a
// device and swapchain the host application owns (host_gpu_device,
// sdk/include/dravin_vulkan.h). The host presents; the engine draws each
// frame with cairo into the image surface of the image the host last
// named (CustomVulkanContext::setCurrentImage; 0 until it names one) and,
// at present, copies it into that image on the host's queue, from the
// layout the host last reported for it (undefined until it reports one) to
// the host's final layout when the host asks for the hand-over, else to a
// transfer destination. Nothing is signalled: the host's work follows on
// the same queue.
//
// The context's size is the window's client size when it was made, then
// what the host reports with swapchainRecreated, which also reads the
// image fields again and makes the image surfaces anew (the colour order
// stays the one of the first format). set_size only asks the host to
// resize (resize, then commit_resize). The host's images must be one of
// R8G8B8A8_UNORM, R8G8B8A8_SRGB and B8G8R8A8_UNORM, and take transfers;
// with another format, or without the extensions VK_KHR_surface (version
// 25 or later) and VK_KHR_swapchain (68 or later) among the host's names,
// the context stays usable without back buffers and draws nothing. A host record without a
// device makes no context. Instance, device, queue and swapchain stay the
// host's. UI thread only; the host's calls must not overlap a frame.
#pragma once

#include "engine/tool/tl_array.h"
#include "engine/xgl/xgl_vulkan_frames.h"
#include "engine/xgl/xgl_window_context.h"
#include "sdk/include/dravin_vulkan.h"

namespace xgl {

class vulkan_shared_window_context : public window_context {
 public:
  vulkan_shared_window_context(const surface_params& p, host_gpu_device* host, int width, int height);
  ~vulkan_shared_window_context() override;

  cairo_surface_t* acquire_surface() override;
  void present() override;
  bool usable() override { return _device != VK_NULL_HANDLE; }
  void set_size(int width, int height) override;
  bool presents_on_host() override { return true; }
  void replace_params(const surface_params& p) override { params = p; }

  // What the host calls (through custom()).
  void set_current_image(uint32_t index) { _current_image = index; }
  void set_image_layout(uint32_t index, VkImageLayout layout);
  void swapchain_recreated(int width, int height);
  // Tears the context down before its owner drops it: no more frames.
  void destroy_early();
  CustomVulkanContext* custom() { return &_custom.c; }

  uint32_t image_count() const { return _image_count; }
  VkImageLayout image_layout(uint32_t index) const;
  // The surface of an image (null out of range or without buffers).
  cairo_surface_t* image_surface(uint32_t index) const;
  // The index of the back-buffer record the last frame took.
  uint32_t current_back_buffer() const { return _current; }
  // How many times the image surfaces were made.
  int buffers_made() const { return _buffers_made; }
  // The frames' colour order is RGBA (else BGRA), fixed by the first format.
  bool rgba_order() const { return _rgba; }

 private:
  struct back_buffer {
    uint32_t image_index = UINT32_MAX;
    VkSemaphore render_semaphore = VK_NULL_HANDLE;
  };
  struct custom_part {
    CustomVulkanContext c;
    vulkan_shared_window_context* self;
  };

  void initialize();
  void read_images();
  bool create_buffers();
  void destroy_buffers();
  PFN_vkVoidFunction instance_proc(const char* name);
  PFN_vkVoidFunction device_proc(const char* name);

  host_gpu_device* _host;
  custom_part _custom;
  VkInstance _instance = VK_NULL_HANDLE;
  VkPhysicalDevice _physical = VK_NULL_HANDLE;
  VkDevice _device = VK_NULL_HANDLE;
  VkQueue _queue = VK_NULL_HANDLE;
  uint32_t _graphics_index = 0;
  vulkan_device_procedures _procs;
  VkCommandPool _pool = VK_NULL_HANDLE;
  uint32_t _memory_type = UINT32_MAX;
  uint32_t _image_count = 0;
  const uint64_t* _images = nullptr;
  VkFormat _format = VK_FORMAT_UNDEFINED;
  VkImageUsageFlags _usage = 0;
  VkSharingMode _sharing = VK_SHARING_MODE_EXCLUSIVE;
  bool _rgba = false;
  bool _initialised = false;
  bool _hand_over = false;
  VkImageLayout _final_layout = VK_IMAGE_LAYOUT_UNDEFINED;
  uint32_t _current_image = 0;
  uint32_t _current = 0;
  tool::array<back_buffer> _back_buffers;
  tool::array<vulkan_frame_slot> _slots;
  tool::array<VkImageLayout> _layouts;
  int _buffers_made = 0;
};

// A context on the window's host GPU device, given to the host through
// attach_context; nothing without a host record or when it has no device.
tool::handle<window_context> make_vulkan_shared_window_context(window_host* window, const surface_params& p);

}  // namespace xgl
