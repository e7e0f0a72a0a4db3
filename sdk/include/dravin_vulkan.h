/* The Vulkan state of an engine window that draws through Vulkan, as window
 * command 21 (DV_WINDOW_NATIVE_INFO) hands it to a host: arg1 points at a
 * vulkan_window_state, arg2 is sizeof(vulkan_window_state). Handles are
 * the window's own; the host may read them while the window lives and
 * must not destroy them. The arrays belong to the window and change when
 * it makes a new swapchain (each new one raises swapchain_generation).
 * current_image_index is written only while the window has back buffers;
 * otherwise it keeps what the caller put there. */
#ifndef DRAVIN_VULKAN_H
#define DRAVIN_VULKAN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vulkan_window_state {
  int32_t width;
  int32_t height;
  void* instance;         /* VkInstance */
  void* physical_device;  /* VkPhysicalDevice */
  void* device;           /* VkDevice */
  int32_t surface_format; /* VkFormat */
  uint64_t surface;       /* VkSurfaceKHR */
  uint64_t swapchain;     /* VkSwapchainKHR */
  uint32_t graphics_queue_index;
  void* graphics_queue; /* VkQueue */
  uint32_t present_queue_index;
  void* present_queue; /* VkQueue */
  uint32_t image_count;
  const uint64_t* images;       /* image_count VkImage */
  const int32_t* image_layouts; /* image_count VkImageLayout */
  uint32_t current_back_buffer;
  uint32_t current_image_index;
  uint32_t swapchain_generation;
} vulkan_window_state;

#ifdef __cplusplus
}
#endif

#endif
