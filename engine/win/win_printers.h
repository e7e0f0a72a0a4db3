// The printers as the application lists them (mswin::application::printers)
// and the print setup dialog's list (choose_printer).
//
// A record per printer, in the spooler's order with the default printer
// moved to the front: the device name its settings carry (`id`), its
// name, its share name when it is shared, comment and location (empty when
// none), whether it is the default, and its settings record (the DEVMODEW
// bytes, its size plus its driver's extra bytes).
//
// choose_printer asks the user for one of the names in a list dialog (the
// desktop's zenity, an argument vector, the owner disabled and its queue
// running meanwhile; printer_chooser_arguments builds the vector, with "--"
// before the names so that none reads as an option): true with the index
// chosen; false when cancelled, when no zenity runs, or when the answer is
// none of the names. UI thread.
#pragma once

#include <string>
#include <vector>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_tvalue.h"
#include "platform/window/pl_window.h"

namespace mswin {

struct printer_info {
  tool::ustring id;
  tool::ustring name;
  tool::ustring share_name;
  tool::ustring comment;
  tool::ustring location;
  tool::byte_v is_default;
  tool::array<uint8_t> devmode;
};

tool::array<tool::string> printer_chooser_arguments(const std::vector<std::u16string>& names);
bool choose_printer(HWND owner, const std::vector<std::u16string>& names, int& chosen);

}  // namespace mswin
