/*
 * Lists keyboards from the kernel's text list of input devices. SetupDiGetClassDevsW parses the
 * list, keeps the blocks that qualify as keyboards and stores an instance number for each in a
 * heap set; enumeration reads the numbers back by index, and CM_Get_Device_IDW turns a number into
 * its id text. The table behind the numbers is shared by the process under one mutex and only
 * grows, so a number outlives its set. Each set must be destroyed once by its caller.
 */
#include "platform/setupapi/pl_setupapi.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <new>
#include <sstream>
#include <vector>

#include "platform/base/pl_text.h"

namespace {

struct device_set {
  std::vector<DWORD> devices;  // instance numbers
};

struct device_ids {
  std::mutex lock;
  std::string path = "/proc/bus/input/devices";
  std::vector<std::u16string> ids;  // by instance number
};
device_ids& table() {
  // Allocated once and not freed, so it stays usable while static objects are destroyed at exit.
  static auto* t = new device_ids;
  return *t;
}

// The instance number of an id, the same for the same id at every read.
DWORD instance_of(device_ids& t, const std::u16string& id) {
  // A number is the index plus one, which leaves 0 free to mean no device. Removing or reordering
  // ids would change numbers already given out.
  for (size_t i = 0; i < t.ids.size(); ++i)
    if (t.ids[i] == id) return DWORD(i + 1);
  t.ids.push_back(id);
  return DWORD(t.ids.size());
}

// One block of the list: its bus, vendor and product, handlers and event bits.
struct input_device {
  unsigned bus = 0, vendor = 0, product = 0;
  bool kbd = false;
  unsigned long events = 0;
};

std::vector<input_device> read_devices(const std::string& path) {
  std::vector<input_device> out;
  std::ifstream in(path);
  // A list that cannot be read counts as no devices, not as a failure.
  if (!in) return out;
  input_device d;
  // True once a block has a line, so several blank lines in a row add no empty device.
  bool open = false;
  std::string line;
  auto close = [&] {
    if (open) out.push_back(d);
    d = input_device();
    open = false;
  };
  while (std::getline(in, line)) {
    if (line.empty()) {
      close();
      continue;
    }
    open = true;
    if (line.rfind("I:", 0) == 0) {
      std::sscanf(line.c_str(), "I: Bus=%x Vendor=%x Product=%x", &d.bus, &d.vendor, &d.product);
    } else if (line.rfind("H: Handlers=", 0) == 0) {
      std::istringstream words(line.substr(12));
      std::string w;
      while (words >> w) d.kbd = d.kbd || w == "kbd";
    } else if (line.rfind("B: EV=", 0) == 0) {
      // The mask is hexadecimal: "120013" has the bit 0x100000 set and passes the later test.
      d.events = std::strtoul(line.c_str() + 6, nullptr, 16);
    }
  }
  // The last block may end with the file and no blank line.
  close();
  return out;
}

// The place counts all blocks of the list, not just keyboards, and keeps two identical devices
// apart. A device whose place shifts gets a new id and with it a new number.
std::u16string id_of(const input_device& d, size_t place) {
  char text[96];
  switch (d.bus) {
    case 0x03:
    case 0x05:
      std::snprintf(text, sizeof text, "HID\\VID_%04X&PID_%04X\\%zu", d.vendor & 0xFFFF, d.product & 0xFFFF, place);
      break;
    case 0x11:
    case 0x19: std::snprintf(text, sizeof text, "ACPI\\PNP0303\\%zu", place); break;
    default: std::snprintf(text, sizeof text, "ROOT\\KEYBOARD\\%zu", place); break;
  }
  return platform::to_utf16(text);
}

constexpr unsigned long EV_REP_BIT = 0x100000;

}  // namespace

HDEVINFO SetupDiGetClassDevsW(const GUID* class_guid, LPCWSTR, HWND, DWORD) {
  auto* set = new (std::nothrow) device_set;
  if (!set) return INVALID_HANDLE_VALUE_DEVINFO;
  // Another class, or none, gives a valid empty set that the caller still has to destroy.
  if (!class_guid || !(*class_guid == GUID_DEVCLASS_KEYBOARD)) return set;
  device_ids& t = table();
  // Held over the whole read, since both the path and the id table are shared.
  std::lock_guard<std::mutex> g(t.lock);
  const std::vector<input_device> devices = read_devices(t.path);
  for (size_t i = 0; i < devices.size(); ++i)
    if (devices[i].kbd && (devices[i].events & EV_REP_BIT))
      set->devices.push_back(instance_of(t, id_of(devices[i], i)));
  return set;
}

BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* data) {
  auto* s = static_cast<device_set*>(set);
  if (!s || set == INVALID_HANDLE_VALUE_DEVINFO || !data || data->cbSize != sizeof(SP_DEVINFO_DATA)) return FALSE;
  // FALSE past the end is what stops a caller counting up from 0.
  if (index >= s->devices.size()) return FALSE;
  data->ClassGuid = GUID_DEVCLASS_KEYBOARD;
  data->DevInst = s->devices[index];
  return TRUE;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) {
  if (!set || set == INVALID_HANDLE_VALUE_DEVINFO) return FALSE;
  delete static_cast<device_set*>(set);
  return TRUE;
}

DWORD CM_Get_Device_IDW(DWORD device, LPWSTR buffer, ULONG length, ULONG) {
  device_ids& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  if (device == 0 || device > t.ids.size()) return CR_NO_SUCH_DEVNODE;
  const std::u16string& id = t.ids[device - 1];
  // The length is in characters with the terminator, so an id of 10 needs 11; nothing is written
  // when it does not fit.
  if (!buffer || length < id.size() + 1) return CR_BUFFER_SMALL;
  id.copy(buffer, id.size());
  buffer[id.size()] = 0;
  return CR_SUCCESS;
}

void platform::set_input_devices_path(const std::string& path) {
  device_ids& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  t.path = path.empty() ? "/proc/bus/input/devices" : path;
}
