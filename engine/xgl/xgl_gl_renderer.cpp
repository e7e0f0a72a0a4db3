/*
 * Decides whether GL would be drawn by a CPU rasteriser, first from EGL's device list before a
 * display exists, then from a live display. Both ways look for the software device's extension
 * with has_extension; the second also tests the driver and renderer names with
 * software_renderer_name. An answer that cannot be had counts as hardware, except that an
 * incomplete EGL table makes gl_hardware_device_possible false.
 */
#include "engine/xgl/xgl_gl_renderer.h"

#include <EGL/eglext.h>
#include <GL/gl.h>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_string_t.h"
#include "engine/xgl/xgl_gl_library.h"

namespace xgl {

namespace {

// Mesa's name of the device that no GPU stands behind.
constexpr const char* software_device = "EGL_MESA_device_software";

// A space-separated extension list holds the name as a whole word.
bool has_extension(const char* list, const char* name) {
  if (!list) return false;
  // Whole words are compared because one extension's name may begin another's: a substring search
  // for EGL_EXT_device_query would also accept EGL_EXT_device_query_name.
  tool::tokenizer<char> words(tool::make_slice(list), tool::make_slice(" "));
  const tool::slice<char> wanted = tool::make_slice(name);
  tool::slice<char> word;
  while (words.next(word))
    if (word == wanted) return true;
  return false;
}

using query_devices_fn = EGLBoolean (*)(EGLint, EGLDeviceEXT*, EGLint*);
using query_device_string_fn = const char* (*)(EGLDeviceEXT, EGLint);
using query_display_attrib_fn = EGLBoolean (*)(EGLDisplay, EGLint, EGLAttrib*);
using display_driver_name_fn = const char* (*)(EGLDisplay);

query_device_string_fn device_string() {
  return reinterpret_cast<query_device_string_fn>(egl_lib().eglGetProcAddress("eglQueryDeviceStringEXT"));
}

}  // namespace

bool software_renderer_name(const char* name) {
  if (!name || !*name) return false;
  // The marks below are lower case, so the search runs on a lowered copy. "kms_swrast" matches at
  // index 4 and "llvmpipe" at index 0, hence the test for >= 0.
  tool::string lowered(name);
  lowered.to_lower();
  const tool::slice<char> text = lowered;
  for (const char* mark : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
    if (text.index_of(tool::make_slice(mark)) >= 0) return true;
  return false;
}

bool devices_all_software(tool::slice<const char*> device_extensions) {
  // An empty list would otherwise pass through the loop and answer true.
  if (!device_extensions) return false;
  for (const char* list : device_extensions)
    if (!has_extension(list, software_device)) return false;
  return true;
}

bool gl_hardware_device_possible() {
  static const bool possible = [] {
    // Without EGL no GL context is made at all.
    if (!egl_lib().ok) return false;
    // The client extensions come from the EGL vendor libraries alone; no
    // display is made and no driver loaded.
    const char* client = egl_lib().eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    // The names are checked first because eglGetProcAddress may return a pointer even for a
    // function that is not supported.
    if (!has_extension(client, "EGL_EXT_device_enumeration") || !has_extension(client, "EGL_EXT_device_query"))
      return true;
    auto query_devices = reinterpret_cast<query_devices_fn>(egl_lib().eglGetProcAddress("eglQueryDevicesEXT"));
    const query_device_string_fn query_string = device_string();
    // The first query passes no array and asks for the count alone; the second fills the array and
    // rewrites count, which then bounds the loop.
    EGLint count = 0;
    if (!query_devices || !query_string || !query_devices(0, nullptr, &count) || count < 1) return true;
    tool::array<EGLDeviceEXT> devices;
    devices.size(count);
    if (!query_devices(count, devices.head(), &count)) return true;
    tool::array<const char*> extensions;
    for (int i = 0; i < count; ++i) extensions.push(query_string(devices[i], EGL_EXTENSIONS));
    // If the second query leaves count at 0 the list is empty, devices_all_software answers false
    // and a GPU stays possible.
    return !devices_all_software(tool::slice<const char*>(extensions));
  }();
  return possible;
}

bool gl_context_is_software(EGLDisplay display) {
  auto display_attrib =
      reinterpret_cast<query_display_attrib_fn>(egl_lib().eglGetProcAddress("eglQueryDisplayAttribEXT"));
  const query_device_string_fn query_string = device_string();
  EGLAttrib device = 0;
  // The attribute is an integer that carries the device handle, so zero is ruled out before the
  // cast.
  if (display_attrib && query_string && display_attrib(display, EGL_DEVICE_EXT, &device) && device &&
      has_extension(query_string(reinterpret_cast<EGLDeviceEXT>(device), EGL_EXTENSIONS), software_device))
    return true;
  if (has_extension(egl_lib().eglQueryString(display, EGL_EXTENSIONS), "EGL_MESA_query_driver")) {
    auto driver_name = reinterpret_cast<display_driver_name_fn>(egl_lib().eglGetProcAddress("eglGetDisplayDriverName"));
    if (driver_name && software_renderer_name(driver_name(display))) return true;
  }
  // Reached only when neither the device nor the driver named a rasteriser.
  return software_renderer_name(reinterpret_cast<const char*>(gl_lib().glGetString(GL_RENDERER)));
}

}  // namespace xgl
