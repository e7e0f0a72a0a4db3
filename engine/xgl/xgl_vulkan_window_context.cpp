/*
 * Runs a swapchain of its own on an X window and feeds it frames that cairo drew on the CPU.
 * Set-up goes from instance to device, command pool, surface and swapchain, and tear_down undoes
 * whatever part of that exists. A frame is a pair of calls: acquire_surface takes an image and
 * hands out its slot's surface, then present copies the pixels in and queues the image for
 * display, with semaphores ordering the steps. An out-of-date swapchain is rebuilt inside
 * acquire_surface. The functions at the top choose format, size, image count and present mode from
 * plain data.
 */
#include "engine/xgl/xgl_vulkan_window_context.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "engine/tool/tl_assert.h"
#include "engine/xgl/xgl_vulkan_library.h"
#include "platform/display/pl_display.h"

// The X headers last: their macros would rename the engine's names.
// clang-format off
#include <X11/Xlib.h>
#define VK_USE_PLATFORM_XLIB_KHR
#include <vulkan/vulkan.h>
// clang-format on

namespace xgl {

// --- choices ------------------------------------------------------------------------------------
bool choose_surface_format(const VkSurfaceFormatKHR* formats, uint32_t count, VkSurfaceFormatKHR& out, bool& rgba) {
  // The order of the list decides, not the order of the tests: given B8G8R8A8_SRGB, B8G8R8A8_UNORM
  // and R8G8B8A8_UNORM, the second entry wins and rgba is false. With no match both outputs are
  // left untouched.
  for (uint32_t i = 0; i < count; ++i) {
    const VkFormat f = formats[i].format;
    if (f == VK_FORMAT_R8G8B8A8_UNORM || f == VK_FORMAT_R8G8B8A8_SRGB || f == VK_FORMAT_B8G8R8A8_UNORM) {
      out = formats[i];
      rgba = f != VK_FORMAT_B8G8R8A8_UNORM;
      return true;
    }
  }
  return false;
}

VkExtent2D swapchain_extent(const VkSurfaceCapabilitiesKHR& caps, int width, int height) {
  VkExtent2D e = caps.currentExtent;
  // UINT32_MAX means the surface leaves the size to the swapchain. A caller without a size passes
  // -1, which turns into 4294967295 and is cut to the maximum: limits of 1 to 4096 give 4096. When
  // the surface does state its size, width and height are ignored.
  if (e.width == UINT32_MAX) {
    e.width = uint32_t(width);
    e.height = uint32_t(height);
  }
  if (e.width < caps.minImageExtent.width) e.width = caps.minImageExtent.width;
  if (e.width > caps.maxImageExtent.width) e.width = caps.maxImageExtent.width;
  if (e.height < caps.minImageExtent.height) e.height = caps.minImageExtent.height;
  if (e.height > caps.maxImageExtent.height) e.height = caps.maxImageExtent.height;
  return e;
}

uint32_t swapchain_image_count(const VkSurfaceCapabilitiesKHR& caps) {
  // Asks for two images beyond the minimum; a maxImageCount of 0 means no limit. A minimum of 2
  // gives 4, or 3 when the maximum is 3.
  uint32_t n = caps.minImageCount + 2;
  if (caps.maxImageCount > 0 && n > caps.maxImageCount) n = caps.maxImageCount;
  return n;
}

VkPresentModeKHR choose_present_mode(const VkPresentModeKHR* modes, uint32_t count, bool disable_vsync) {
  // FIFO is the one mode Vulkan guarantees, so an empty list still yields a valid choice. Mailbox
  // replaces it when offered, and immediate replaces either one, but only with disable_vsync set;
  // without immediate on offer the earlier choice stands.
  VkPresentModeKHR mode = VK_PRESENT_MODE_FIFO_KHR;
  for (uint32_t i = 0; i < count; ++i)
    if (modes[i] == VK_PRESENT_MODE_MAILBOX_KHR) mode = VK_PRESENT_MODE_MAILBOX_KHR;
  if (disable_vsync)
    for (uint32_t i = 0; i < count; ++i)
      if (modes[i] == VK_PRESENT_MODE_IMMEDIATE_KHR) mode = VK_PRESENT_MODE_IMMEDIATE_KHR;
  return mode;
}

namespace {

VKAPI_ATTR VkBool32 VKAPI_CALL debug_report(VkDebugReportFlagsEXT flags, VkDebugReportObjectTypeEXT, uint64_t, size_t,
                                            int32_t, const char* layer, const char* message, void*) {
  std::fprintf(stderr, "Vulkan %s: %s\n", layer ? layer : "", message ? message : "");
  // VK_FALSE lets the Vulkan call that caused the message go on.
  return VK_FALSE;
}

// Whether the extension list has the extension at that spec version or
// later.
bool has_extension(const tool::array<VkExtensionProperties>& list, const char* name, uint32_t version) {
  for (const VkExtensionProperties& e : list)
    if (!std::strcmp(e.extensionName, name)) return e.specVersion >= version;
  return false;
}

template <class F> void look_up(F& slot, PFN_vkVoidFunction f) { slot = reinterpret_cast<F>(f); }

// A zeroed Vulkan record of the type.
template <class T> T vk(VkStructureType type) {
  // Zeroing leaves pNext null and unset flags 0, which the callers rely on as they fill in just
  // the fields they need.
  T v{};
  v.sType = type;
  return v;
}

}  // namespace

// --- construction and tear-down ------------------------------------------------------------
vulkan_window_context::vulkan_window_context(const surface_params& p, surface_maker make_surface,
                                             presentation_test can_present, PFN_vkGetInstanceProcAddr get_proc)
    : window_context(p),
      _make_surface(std::move(make_surface)),
      _can_present(std::move(can_present)),
      _get_proc(get_proc) {
  initialize();
}

vulkan_window_context::~vulkan_window_context() { tear_down(); }

// Everything is rebuilt, the instance included, as the parameters also steer the choice of device
// through accept_software. A failed rebuild leaves the context torn down.
void vulkan_window_context::replace_params(const surface_params& p) {
  tear_down();
  params = p;
  initialize();
}

bool vulkan_window_context::create_instance() {
  auto enumerate = reinterpret_cast<PFN_vkEnumerateInstanceExtensionProperties>(
      _get_proc(VK_NULL_HANDLE, "vkEnumerateInstanceExtensionProperties"));
  auto create = reinterpret_cast<PFN_vkCreateInstance>(_get_proc(VK_NULL_HANDLE, "vkCreateInstance"));
  if (!enumerate || !create) return false;
  uint32_t n = 0;
  if (enumerate(nullptr, &n, nullptr) != VK_SUCCESS) return false;
  tool::array<VkExtensionProperties> list;
  list.size(int(n));
  // VK_INCOMPLETE counts as a failure too: the list grew between the two calls and would be cut
  // short. The resize below drops the tail when the second call wrote fewer entries.
  if (n && enumerate(nullptr, &n, list.head()) != VK_SUCCESS) return false;
  list.size(int(n));
  if (!has_extension(list, VK_KHR_SURFACE_EXTENSION_NAME, 25) ||
      !has_extension(list, VK_KHR_XLIB_SURFACE_EXTENSION_NAME, 1))
    return false;
  const bool debug = has_extension(list, VK_EXT_DEBUG_REPORT_EXTENSION_NAME, 1);
  // The optional extension comes last, so passing a count of 2 instead of 3 leaves it out.
  const char* names[3] = {VK_KHR_SURFACE_EXTENSION_NAME, VK_KHR_XLIB_SURFACE_EXTENSION_NAME,
                          VK_EXT_DEBUG_REPORT_EXTENSION_NAME};
  VkApplicationInfo app = vk<VkApplicationInfo>(VK_STRUCTURE_TYPE_APPLICATION_INFO);
  app.pApplicationName = "dravin";
  app.pEngineName = "dravin";
  app.apiVersion = VK_API_VERSION_1_0;
  VkInstanceCreateInfo info = vk<VkInstanceCreateInfo>(VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO);
  info.pApplicationInfo = &app;
  info.enabledExtensionCount = debug ? 3 : 2;
  info.ppEnabledExtensionNames = names;
  const bool made = create(&info, nullptr, &_instance) == VK_SUCCESS;
  if (!made) {
    _instance = VK_NULL_HANDLE;
    return false;
  }
  // Fetched right away so that tear_down can destroy the instance whatever fails next; when it is
  // missing, the method reports failure.
  look_up(procs.DestroyInstance, _get_proc(_instance, "vkDestroyInstance"));
  if (debug) {
    auto make_callback =
        reinterpret_cast<PFN_vkCreateDebugReportCallbackEXT>(_get_proc(_instance, "vkCreateDebugReportCallbackEXT"));
    VkDebugReportCallbackCreateInfoEXT cb =
        vk<VkDebugReportCallbackCreateInfoEXT>(VK_STRUCTURE_TYPE_DEBUG_REPORT_CALLBACK_CREATE_INFO_EXT);
    cb.flags = VK_DEBUG_REPORT_ERROR_BIT_EXT | VK_DEBUG_REPORT_WARNING_BIT_EXT;
    cb.pfnCallback = debug_report;
    // The callback is optional: when it can't be made, its handle stays null and the instance is
    // used without it.
    if (!make_callback || make_callback(_instance, &cb, nullptr, &_debug_callback) != VK_SUCCESS)
      _debug_callback = VK_NULL_HANDLE;
    if (_debug_callback)
      look_up(procs.DestroyDebugReportCallbackEXT, _get_proc(_instance, "vkDestroyDebugReportCallbackEXT"));
  }
  return procs.DestroyInstance != nullptr;
}

// Takes the first physical device that has a graphics queue family, a family that can present to
// the window and the swapchain extension, then makes a logical device with one queue per distinct
// family. On false the caller runs tear_down, which also frees a device whose procedures could not
// all be found.
bool vulkan_window_context::create_device() {
  auto enumerate_devices =
      reinterpret_cast<PFN_vkEnumeratePhysicalDevices>(_get_proc(_instance, "vkEnumeratePhysicalDevices"));
  auto families = reinterpret_cast<PFN_vkGetPhysicalDeviceQueueFamilyProperties>(
      _get_proc(_instance, "vkGetPhysicalDeviceQueueFamilyProperties"));
  auto properties =
      reinterpret_cast<PFN_vkGetPhysicalDeviceProperties>(_get_proc(_instance, "vkGetPhysicalDeviceProperties"));
  auto device_extensions = reinterpret_cast<PFN_vkEnumerateDeviceExtensionProperties>(
      _get_proc(_instance, "vkEnumerateDeviceExtensionProperties"));
  auto memory_properties = reinterpret_cast<PFN_vkGetPhysicalDeviceMemoryProperties>(
      _get_proc(_instance, "vkGetPhysicalDeviceMemoryProperties"));
  auto create = reinterpret_cast<PFN_vkCreateDevice>(_get_proc(_instance, "vkCreateDevice"));
  auto device_proc = reinterpret_cast<PFN_vkGetDeviceProcAddr>(_get_proc(_instance, "vkGetDeviceProcAddr"));
  if (!enumerate_devices || !families || !properties || !device_extensions || !memory_properties || !create ||
      !device_proc)
    return false;
  uint32_t n = 0;
  if (enumerate_devices(_instance, &n, nullptr) != VK_SUCCESS || !n) return false;
  tool::array<VkPhysicalDevice> devices;
  devices.size(int(n));
  if (enumerate_devices(_instance, &n, devices.head()) != VK_SUCCESS) return false;
  devices.size(int(n));
  for (VkPhysicalDevice pd : devices) {
    uint32_t fn = 0;
    families(pd, &fn, nullptr);
    tool::array<VkQueueFamilyProperties> fams;
    fams.size(int(fn));
    families(pd, &fn, fams.head());
    uint32_t graphics = UINT32_MAX, present = UINT32_MAX;
    // Both searches keep the first family that fits, and the test after the loop prefers the
    // graphics family for both uses. With family 0 only presenting and family 1 doing both, the
    // loop finds graphics 1 and present 0, then present becomes 1, so one queue and exclusive
    // images suffice.
    for (uint32_t i = 0; i < fn; ++i) {
      if (graphics == UINT32_MAX && (fams[int(i)].queueFlags & VK_QUEUE_GRAPHICS_BIT)) graphics = i;
      if (present == UINT32_MAX && _can_present && _can_present(_instance, pd, i)) present = i;
    }
    // One family for both when it can.
    if (graphics != UINT32_MAX && present != graphics && _can_present && _can_present(_instance, pd, graphics))
      present = graphics;
    uint32_t en = 0;
    device_extensions(pd, nullptr, &en, nullptr);
    tool::array<VkExtensionProperties> exts;
    exts.size(int(en));
    device_extensions(pd, nullptr, &en, exts.head());
    exts.size(int(en));
    if (graphics == UINT32_MAX || present == UINT32_MAX || !has_extension(exts, VK_KHR_SWAPCHAIN_EXTENSION_NAME, 68))
      continue;
    VkPhysicalDeviceProperties props{};
    properties(pd, &props);
    const bool software = props.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
    // Software is slower than raster: refused unless accepted.
    if (software && !params.accept_software) continue;
    _physical = pd;
    _graphics_index = graphics;
    _present_index = present;
    _software = software;
    VkPhysicalDeviceMemoryProperties mem{};
    memory_properties(pd, &mem);
    // The slots' staging buffers come from this memory type. The loop ends with the first accepted
    // device, so when that one has no such memory, creation fails and later devices aren't tried.
    _memory_type = host_visible_memory_type(mem);
    break;
  }
  if (_physical == VK_NULL_HANDLE || _memory_type == UINT32_MAX) return false;
  const float priority = 1.0f;
  VkDeviceQueueCreateInfo queues[2] = {vk<VkDeviceQueueCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO),
                                       vk<VkDeviceQueueCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO)};
  queues[0].queueFamilyIndex = _graphics_index;
  queues[0].queueCount = 1;
  queues[0].pQueuePriorities = &priority;
  queues[1] = queues[0];
  queues[1].queueFamilyIndex = _present_index;
  const char* ext = VK_KHR_SWAPCHAIN_EXTENSION_NAME;
  VkDeviceCreateInfo info = vk<VkDeviceCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO);
  // Vulkan doesn't allow the same family in two queue records, so the second is passed only when
  // it names another family.
  info.queueCreateInfoCount = _present_index == _graphics_index ? 1 : 2;
  info.pQueueCreateInfos = queues;
  info.enabledExtensionCount = 1;
  info.ppEnabledExtensionNames = &ext;
  if (create(_physical, &info, nullptr, &_device) != VK_SUCCESS) {
    _device = VK_NULL_HANDLE;
    return false;
  }
  return look_up_procedures(device_proc);
}

bool vulkan_window_context::look_up_procedures(PFN_vkGetDeviceProcAddr device_proc) {
// The name is written once and serves as both field and string: CreateSwapchainKHR fills
// procs.CreateSwapchainKHR from "vkCreateSwapchainKHR". Pointers asked of the device are good for
// this device only.
#define XGL_VK_INSTANCE(name) look_up(procs.name, _get_proc(_instance, "vk" #name));
#define XGL_VK_DEVICE(name) look_up(procs.name, device_proc(_device, "vk" #name));
  XGL_VK_INSTANCE(DestroySurfaceKHR)
  XGL_VK_INSTANCE(GetPhysicalDeviceSurfaceSupportKHR)
  XGL_VK_INSTANCE(GetPhysicalDeviceSurfaceCapabilitiesKHR)
  XGL_VK_INSTANCE(GetPhysicalDeviceSurfaceFormatsKHR)
  XGL_VK_INSTANCE(GetPhysicalDeviceSurfacePresentModesKHR)
  XGL_VK_DEVICE(DeviceWaitIdle)
  XGL_VK_DEVICE(QueueWaitIdle)
  XGL_VK_DEVICE(DestroyDevice)
  XGL_VK_DEVICE(CreateSwapchainKHR)
  XGL_VK_DEVICE(DestroySwapchainKHR)
  XGL_VK_DEVICE(GetSwapchainImagesKHR)
  XGL_VK_DEVICE(AcquireNextImageKHR)
  XGL_VK_DEVICE(QueuePresentKHR)
  XGL_VK_DEVICE(GetDeviceQueue)
#undef XGL_VK_INSTANCE
#undef XGL_VK_DEVICE
  struct device_lookup {
    // Carries what the captureless lambda below needs. It lives on the stack, so the lookup must
    // not keep a pointer to it after the call.
    PFN_vkGetDeviceProcAddr proc;
    VkDevice device;
  } lookup{device_proc, _device};
  if (!procs.device.look_up(
          [](void* c, const char* name) {
            auto* l = static_cast<device_lookup*>(c);
            return l->proc(l->device, name);
          },
          &lookup))
    return false;
  // Every slot but the debug callback's must be filled.
  return procs.DestroySurfaceKHR && procs.GetPhysicalDeviceSurfaceSupportKHR &&
         procs.GetPhysicalDeviceSurfaceCapabilitiesKHR && procs.GetPhysicalDeviceSurfaceFormatsKHR &&
         procs.GetPhysicalDeviceSurfacePresentModesKHR && procs.CreateSwapchainKHR && procs.DestroySwapchainKHR &&
         procs.GetSwapchainImagesKHR && procs.AcquireNextImageKHR && procs.QueuePresentKHR && procs.DestroyInstance &&
         procs.DeviceWaitIdle && procs.QueueWaitIdle && procs.DestroyDevice && procs.GetDeviceQueue;
}

// The order follows what each step uses: the pool needs the device, the surface needs the
// instance, and the swapchain's slots need the pool. After a failure tear_down resets the members,
// so no half-made state is kept.
void vulkan_window_context::initialize() {
  if (!_get_proc) return;
  if (!create_instance() || !create_device()) {
    tear_down();
    return;
  }
  procs.GetDeviceQueue(_device, _graphics_index, 0, &_graphics_queue);
  VkCommandPoolCreateInfo pool = vk<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
  pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  pool.queueFamilyIndex = _graphics_index;
  if (procs.device.CreateCommandPool(_device, &pool, nullptr, &_pool) != VK_SUCCESS) {
    _pool = VK_NULL_HANDLE;
    tear_down();
    return;
  }
  _surface = _make_surface ? _make_surface(_instance) : VK_NULL_HANDLE;
  VkBool32 supported = VK_FALSE;
  if (_surface == VK_NULL_HANDLE ||
      procs.GetPhysicalDeviceSurfaceSupportKHR(_physical, _present_index, _surface, &supported) != VK_SUCCESS ||
      !create_swapchain(-1, -1, params)) {
    tear_down();
    return;
  }
  // With one shared family this is the same queue as _graphics_queue, since both ask for queue 0
  // of it.
  procs.GetDeviceQueue(_device, _present_index, 0, &_present_queue);
}

// Works from any stage of set-up, so handles are tested before use. The order runs from user to
// used: work on the queues ends, then slots and swapchain go, then the pool, the surface, the
// device and at last the instance. A second run finds null handles and destroys nothing.
void vulkan_window_context::tear_down() {
  if (_device) {
    if (_present_queue && procs.QueueWaitIdle) procs.QueueWaitIdle(_present_queue);
    if (procs.DeviceWaitIdle) procs.DeviceWaitIdle(_device);
    // Buffers and a swapchain exist only once every procedure was found.
    destroy_buffers();
    if (_swapchain) procs.DestroySwapchainKHR(_device, _swapchain, nullptr);
    if (_pool) procs.device.DestroyCommandPool(_device, _pool, nullptr);
  }
  _swapchain = VK_NULL_HANDLE;
  _pool = VK_NULL_HANDLE;
  if (_surface && procs.DestroySurfaceKHR) procs.DestroySurfaceKHR(_instance, _surface, nullptr);
  _surface = VK_NULL_HANDLE;
  if (_device) {
    // The table's entry is empty when its lookup failed, and the device still has to be destroyed,
    // so the procedure is then asked of the instance.
    auto destroy = procs.DestroyDevice ? procs.DestroyDevice
                                       : reinterpret_cast<PFN_vkDestroyDevice>(_get_proc(_instance, "vkDestroyDevice"));
    if (destroy) destroy(_device, nullptr);
  }
  _device = VK_NULL_HANDLE;
  _physical = VK_NULL_HANDLE;
  _graphics_queue = _present_queue = VK_NULL_HANDLE;
  _memory_type = UINT32_MAX;
  // The callback goes before its instance.
  if (_debug_callback && procs.DestroyDebugReportCallbackEXT)
    procs.DestroyDebugReportCallbackEXT(_instance, _debug_callback, nullptr);
  _debug_callback = VK_NULL_HANDLE;
  if (_instance && procs.DestroyInstance) procs.DestroyInstance(_instance, nullptr);
  _instance = VK_NULL_HANDLE;
  // Pointers fetched for the old device and instance must not survive into a later initialize.
  procs = procedures();
}

// --- swapchains --------------------------------------------------------------------------------
bool vulkan_window_context::create_swapchain(int width, int height, const surface_params& p) {
  if (!usable() || !_surface) return false;
  VkSurfaceCapabilitiesKHR caps{};
  if (procs.GetPhysicalDeviceSurfaceCapabilitiesKHR(_physical, _surface, &caps) != VK_SUCCESS) return false;
  uint32_t nf = 0, nm = 0;
  if (procs.GetPhysicalDeviceSurfaceFormatsKHR(_physical, _surface, &nf, nullptr) != VK_SUCCESS) return false;
  tool::array<VkSurfaceFormatKHR> formats;
  formats.size(int(nf));
  if (nf && procs.GetPhysicalDeviceSurfaceFormatsKHR(_physical, _surface, &nf, formats.head()) != VK_SUCCESS)
    return false;
  if (procs.GetPhysicalDeviceSurfacePresentModesKHR(_physical, _surface, &nm, nullptr) != VK_SUCCESS) return false;
  tool::array<VkPresentModeKHR> modes;
  modes.size(int(nm));
  if (nm && procs.GetPhysicalDeviceSurfacePresentModesKHR(_physical, _surface, &nm, modes.head()) != VK_SUCCESS)
    return false;
  const VkExtent2D extent = swapchain_extent(caps, width, height);
  // Set before create_buffers, which makes each slot at this size; it is the clamped extent, not
  // the size asked for.
  _width = int(extent.width);
  _height = int(extent.height);
  // Frames are copied in: the images must take transfers.
  VkImageUsageFlags usage =
      VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if ((caps.supportedUsageFlags & usage) != usage) TOOL_REPORT("(caps.supportedUsageFlags & usageFlags) == usageFlags");
  // Keeps just the bits the surface supports, as a swapchain may not ask for others.
  usage &= caps.supportedUsageFlags;
  if (caps.supportedUsageFlags & VK_IMAGE_USAGE_INPUT_ATTACHMENT_BIT) usage |= VK_IMAGE_USAGE_INPUT_ATTACHMENT_BIT;
  if (caps.supportedUsageFlags & VK_IMAGE_USAGE_SAMPLED_BIT) usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
  if (!(caps.supportedTransforms & caps.currentTransform))
    TOOL_REPORT("caps.supportedTransforms & caps.currentTransform");
  const VkCompositeAlphaFlagsKHR alphas = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR | VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR;
  if (!(caps.supportedCompositeAlpha & alphas))
    TOOL_REPORT(
        "caps.supportedCompositeAlpha & (VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR | VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR)");
  const VkCompositeAlphaFlagBitsKHR alpha = (caps.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR)
                                                ? VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR
                                                : VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
  // Must come before create_buffers, which reads params.sample_count. p may be params itself, as
  // in the calls from initialize and acquire_surface, and the assignment then changes nothing.
  params = p;
  sample_count = p.sample_count > 1 ? p.sample_count : 1;
  stencil_bits = 8;
  VkSurfaceFormatKHR format{};
  bool rgba = false;
  if (!choose_surface_format(formats.head(), nf, format, rgba)) return false;
  _format = format.format;
  _rgba = rgba;
  const uint32_t families[2] = {_graphics_index, _present_index};
  VkSwapchainCreateInfoKHR info = vk<VkSwapchainCreateInfoKHR>(VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR);
  info.surface = _surface;
  info.minImageCount = swapchain_image_count(caps);
  info.imageFormat = format.format;
  info.imageColorSpace = format.colorSpace;
  info.imageExtent = extent;
  info.imageArrayLayers = 1;
  info.imageUsage = usage;
  // With one family, exclusive access is enough. With two, say graphics 0 and present 1,
  // concurrent sharing lets the copying queue and the presenting queue use an image without an
  // ownership transfer between them.
  if (_graphics_index == _present_index) {
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
  } else {
    info.imageSharingMode = VK_SHARING_MODE_CONCURRENT;
    info.queueFamilyIndexCount = 2;
    info.pQueueFamilyIndices = families;
  }
  info.preTransform = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
  info.compositeAlpha = alpha;
  info.presentMode = choose_present_mode(modes.head(), nm, p.disable_vsync);
  info.clipped = VK_TRUE;
  info.oldSwapchain = _swapchain;
  VkSwapchainKHR made = VK_NULL_HANDLE;
  if (procs.CreateSwapchainKHR(_device, &info, nullptr, &made) != VK_SUCCESS) return false;
  // Copies into the old images may still run, so the device is idled before the slots and then the
  // old swapchain go.
  if (_swapchain) {
    procs.DeviceWaitIdle(_device);
    destroy_buffers();
    procs.DestroySwapchainKHR(_device, _swapchain, nullptr);
  }
  _swapchain = made;
  _sharing = info.imageSharingMode;
  // A swapchain without buffers is dropped, yet the result stays true: the device is kept,
  // _swapchain is null, and acquire_surface answers null.
  if (!create_buffers(format.format, usage, info.imageSharingMode)) {
    procs.DeviceWaitIdle(_device);
    destroy_buffers();
    procs.DestroySwapchainKHR(_device, _swapchain, nullptr);
    _swapchain = VK_NULL_HANDLE;
  }
  // Handed out by native_info, so a reader can tell that images and layouts it took earlier are
  // stale.
  ++_generation;
  return true;
}

// Fills the per-image arrays and the ring of back-buffer records for the current swapchain. On
// false, what was made so far stays in the arrays, and the caller must run destroy_buffers.
bool vulkan_window_context::create_buffers(VkFormat, VkImageUsageFlags usage, VkSharingMode) {
  uint32_t n = 0;
  procs.GetSwapchainImagesKHR(_device, _swapchain, &n, nullptr);
  if (!n) TOOL_REPORT("fImageCount");
  _image_count = n;
  _images.size(int(n));
  if (n && procs.GetSwapchainImagesKHR(_device, _swapchain, &n, _images.head()) != VK_SUCCESS) return false;
  _layouts.size(int(n));
  for (VkImageLayout& l : _layouts) l = VK_IMAGE_LAYOUT_UNDEFINED;
  // Frames are drawn at one sample: a sampled image takes any count, a
  // render target only one.
  if (!(usage & VK_IMAGE_USAGE_SAMPLED_BIT) && params.sample_count > 1) return false;
  _slots.size(int(n));
  for (vulkan_frame_slot& s : _slots)
    if (!s.make(procs.device, _device, _pool, _memory_type, _width, _height)) return false;
  _back_buffers.size(int(n) + 1);
  for (back_buffer& b : _back_buffers) {
    b.image_index = UINT32_MAX;
    b.render_semaphore = procs.device.new_semaphore(_device);
  }
  _current = n;
  return n > 0;
}

// Needs an idle device, as staging buffers, fences and semaphores go at once. After a failed
// procedure lookup the arrays are empty, so the loops call nothing. The semaphore of an image
// acquired but not presented is freed here too.
void vulkan_window_context::destroy_buffers() {
  for (back_buffer& b : _back_buffers) {
    b.image_index = UINT32_MAX;
    if (b.render_semaphore) procs.device.DestroySemaphore(_device, b.render_semaphore, nullptr);
  }
  _back_buffers.clear();
  for (vulkan_frame_slot& s : _slots) s.destroy(procs.device, _device);
  _slots.clear();
  if (_acquired && procs.device.DestroySemaphore) procs.device.DestroySemaphore(_device, _acquired, nullptr);
  _acquired = VK_NULL_HANDLE;
  _unpresented = false;
  _layouts.clear();
  _images.clear();
  _image_count = 0;
}

vulkan_window_context::back_buffer* vulkan_window_context::next_back_buffer() {
  if (!_back_buffers.size()) return nullptr;
  // Steps through all _image_count + 1 records. With 3 images _current starts at 3, becomes 4,
  // exceeds 3 and wraps to 0; then come 1, 2, 3 and 0 again.
  if (++_current > _image_count) _current = 0;
  return &_back_buffers[int(_current)];
}

// --- frames ------------------------------------------------------------------------------------
cairo_surface_t* vulkan_window_context::acquire_surface() {
  if (!usable() || !_swapchain) return nullptr;
  // A second call before present gives the same surface again, instead of taking another image
  // from the swapchain.
  if (_unpresented) return _slots[int(_back_buffers[int(_current)].image_index)].surface;
  back_buffer* b = next_back_buffer();
  if (!b) return nullptr;
  // Kept in a local until the acquisition succeeds, because rebuilding the swapchain runs
  // destroy_buffers, which destroys whatever _acquired holds.
  VkSemaphore sem = procs.device.new_semaphore(_device);
  VkResult r = procs.AcquireNextImageKHR(_device, _swapchain, UINT64_MAX, sem, VK_NULL_HANDLE, &b->image_index);
  if (r == VK_ERROR_OUT_OF_DATE_KHR) {
    // The rebuild replaces the record array, so b has to be fetched anew. A rebuild that ended
    // without buffers gives null here and counts as a lost surface. The semaphore can serve again,
    // as the failed acquisition didn't signal it.
    if (create_swapchain(-1, -1, params) && (b = next_back_buffer()) != nullptr) {
      r = procs.AcquireNextImageKHR(_device, _swapchain, UINT64_MAX, sem, VK_NULL_HANDLE, &b->image_index);
      if (r != VK_SUCCESS) r = VK_ERROR_SURFACE_LOST_KHR;
    } else {
      r = VK_ERROR_SURFACE_LOST_KHR;
    }
  } else if (r != VK_SUCCESS && r != VK_SUBOPTIMAL_KHR) {
    // Any other failure leaves the index unset: as a lost surface.
    r = VK_ERROR_SURFACE_LOST_KHR;
  }
  if (r == VK_ERROR_SURFACE_LOST_KHR || !b || b->image_index >= _image_count) {
    // Unset again, so native_info doesn't show an image this frame didn't get.
    if (b) b->image_index = UINT32_MAX;
    procs.device.DestroySemaphore(_device, sem, nullptr);
    return nullptr;
  }
  _acquired = sem;
  _unpresented = true;
  return _slots[int(b->image_index)].surface;
}

// Does nothing unless an image was acquired and not yet presented. The copy starts from the
// undefined layout, which lets the image's former contents be discarded, and ends in the layout
// that presentation requires.
void vulkan_window_context::present() {
  if (!_unpresented || !_back_buffers.size()) return;
  _unpresented = false;
  back_buffer& b = _back_buffers[int(_current)];
  vulkan_frame_slot& s = _slots[int(b.image_index)];
  // The slot takes over the semaphore with the copy, so the member is cleared first; otherwise
  // destroy_buffers would destroy it a second time.
  const VkSemaphore acquired = _acquired;
  _acquired = VK_NULL_HANDLE;
  // The copy waits on the acquisition and signals the render semaphore.
  if (!s.copy_to(procs.device, _device, _graphics_queue, _images[int(b.image_index)], _rgba, VK_IMAGE_LAYOUT_UNDEFINED,
                 VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, acquired, b.render_semaphore))
    return;
  VkPresentInfoKHR info = vk<VkPresentInfoKHR>(VK_STRUCTURE_TYPE_PRESENT_INFO_KHR);
  // Display waits for the semaphore the copy signals, so the image isn't shown before its pixels
  // are in it.
  info.waitSemaphoreCount = 1;
  info.pWaitSemaphores = &b.render_semaphore;
  info.swapchainCount = 1;
  info.pSwapchains = &_swapchain;
  info.pImageIndices = &b.image_index;
  procs.QueuePresentKHR(_present_queue, &info);
}

// --- the host's view ---------------------------------------------------------------------------
bool vulkan_window_context::native_handle(uintptr_t& out) {
  out = reinterpret_cast<uintptr_t>(_get_proc);
  return true;
}

bool vulkan_window_context::native_info(void* out) {
  // out must point to a vulkan_window_state. Everything in it is lent: the two array pointers lead
  // into this context's own arrays and hold only until the swapchain is rebuilt or the context
  // torn down.
  auto* s = static_cast<vulkan_window_state*>(out);
  s->width = _width;
  s->height = _height;
  s->instance = _instance;
  s->physical_device = _physical;
  s->device = _device;
  s->surface_format = int32_t(_format);
  s->surface = uint64_t(_surface);
  s->swapchain = uint64_t(_swapchain);
  s->graphics_queue_index = _graphics_index;
  s->graphics_queue = _graphics_queue;
  s->present_queue_index = _present_index;
  s->present_queue = _present_queue;
  s->image_count = _image_count;
  s->images = reinterpret_cast<const uint64_t*>(_images.head());
  s->image_layouts = reinterpret_cast<const int32_t*>(_layouts.head());
  s->current_back_buffer = _current;
  // Without records _current is no valid index, and the field keeps what the caller put in it.
  if (_back_buffers.size()) s->current_image_index = _back_buffers[int(_current)].image_index;
  s->swapchain_generation = _generation;
  return true;
}

// --- the factory -------------------------------------------------------------------------------
namespace {

// Found with the first instance and kept for every later one (windows are
// made on several threads).
std::atomic<PFN_vkCreateXlibSurfaceKHR> create_xlib_surface{nullptr};
// Read and stored without a lock: threads that find it null at the same time each do the lookup
// themselves.
std::atomic<PFN_vkGetPhysicalDeviceXlibPresentationSupportKHR> xlib_presentation_support{nullptr};

// Supplies the visual for the presentation test; 0 stands for a window whose attributes can't be
// read or that has no visual.
VisualID visual_of(Window w) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(platform::x_display(), w, &a) || !a.visual) return 0;
  return XVisualIDFromVisual(a.visual);
}

}  // namespace

tool::handle<window_context> make_vulkan_window_context(window_host* window, const surface_params& p) {
  // No X window (headless runs, windows in memory): nothing, without
  // loading anything.
  const Window x = window ? Window(window->get_x_window()) : 0;
  if (!x || !platform::x_display()) return nullptr;
  const vulkan_loader& lib = vulkan_lib();
  if (!lib.ok) return nullptr;
  PFN_vkGetInstanceProcAddr get_proc = lib.get_instance_proc_addr;
  // Both lambdas hold copies of the window id and the entry point, because the context stores them
  // and runs them again in replace_params.
  auto make_surface = [x, get_proc](VkInstance instance) -> VkSurfaceKHR {
    PFN_vkCreateXlibSurfaceKHR create = create_xlib_surface.load();
    if (!create) {
      create = reinterpret_cast<PFN_vkCreateXlibSurfaceKHR>(get_proc(instance, "vkCreateXlibSurfaceKHR"));
      create_xlib_surface.store(create);
    }
    if (!create) return VK_NULL_HANDLE;
    VkXlibSurfaceCreateInfoKHR info = vk<VkXlibSurfaceCreateInfoKHR>(VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR);
    info.dpy = platform::x_display();
    info.window = x;
    VkSurfaceKHR s = VK_NULL_HANDLE;
    return create(instance, &info, nullptr, &s) == VK_SUCCESS ? s : VK_NULL_HANDLE;
  };
  auto can_present = [x, get_proc](VkInstance instance, VkPhysicalDevice pd, uint32_t family) {
    PFN_vkGetPhysicalDeviceXlibPresentationSupportKHR supports = xlib_presentation_support.load();
    if (!supports) {
      supports = reinterpret_cast<PFN_vkGetPhysicalDeviceXlibPresentationSupportKHR>(
          get_proc(instance, "vkGetPhysicalDeviceXlibPresentationSupportKHR"));
      xlib_presentation_support.store(supports);
    }
    // A missing procedure answers no for each family, so create_device finds no device that can
    // present and the context isn't made.
    return supports && supports(pd, family, platform::x_display(), visual_of(x)) != VK_FALSE;
  };
  tool::handle<window_context> c = new vulkan_window_context(p, make_surface, can_present, get_proc);
  // A constructor can't return an error, so usable shows whether the set-up worked, and the caller
  // gets null when it didn't.
  return c->usable() ? c : nullptr;
}

}  // namespace xgl
