/*
 * Uploads frames drawn by cairo in main memory into Vulkan images through a mapped staging buffer.
 * The device procedures must be looked up first, since the slot code calls Vulkan only through
 * them. The memory type found here then goes into make, which builds a slot's surface, buffer,
 * command buffer and fence. After that, copy_to can run once per frame: it waits for the slot's
 * previous submission, packs the pixels into the buffer, then records and submits the copy. The
 * slot's fence guards everything the slot reuses, and destroy releases it all.
 */
#include "engine/xgl/xgl_vulkan_frames.h"

#include <cstring>

#include "engine/tool/tl_assert.h"

namespace xgl {

namespace {

// A missing procedure clears ok but never sets it, so one failure survives the successful lookups
// after it.
template <class F> void bind(F& slot, PFN_vkVoidFunction f, bool& ok) {
  slot = reinterpret_cast<F>(f);
  if (!f) ok = false;
}

}  // namespace

bool vulkan_device_procedures::look_up(PFN_vkVoidFunction (*lookup)(void*, const char*), void* context) {
  bool ok = true;
// The name serves as both the slot and, behind "vk", the string looked up: DeviceWaitIdle is
// filled from "vkDeviceWaitIdle".
#define XGL_VK_BIND(name) bind(name, lookup(context, "vk" #name), ok);
  XGL_VK_BIND(DeviceWaitIdle)
  XGL_VK_BIND(CreateSemaphore)
  XGL_VK_BIND(DestroySemaphore)
  XGL_VK_BIND(CreateFence)
  XGL_VK_BIND(DestroyFence)
  XGL_VK_BIND(WaitForFences)
  XGL_VK_BIND(ResetFences)
  XGL_VK_BIND(CreateBuffer)
  XGL_VK_BIND(DestroyBuffer)
  XGL_VK_BIND(GetBufferMemoryRequirements)
  XGL_VK_BIND(AllocateMemory)
  XGL_VK_BIND(FreeMemory)
  XGL_VK_BIND(BindBufferMemory)
  XGL_VK_BIND(MapMemory)
  XGL_VK_BIND(CreateCommandPool)
  XGL_VK_BIND(DestroyCommandPool)
  XGL_VK_BIND(AllocateCommandBuffers)
  XGL_VK_BIND(ResetCommandBuffer)
  XGL_VK_BIND(BeginCommandBuffer)
  XGL_VK_BIND(EndCommandBuffer)
  XGL_VK_BIND(CmdPipelineBarrier)
  XGL_VK_BIND(CmdCopyBufferToImage)
  XGL_VK_BIND(QueueSubmit)
#undef XGL_VK_BIND
  return ok;
}

// The caller owns the semaphore; a failure is reported and answered with a null handle.
VkSemaphore vulkan_device_procedures::new_semaphore(VkDevice device) const {
  VkSemaphoreCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
  VkSemaphore s = VK_NULL_HANDLE;
  if (CreateSemaphore(device, &info, nullptr, &s) != VK_SUCCESS) {
    TOOL_REPORT("result == VK_SUCCESS");
    return VK_NULL_HANDLE;
  }
  return s;
}

// The lowest index having both properties wins. Coherent memory lets copy_to write through the
// mapping without flushing ranges. UINT32_MAX means no type fits, and make refuses it.
uint32_t host_visible_memory_type(const VkPhysicalDeviceMemoryProperties& m) {
  const VkMemoryPropertyFlags want = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
  for (uint32_t i = 0; i < m.memoryTypeCount; ++i)
    if ((m.memoryTypes[i].propertyFlags & want) == want) return i;
  return UINT32_MAX;
}

// A failure returns at once and leaves what was already made in the slot, for destroy to release.
// The pool keeps ownership of the command buffer.
bool vulkan_frame_slot::make(const vulkan_device_procedures& p, VkDevice device, VkCommandPool pool,
                             uint32_t memory_type, int w, int h) {
  width = w;
  height = h;
  if (w <= 0 || h <= 0 || memory_type == UINT32_MAX) return false;
  surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return false;
  VkBufferCreateInfo b{};
  b.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
  // Widened before multiplying, so large sizes do not overflow int; 800 by 600 takes 1,920,000
  // bytes.
  b.size = VkDeviceSize(w) * VkDeviceSize(h) * 4;
  b.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
  b.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  if (p.CreateBuffer(device, &b, nullptr, &staging) != VK_SUCCESS) return false;
  VkMemoryRequirements req{};
  p.GetBufferMemoryRequirements(device, staging, &req);
  // Bit i of the mask allows memory type i: type 2 needs the bit of value 4.
  if (!(req.memoryTypeBits & (1u << memory_type))) return false;
  VkMemoryAllocateInfo m{};
  m.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
  m.allocationSize = req.size;
  m.memoryTypeIndex = memory_type;
  if (p.AllocateMemory(device, &m, nullptr, &memory) != VK_SUCCESS) return false;
  if (p.BindBufferMemory(device, staging, memory, 0) != VK_SUCCESS) return false;
  if (p.MapMemory(device, memory, 0, VK_WHOLE_SIZE, 0, &mapped) != VK_SUCCESS) return false;
  VkCommandBufferAllocateInfo c{};
  c.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
  c.commandPool = pool;
  c.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  c.commandBufferCount = 1;
  if (p.AllocateCommandBuffers(device, &c, &commands) != VK_SUCCESS) return false;
  VkFenceCreateInfo f{};
  f.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
  // Starts signalled so that the first copy_to, with no submission before it, does not wait
  // forever.
  f.flags = VK_FENCE_CREATE_SIGNALED_BIT;
  return p.CreateFence(device, &f, nullptr, &fence) == VK_SUCCESS;
}

// The device must have finished with the slot before this. Each handle is tested, so a half-made
// slot can be passed; freeing the memory also ends its mapping.
void vulkan_frame_slot::destroy(const vulkan_device_procedures& p, VkDevice device) {
  if (surface) cairo_surface_destroy(surface);
  if (fence) p.DestroyFence(device, fence, nullptr);
  if (waited) p.DestroySemaphore(device, waited, nullptr);
  if (staging) p.DestroyBuffer(device, staging, nullptr);
  if (memory) p.FreeMemory(device, memory, nullptr);
  *this = vulkan_frame_slot();
}

bool vulkan_frame_slot::copy_to(const vulkan_device_procedures& p, VkDevice device, VkQueue queue, VkImage image,
                                bool rgba, VkImageLayout from, VkImageLayout to, VkSemaphore wait, VkSemaphore signal) {
  p.WaitForFences(device, 1, &fence, VK_TRUE, UINT64_MAX);
  // The slot owns the wait semaphore it was given last, and can end it only now that the fence
  // shows the submission using it is over.
  if (waited) p.DestroySemaphore(device, waited, nullptr);
  waited = wait;
  cairo_surface_flush(surface);
  const uint8_t* src = cairo_image_surface_get_data(surface);
  const size_t stride = size_t(cairo_image_surface_get_stride(surface)), row = size_t(width) * 4;
  uint8_t* dst = static_cast<uint8_t*>(mapped);
  // Cairo's rows may be padded, while the copy region below leaves its row length 0, meaning
  // tightly packed, so rows are moved one by one.
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = src + size_t(y) * stride;
    uint8_t* out = dst + size_t(y) * row;
    if (!rgba) {
      std::memcpy(out, in, row);
      continue;
    }
    // Swaps the first and third bytes: 10 20 30 255 becomes 30 20 10 255.
    for (size_t x = 0; x < row; x += 4) {
      out[x] = in[x + 2];
      out[x + 1] = in[x + 1];
      out[x + 2] = in[x];
      out[x + 3] = in[x + 3];
    }
  }
  p.ResetCommandBuffer(commands, 0);
  VkCommandBufferBeginInfo begin{};
  begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  p.BeginCommandBuffer(commands, &begin);
  VkImageMemoryBarrier barrier{};
  barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
  barrier.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  barrier.oldLayout = from;
  barrier.newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
  barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.image = image;
  barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  // The source stage matches the stage at which the submission waits for its semaphore, so the
  // layout change cannot run before that wait ends.
  p.CmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0,
                       nullptr, 1, &barrier);
  VkBufferImageCopy region{};
  region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  region.imageExtent = {uint32_t(width), uint32_t(height), 1};
  p.CmdCopyBufferToImage(commands, staging, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
  if (to != VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL) {
    barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    barrier.dstAccessMask = 0;
    barrier.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    barrier.newLayout = to;
    p.CmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0, 0, nullptr,
                         0, nullptr, 1, &barrier);
  }
  p.EndCommandBuffer(commands);
  const VkPipelineStageFlags stage = VK_PIPELINE_STAGE_TRANSFER_BIT;
  VkSubmitInfo submit{};
  submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
  submit.waitSemaphoreCount = wait ? 1 : 0;
  submit.pWaitSemaphores = &wait;
  submit.pWaitDstStageMask = &stage;
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &commands;
  submit.signalSemaphoreCount = signal ? 1 : 0;
  submit.pSignalSemaphores = &signal;
  // Reset only right before submitting, because an unsignalled fence with no work behind it would
  // block the next wait for good.
  p.ResetFences(device, 1, &fence);
  if (p.QueueSubmit(queue, 1, &submit, fence) == VK_SUCCESS) return true;
  // Nothing runs: the fence is made again signalled for the next copy.
  VkFenceCreateInfo f{};
  f.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
  f.flags = VK_FENCE_CREATE_SIGNALED_BIT;
  p.DestroyFence(device, fence, nullptr);
  if (p.CreateFence(device, &f, nullptr, &fence) != VK_SUCCESS) fence = VK_NULL_HANDLE;
  return false;
}

}  // namespace xgl
