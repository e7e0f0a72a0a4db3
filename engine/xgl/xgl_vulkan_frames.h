// What both Vulkan window contexts do with a frame cairo drew on the CPU:
// each swapchain image has a frame slot (an image surface for the frame, a
// host-visible staging buffer, a command buffer and a fence), and a copy
// puts the frame's pixels into the image on a queue: the image moved from
// the layout it is in to a transfer destination, the buffer copied in, the
// image moved on to the layout asked for.
//
// A slot's next copy first waits for its last one (its fence), so the
// staging buffer and the command buffer are never written while the device
// reads them; the semaphore the last copy waited on is handed back then,
// for the caller to destroy.
#pragma once

#include <cairo.h>
#include <vulkan/vulkan_core.h>

namespace xgl {

// The device procedures the slots and copies call.
struct vulkan_device_procedures {
  PFN_vkDeviceWaitIdle DeviceWaitIdle = nullptr;
  PFN_vkCreateSemaphore CreateSemaphore = nullptr;
  PFN_vkDestroySemaphore DestroySemaphore = nullptr;
  PFN_vkCreateFence CreateFence = nullptr;
  PFN_vkDestroyFence DestroyFence = nullptr;
  PFN_vkWaitForFences WaitForFences = nullptr;
  PFN_vkResetFences ResetFences = nullptr;
  PFN_vkCreateBuffer CreateBuffer = nullptr;
  PFN_vkDestroyBuffer DestroyBuffer = nullptr;
  PFN_vkGetBufferMemoryRequirements GetBufferMemoryRequirements = nullptr;
  PFN_vkAllocateMemory AllocateMemory = nullptr;
  PFN_vkFreeMemory FreeMemory = nullptr;
  PFN_vkBindBufferMemory BindBufferMemory = nullptr;
  PFN_vkMapMemory MapMemory = nullptr;
  PFN_vkCreateCommandPool CreateCommandPool = nullptr;
  PFN_vkDestroyCommandPool DestroyCommandPool = nullptr;
  PFN_vkAllocateCommandBuffers AllocateCommandBuffers = nullptr;
  PFN_vkResetCommandBuffer ResetCommandBuffer = nullptr;
  PFN_vkBeginCommandBuffer BeginCommandBuffer = nullptr;
  PFN_vkEndCommandBuffer EndCommandBuffer = nullptr;
  PFN_vkCmdPipelineBarrier CmdPipelineBarrier = nullptr;
  PFN_vkCmdCopyBufferToImage CmdCopyBufferToImage = nullptr;
  PFN_vkQueueSubmit QueueSubmit = nullptr;

  // Each looked up by its name; false when one is missing.
  bool look_up(PFN_vkVoidFunction (*lookup)(void* context, const char* name), void* context);
  // A new semaphore; null (reported) when none could be made.
  VkSemaphore new_semaphore(VkDevice device) const;
};

// The first memory type that is host visible and coherent; UINT32_MAX
// when there is none.
uint32_t host_visible_memory_type(const VkPhysicalDeviceMemoryProperties& m);

struct vulkan_frame_slot {
  cairo_surface_t* surface = nullptr;
  VkBuffer staging = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  void* mapped = nullptr;
  VkCommandBuffer commands = VK_NULL_HANDLE;
  VkFence fence = VK_NULL_HANDLE;
  // The semaphore the last copy waited on, until that copy is done.
  VkSemaphore waited = VK_NULL_HANDLE;
  int width = 0, height = 0;

  // False when something could not be made (what was made is kept for
  // destroy).
  bool make(const vulkan_device_procedures& p, VkDevice device, VkCommandPool pool, uint32_t memory_type, int w, int h);
  // Everything but the command buffer, which goes back with its pool.
  void destroy(const vulkan_device_procedures& p, VkDevice device);
  // Copies the frame into the image (red and blue swapped when the image
  // is RGBA) from layout `from` to layout `to`, waiting on `wait` (none:
  // null) and signalling `signal` (none: null). `wait` is the slot's until
  // the next copy is done. False when nothing was submitted.
  bool copy_to(const vulkan_device_procedures& p, VkDevice device, VkQueue queue, VkImage image, bool rgba,
               VkImageLayout from, VkImageLayout to, VkSemaphore wait, VkSemaphore signal);
};

}  // namespace xgl
