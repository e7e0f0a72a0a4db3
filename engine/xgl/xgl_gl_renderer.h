// Telling a GL that a GPU draws from one that a software rasteriser draws.
//
// A GL context whose renderer is a software rasteriser gives no GPU at all:
// frames drawn through it cost more CPU than the raster context, and making
// it loads the rasteriser's code generator (tens of megabytes). The GPU
// kinds of the backend device therefore refuse such a context unless the
// software rasteriser is accepted (see backend_device).
//
// Two checks, the first before any driver is loaded:
//
// - gl_hardware_device_possible: EGL's device list (EGL_EXT_device_
//   enumeration and EGL_EXT_device_query, answered without loading a
//   driver) names every device; when each of them carries
//   "EGL_MESA_device_software" no GL on this machine can be drawn by a GPU.
//   Where the list cannot be had (no client extensions, no such functions,
//   no device listed) a GPU cannot be ruled out and the answer is true.
//   Taken once per process. Without EGL (xgl_gl_library.h) the answer is
//   false: no GL context can be made.
// - gl_context_is_software: on an initialised display, the display's own
//   device (EGL_EXT_device_query), the driver's name (EGL_MESA_query_driver)
//   and, when a context of it is current, the renderer string (GL_RENDERER)
//   each may name a software rasteriser; any one that does decides.
//
// The name rules on their own, for tests and for the checks above:
// software_renderer_name answers whether a driver name or renderer string
// names a software rasteriser ("llvmpipe", "softpipe", "swrast", also
// within "kms_swrast" or a layered renderer such as "zink (llvmpipe ...)",
// and "Software Rasterizer"), ASCII case ignored; a null or empty name
// names none. A hardware renderer built with LLVM ("radeonsi, ... LLVM
// 15") is not one. devices_all_software answers, for the extension strings
// of every listed device, whether each names the software device; false
// for an empty list (nothing known) and for any device whose extensions are
// unknown (null).
#pragma once

#include <EGL/egl.h>

#include "engine/tool/tl_slice.h"

namespace xgl {

bool software_renderer_name(const char* name);
bool devices_all_software(tool::slice<const char*> device_extensions);

bool gl_hardware_device_possible();
// The display is initialised; a context of it is current where one could
// be made current.
bool gl_context_is_software(EGLDisplay display);

}  // namespace xgl
