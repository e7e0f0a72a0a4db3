// The choices a Vulkan window context makes for its swapchain from what the
// surface offers: the format, the extent, the image count and the present
// mode. (The context itself runs on a real device in the X window tests.)
#include <gtest/gtest.h>

#include <vector>

#include "engine/xgl/xgl_vulkan_window_context.h"

namespace {

// The colour space is the same for every format built here, so the rows below differ only in pixel
// format and order.
VkSurfaceFormatKHR fmt(VkFormat f) { return VkSurfaceFormatKHR{f, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR}; }

TEST(VulkanChoices, SurfaceFormat) {
  struct row {
    // Order counts: with both 8-bit UNORM formats on offer, the row that lists RGBA first expects
    // RGBA.
    std::vector<VkSurfaceFormatKHR> offered;
    // When false, the loop checks only the return value, and the row's format and rgba are
    // placeholders.
    bool found;
    VkFormat format;
    bool rgba;
    const char* why;
  };
  const row rows[] = {
      {{fmt(VK_FORMAT_B8G8R8A8_SRGB)}, false, VK_FORMAT_UNDEFINED, false, "only B8G8R8A8_SRGB: no swapchain"},
      {{fmt(VK_FORMAT_B8G8R8A8_SRGB), fmt(VK_FORMAT_B8G8R8A8_UNORM)},
       true,
       VK_FORMAT_B8G8R8A8_UNORM,
       false,
       "the first format drawn, past one that is not"},
      {{fmt(VK_FORMAT_R8G8B8A8_UNORM), fmt(VK_FORMAT_B8G8R8A8_UNORM)},
       true,
       VK_FORMAT_R8G8B8A8_UNORM,
       true,
       "RGBA first: its pixels are swapped on the way"},
      {{fmt(VK_FORMAT_R8G8B8A8_SRGB)}, true, VK_FORMAT_R8G8B8A8_SRGB, true, "RGBA sRGB"},
      {{fmt(VK_FORMAT_R16G16B16A16_SFLOAT), fmt(VK_FORMAT_A2B10G10R10_UNORM_PACK32)},
       false,
       VK_FORMAT_UNDEFINED,
       false,
       "nothing of 8 bits"},
      {{}, false, VK_FORMAT_UNDEFINED, false, "nothing offered"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    VkSurfaceFormatKHR out{};
    bool rgba = false;
    // The empty row passes a count of 0 with a pointer that may be null, so the list must not be
    // read then. A mismatch here ends the whole test, as the outputs mean nothing without the
    // expected result.
    ASSERT_EQ(xgl::choose_surface_format(r.offered.data(), uint32_t(r.offered.size()), out, rgba), r.found);
    if (!r.found) continue;
    EXPECT_EQ(out.format, r.format);
    EXPECT_EQ(rgba, r.rgba);
  }
}

TEST(VulkanChoices, ExtentAndImageCount) {
  VkSurfaceCapabilitiesKHR caps{};
  // These limits hold for all the extent rows; only currentExtent changes between them.
  caps.minImageExtent = {16, 16};
  caps.maxImageExtent = {1000, 800};
  struct row {
    // UINT32_MAX in both fields is Vulkan's sign that the swapchain decides the surface's size.
    VkExtent2D current;
    int width, height;
    VkExtent2D want;
    const char* why;
  };
  // Width and height are clamped separately: 5000 by 4 has its width cut to 1000 and its height
  // raised to 16.
  const row rows[] = {
      {{300, 200}, 50, 50, {300, 200}, "the surface's own extent wins over the request"},
      {{UINT32_MAX, UINT32_MAX}, 640, 480, {640, 480}, "an open extent takes the request"},
      {{UINT32_MAX, UINT32_MAX}, 5000, 4, {1000, 16}, "clamped to the allowed range"},
      {{UINT32_MAX, UINT32_MAX}, -1, -1, {1000, 800}, "any size (-1) is the largest"},
      {{2000, 10}, -1, -1, {1000, 16}, "a current extent out of range is clamped too"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    caps.currentExtent = r.current;
    const VkExtent2D e = xgl::swapchain_extent(caps, r.width, r.height);
    EXPECT_EQ(e.width, r.want.width);
    EXPECT_EQ(e.height, r.want.height);
  }
  struct count_row {
    uint32_t min, max, want;
  };
  // A maximum of 0 means no upper limit in Vulkan. The wanted counts fit the minimum plus two,
  // capped by a real maximum: 2 + 2 = 4 without a limit, 3 under a maximum of 3, and 1 + 2 = 3
  // under 8.
  for (const count_row& c : {count_row{2, 0, 4}, count_row{2, 3, 3}, count_row{1, 8, 3}}) {
    caps.minImageCount = c.min;
    caps.maxImageCount = c.max;
    EXPECT_EQ(xgl::swapchain_image_count(caps), c.want) << c.min << " " << c.max;
  }
}

TEST(VulkanChoices, PresentMode) {
  struct row {
    std::vector<VkPresentModeKHR> offered;
    bool disable_vsync;
    VkPresentModeKHR want;
  };
  // Here preference decides, not list order: mailbox beats an earlier FIFO, and an earlier
  // immediate mode is passed over while vsync is on. With vsync disabled immediate wins, and
  // mailbox is taken where it is the only mode.
  const row rows[] = {
      {{VK_PRESENT_MODE_FIFO_KHR}, false, VK_PRESENT_MODE_FIFO_KHR},
      {{VK_PRESENT_MODE_FIFO_KHR, VK_PRESENT_MODE_MAILBOX_KHR}, false, VK_PRESENT_MODE_MAILBOX_KHR},
      {{VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_FIFO_KHR}, false, VK_PRESENT_MODE_FIFO_KHR},
      {{VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_MAILBOX_KHR}, true, VK_PRESENT_MODE_IMMEDIATE_KHR},
      {{VK_PRESENT_MODE_MAILBOX_KHR}, true, VK_PRESENT_MODE_MAILBOX_KHR},
  };
  for (const row& r : rows)
    EXPECT_EQ(xgl::choose_present_mode(r.offered.data(), uint32_t(r.offered.size()), r.disable_vsync), r.want);
}

}  // namespace
