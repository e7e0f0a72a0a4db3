/*
 * Draws cairo frames into one surface per image and copies each into an image of a swapchain that
 * the host owns and presents. The engine calls acquire_surface and then present, while the host
 * reaches the same object through a table of callbacks that set the current image, its layout and
 * the swapchain's size. The two sides meet in _current_image, _layouts and the slots. A context
 * that is usable but not initialised yields no surface.
 */
#include "engine/xgl/xgl_vulkan_shared_window_context.h"

#include <cstring>

#include "engine/tool/tl_assert.h"

namespace xgl {

namespace {

// Finds the owning context from the record the host holds: custom_part places self after c, so the
// pointer is read sizeof(CustomVulkanContext) bytes further on. The two members must keep that
// order with no padding between them, or a wrong address is read.
vulkan_shared_window_context* of(CustomVulkanContext* c) {
  return c ? *reinterpret_cast<vulkan_shared_window_context**>(reinterpret_cast<char*>(c) + sizeof(CustomVulkanContext))
           : nullptr;
}

// The entries are matched by position, so their order must follow the fields of
// CustomVulkanContextOps. None captures anything, which lets each become a plain function pointer.
const CustomVulkanContextOps custom_ops = {
    [](CustomVulkanContext* c) {
      if (auto* s = of(c)) s->destroy_early();
    },
    [](CustomVulkanContext* c, uint32_t index) {
      if (auto* s = of(c)) s->set_current_image(index);
    },
    [](CustomVulkanContext* c, uint32_t index, int32_t layout) {
      if (auto* s = of(c)) s->set_image_layout(index, VkImageLayout(layout));
    },
    [](CustomVulkanContext* c, int32_t width, int32_t height) {
      if (auto* s = of(c)) s->swapchain_recreated(width, height);
    },
};

// Whether the names hold the extension and the enumerated list has it at
// that spec version or later.
bool has_extension(const char* const* names, uint32_t count, const VkExtensionProperties* list, uint32_t n,
                   const char* name, uint32_t version) {
  bool named = false;
  for (uint32_t i = 0; i < count && !named; ++i) named = names && names[i] && !std::strcmp(names[i], name);
  if (!named) return false;
  // An extension the host named still fails when the list lacks it or has it too old: version 24
  // against a required 25 gives false.
  for (uint32_t i = 0; i < n; ++i)
    if (!std::strcmp(list[i].extensionName, name)) return list[i].specVersion >= version;
  return false;
}

}  // namespace

vulkan_shared_window_context::vulkan_shared_window_context(const surface_params& p, host_gpu_device* host, int width,
                                                           int height)
    : window_context(p), _host(host) {
  _custom.c.ops = &custom_ops;
  _custom.self = this;
  _width = width;
  _height = height;
  sample_count = p.sample_count > 1 ? p.sample_count : 1;
  stencil_bits = 8;
  _instance = static_cast<VkInstance>(host->instance);
  _physical = static_cast<VkPhysicalDevice>(host->physical_device);
  _device = static_cast<VkDevice>(host->device);
  _queue = static_cast<VkQueue>(host->queue);
  _graphics_index = host->graphics_queue_index;
  _hand_over = host->hand_over != 0;
  _final_layout = VkImageLayout(host->final_layout);
  read_images();
  _current = _image_count;
  if (_device) initialize();
}

vulkan_shared_window_context::~vulkan_shared_window_context() { destroy_early(); }

PFN_vkVoidFunction vulkan_shared_window_context::instance_proc(const char* name) {
  return _host->lookup
             ? reinterpret_cast<PFN_vkVoidFunction>(_host->lookup(_host->lookup_user, name, _instance, nullptr))
             : nullptr;
}

PFN_vkVoidFunction vulkan_shared_window_context::device_proc(const char* name) {
  return _host->lookup
             ? reinterpret_cast<PFN_vkVoidFunction>(_host->lookup(_host->lookup_user, name, _instance, _device))
             : nullptr;
}

void vulkan_shared_window_context::read_images() {
  _image_count = _host->image_count;
  // Only the pointer is kept, and present reads through it, so the host's array has to stay valid
  // until the fields are read again.
  _images = _host->images;
  _format = VkFormat(_host->format);
  _usage = _host->usage;
  _sharing = VkSharingMode(_host->sharing_mode);
}

void vulkan_shared_window_context::initialize() {
  // The extensions the host named, at their versions.
  auto instance_exts = reinterpret_cast<PFN_vkEnumerateInstanceExtensionProperties>(
      instance_proc("vkEnumerateInstanceExtensionProperties"));
  auto device_exts =
      reinterpret_cast<PFN_vkEnumerateDeviceExtensionProperties>(instance_proc("vkEnumerateDeviceExtensionProperties"));
  // Each early return from here on leaves _initialised false while _device stays set, so the
  // context is usable but has no buffers.
  if (!instance_exts || !device_exts) return;
  uint32_t ni = 0, nd = 0;
  instance_exts(nullptr, &ni, nullptr);
  tool::array<VkExtensionProperties> il;
  il.size(int(ni));
  if (ni) instance_exts(nullptr, &ni, il.head());
  device_exts(_physical, nullptr, &nd, nullptr);
  tool::array<VkExtensionProperties> dl;
  dl.size(int(nd));
  if (nd) device_exts(_physical, nullptr, &nd, dl.head());
  if (!has_extension(_host->instance_extensions, _host->instance_extension_count, il.head(), ni,
                     VK_KHR_SURFACE_EXTENSION_NAME, 25) ||
      !has_extension(_host->device_extensions, _host->device_extension_count, dl.head(), nd,
                     VK_KHR_SWAPCHAIN_EXTENSION_NAME, 68))
    return;
  auto properties = reinterpret_cast<PFN_vkGetPhysicalDeviceProperties>(instance_proc("vkGetPhysicalDeviceProperties"));
  auto memory =
      reinterpret_cast<PFN_vkGetPhysicalDeviceMemoryProperties>(instance_proc("vkGetPhysicalDeviceMemoryProperties"));
  if (!properties || !memory) return;
  VkPhysicalDeviceMemoryProperties mem{};
  memory(_physical, &mem);
  _memory_type = host_visible_memory_type(mem);
  if (!_procs.look_up(
          [](void* c, const char* name) { return static_cast<vulkan_shared_window_context*>(c)->device_proc(name); },
          this))
    return;
  if (_format == VK_FORMAT_R8G8B8A8_UNORM || _format == VK_FORMAT_R8G8B8A8_SRGB)
    _rgba = true;
  else if (_format == VK_FORMAT_B8G8R8A8_UNORM)
    _rgba = false;
  else
    return;
  VkCommandPoolCreateInfo pool{};
  pool.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
  pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  pool.queueFamilyIndex = _graphics_index;
  if (_procs.CreateCommandPool(_device, &pool, nullptr, &_pool) != VK_SUCCESS) {
    _pool = VK_NULL_HANDLE;
    return;
  }
  // Set before create_buffers, which refuses to run without it. When the buffers fail, the flag
  // and the pool stay, so swapchain_recreated can try again with new images.
  _initialised = true;
  if (!create_buffers()) {
    _procs.DeviceWaitIdle(_device);
    destroy_buffers();
  }
}

bool vulkan_shared_window_context::create_buffers() {
  if (!_initialised) return false;
  ++_buffers_made;
  _layouts.size(int(_image_count));
  for (VkImageLayout& l : _layouts) l = VK_IMAGE_LAYOUT_UNDEFINED;
  // Frames are copied in: the images must take transfers. A render target
  // (not sampled) takes one sample only.
  if (!(_usage & VK_IMAGE_USAGE_TRANSFER_DST_BIT)) return false;
  if (!(_usage & VK_IMAGE_USAGE_SAMPLED_BIT) && params.sample_count > 1) return false;
  if (!_images || !_image_count) return false;
  _slots.size(int(_image_count));
  for (vulkan_frame_slot& s : _slots)
    if (!s.make(_procs, _device, _pool, _memory_type, _width, _height)) return false;
  _back_buffers.size(int(_image_count) + 1);
  for (back_buffer& b : _back_buffers) {
    b.image_index = UINT32_MAX;
    b.render_semaphore = _procs.new_semaphore(_device);
  }
  _current = _image_count;
  return true;
}

// The device must be idle before this runs, since a slot's last copy may still be reading its
// staging buffer.
void vulkan_shared_window_context::destroy_buffers() {
  if (!_initialised) return;
  for (back_buffer& b : _back_buffers) {
    b.image_index = UINT32_MAX;
    if (b.render_semaphore) _procs.DestroySemaphore(_device, b.render_semaphore, nullptr);
  }
  _back_buffers.clear();
  for (vulkan_frame_slot& s : _slots) s.destroy(_procs, _device);
  _slots.clear();
  _layouts.clear();
}

// Can run twice, for the host and then for the destructor: the first run clears _device, and the
// usable test ends the second at once. The pool goes after the slots and takes their command
// buffers with it.
void vulkan_shared_window_context::destroy_early() {
  if (!usable()) return;
  if (_initialised) {
    _procs.DeviceWaitIdle(_device);
    destroy_buffers();
    if (_pool) _procs.DestroyCommandPool(_device, _pool, nullptr);
  }
  _pool = VK_NULL_HANDLE;
  _initialised = false;
  // The device stays the host's.
  _device = VK_NULL_HANDLE;
}

cairo_surface_t* vulkan_shared_window_context::acquire_surface() {
  if (!_back_buffers.size()) return nullptr;
  if (_back_buffers.size() != int(_image_count) + 1)
    TOOL_REPORT("fBackbuffers.size() == static_cast<uint64_t>(fImageCount) + 1");
  // Records go round independently of the images: with 3 images there are 4 records, _current
  // starts at 3, becomes 4, exceeds 3 and wraps to 0, then runs 1, 2, 3, 0.
  if (++_current > _image_count) _current = 0;
  back_buffer& b = _back_buffers[int(_current)];
  // Remembered with the frame, so present copies into the image this frame was drawn for even if
  // the host names another one in between.
  b.image_index = _current_image;
  return image_surface(_current_image);
}

cairo_surface_t* vulkan_shared_window_context::image_surface(uint32_t index) const {
  // Having no slots is the normal state of a context without buffers and passes silently; a bad
  // index with slots present is reported.
  if (index >= uint32_t(_slots.size())) {
    if (_slots.size()) TOOL_REPORT("vector subscript out of range");
    return nullptr;
  }
  return _slots[int(index)].surface;
}

VkImageLayout vulkan_shared_window_context::image_layout(uint32_t index) const {
  return index < uint32_t(_layouts.size()) ? _layouts[int(index)] : VK_IMAGE_LAYOUT_UNDEFINED;
}

void vulkan_shared_window_context::present() {
  if (!_back_buffers.size()) return;
  // Before the first acquire_surface, _current points at the last record, whose index is still
  // UINT32_MAX, so the range check below ends the call.
  const uint32_t index = _back_buffers[int(_current)].image_index;
  if (index >= uint32_t(_slots.size())) return;
  const VkImageLayout to = _hand_over ? _final_layout : VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
  // The new layout is recorded only when the copy was submitted; otherwise the image is still in
  // its former one, from which the next copy must start.
  if (_slots[int(index)].copy_to(_procs, _device, _queue, VkImage(_images[index]), _rgba, _layouts[int(index)], to,
                                 VK_NULL_HANDLE, VK_NULL_HANDLE))
    _layouts[int(index)] = to;
}

void vulkan_shared_window_context::set_size(int width, int height) {
  // _width and _height stay as they are here; they change when the host answers through
  // swapchain_recreated.
  if (_host->ops && _host->ops->resize) _host->ops->resize(_host, width, height);
  if (_host->ops && _host->ops->commit_resize) _host->ops->commit_resize(_host);
}

void vulkan_shared_window_context::set_image_layout(uint32_t index, VkImageLayout layout) {
  if (index >= uint32_t(_layouts.size())) {
    TOOL_REPORT("vector subscript out of range");
    return;
  }
  _layouts[int(index)] = layout;
}

void vulkan_shared_window_context::swapchain_recreated(int width, int height) {
  read_images();
  _width = width;
  _height = height;
  if (!_initialised) return;
  _procs.DeviceWaitIdle(_device);
  destroy_buffers();
  _procs.DeviceWaitIdle(_device);
  // What a failed creation made goes again: no half-made buffers.
  if (!create_buffers()) destroy_buffers();
}

tool::handle<window_context> make_vulkan_shared_window_context(window_host* window, const surface_params& p) {
  host_gpu_device* host = window ? window->get_host_gpu_device() : nullptr;
  if (!host || !host->ops) return nullptr;
  const gool::geom::size_t<int> size = window->get_client_size();
  // Comes before the constructor, which reads the host's device and image fields, so anything
  // prepare changes in them is seen.
  if (host->ops->prepare) host->ops->prepare(host, size.x, size.y);
  tool::handle<vulkan_shared_window_context> c = new vulkan_shared_window_context(p, host, size.x, size.y);
  if (!c->usable()) return nullptr;
  // The record handed over lies inside the context, so the host's pointer is good only as long as
  // the context lives.
  if (host->ops->attach_context) host->ops->attach_context(host, c->custom());
  return tool::handle<window_context>(c.ptr());
}

}  // namespace xgl
