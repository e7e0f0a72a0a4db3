// Start-up globals of the graphics back end's WebGL module (kept here until
// the back end has a library of its own).
#pragma once

#include "engine/tool/tl_value.h"

namespace xgl {

// The WebGL "null" value: kind t_null with units 0xAFED, copied into a
// field of a WebGL object by one of its operations.
inline constexpr uint32_t webgl_null_units = 0xAFED;
tool::value make_webgl_null_value();
extern const tool::value webgl_null_value;

} // namespace xgl
