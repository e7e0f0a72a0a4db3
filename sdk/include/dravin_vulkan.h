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

/* A host that owns its Vulkan device and swapchain lets a window draw into
 * the swapchain's images: it hands the window a host_gpu_device with window
 * command 22 (DV_WINDOW_HOST_GPU_DEVICE, arg1 the record) before the
 * window's first frame and presents the images itself.
 *
 * The window calls the host's operations on its UI thread: prepare once
 * before it reads any other field; resize and commit_resize when its
 * client size differs from the size it draws at; acquire before and
 * release after each frame; attach_context with the context the host then
 * drives. Before each frame the host names the image to draw into
 * (setCurrentImage) and the layout it is in (setImageLayout, else it is
 * taken as undefined); the frame's pixels are copied into the image on the
 * host's queue, and the image is left in final_layout when hand_over is set
 * (else as a transfer destination). No semaphore passes between them: the
 * host orders its work after the window's on the same queue. When the host
 * makes its swapchain anew it fills the image fields again and calls
 * swapchainRecreated with the new size. The context lives until the window
 * drops its device; its destroy operation tears it down early (the window
 * then draws nothing through it). */
typedef struct CustomVulkanContext CustomVulkanContext;
typedef struct CustomVulkanContextOps {
  void (*destroy)(CustomVulkanContext* self);
  void (*setCurrentImage)(CustomVulkanContext* self, uint32_t index);
  void (*setImageLayout)(CustomVulkanContext* self, uint32_t index, int32_t layout);
  void (*swapchainRecreated)(CustomVulkanContext* self, int32_t width, int32_t height);
} CustomVulkanContextOps;
struct CustomVulkanContext {
  const CustomVulkanContextOps* ops;
};

typedef struct host_gpu_device host_gpu_device;
typedef struct host_gpu_device_ops {
  void (*reserved)(host_gpu_device* self); /* never called */
  void (*prepare)(host_gpu_device* self, int32_t width, int32_t height);
  void (*resize)(host_gpu_device* self, int32_t width, int32_t height);
  void (*commit_resize)(host_gpu_device* self);
  void (*acquire)(host_gpu_device* self);
  void (*release)(host_gpu_device* self);
  void (*attach_context)(host_gpu_device* self, CustomVulkanContext* context);
} host_gpu_device_ops;

/* A Vulkan procedure of the host's, by name, for its instance or device. */
typedef void (*host_vk_procedure)(void);
typedef host_vk_procedure (*host_vk_lookup)(void* user, const char* name, void* instance, void* device);

struct host_gpu_device {
  const host_gpu_device_ops* ops;
  void* reserved;
  void* instance;        /* VkInstance */
  uint32_t api_version;  /* the highest the window may use */
  const void* features;  /* VkPhysicalDeviceFeatures, or null */
  const void* features2; /* VkPhysicalDeviceFeatures2 with its chain, or null */
  int32_t use_features2;
  void* physical_device; /* VkPhysicalDevice */
  void* device;          /* VkDevice */
  void* queue;           /* VkQueue of the graphics family */
  uint32_t graphics_queue_index;
  uint32_t image_count;
  const uint64_t* images; /* image_count VkImage */
  int32_t format;         /* VkFormat */
  int32_t sharing_mode;   /* VkSharingMode */
  uint32_t usage;         /* VkImageUsageFlags */
  uint32_t instance_extension_count;
  const char* const* instance_extensions;
  uint32_t device_extension_count;
  const char* const* device_extensions;
  host_vk_lookup lookup;
  void* lookup_user;
  int32_t hand_over;    /* non-zero: leave each frame in final_layout */
  int32_t final_layout; /* VkImageLayout */
};

#ifdef __cplusplus
}
#endif

#endif
