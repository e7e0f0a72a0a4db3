// The device setup calls that tell which keyboards are attached, over the
// kernel's list of input devices ("/proc/bus/input/devices"; the path is
// settable for tests).
//
// SetupDiGetClassDevsW with the keyboard class and DIGCF_PRESENT reads the
// list once into a device information set: every device whose handlers
// include "kbd" and whose event bits (the "B: EV=" line) include key
// repeat (0x100000), which keyboards have and power or media buttons do
// not. Any other class gives an empty set. CM_Get_Device_IDW names a
// device of the set by its bus: USB (0003) and Bluetooth (0005) keyboards
// "HID\VID_vvvv&PID_pppp\n", built-in ones (the i8042 controller 0011 and
// host buses 0019) "ACPI\PNP0303\n", any other (a virtual device)
// "ROOT\KEYBOARD\n", n the device's place in the list. An unreadable list
// gives an empty set. Records are this build's sizes: SP_DEVINFO_DATA's
// cbSize must be sizeof(SP_DEVINFO_DATA).
#pragma once

#include <string>

#include "platform/base/pl_declared.h"
#include "platform/base/pl_types.h"

typedef void* HDEVINFO;
inline HDEVINFO const INVALID_HANDLE_VALUE_DEVINFO = reinterpret_cast<HDEVINFO>(intptr_t(-1));
constexpr DWORD DIGCF_PRESENT = 0x2;
constexpr DWORD CR_SUCCESS = 0, CR_NO_SUCH_DEVNODE = 0xD, CR_BUFFER_SMALL = 0x1A;
// {4D36E96B-E325-11CE-BFC1-08002BE10318}
inline constexpr GUID GUID_DEVCLASS_KEYBOARD = {
    0x4D36E96B, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

HDEVINFO SetupDiGetClassDevsW(const GUID* class_guid, LPCWSTR enumerator, HWND parent, DWORD flags);
// FALSE (the enumeration's end) past the last device or for a record of
// another size.
BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* data);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set);
// The device's instance id into the buffer (length in characters, with its
// terminating zero); CR_BUFFER_SMALL when it does not fit.
DWORD CM_Get_Device_IDW(DWORD device, LPWSTR buffer, ULONG length, ULONG flags);

namespace platform {
// The input device list read from now on; empty gives the kernel's back.
void set_input_devices_path(const std::string& path);
}  // namespace platform
