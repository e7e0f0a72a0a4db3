// Test entries of the Direct2D layer: what a test makes the machine look
// like. They are process-wide and read at the moment of the call they
// change; a test sets them before the calls and resets them after.
//
//   offer_hardware_device  D3D11CreateDevice with D3D_DRIVER_TYPE_HARDWARE
//                          makes a device (its adapter is "hardware"), and
//                          IsSupported answers TRUE for hardware targets;
//                          off (the default) it answers
//                          DXGI_ERROR_UNSUPPORTED, as on a machine without a
//                          graphics processor
//   hide_factory1/2        the factory answers E_NOINTERFACE for
//                          ID2D1Factory1 (and so 2) / ID2D1Factory2, as a
//                          system of an older version does
//   fail_next_end_draw     the next EndDraw of any target answers the code
//                          (D2DERR_RECREATE_TARGET for a lost device,
//                          DXGI_ERROR_DEVICE_REMOVED for a failing device)
//                          with the tags current then, and a window target
//                          does not present that frame; once
#pragma once

#include "platform/base/pl_types.h"

namespace platform::d2d_test {

void offer_hardware_device(bool on);
void hide_factory1(bool on);
void hide_factory2(bool on);
void fail_next_end_draw(HRESULT code);
// Back to the defaults (all off, no failure waiting).
void reset();

}  // namespace platform::d2d_test
