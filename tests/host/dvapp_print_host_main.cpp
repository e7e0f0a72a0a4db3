// dvapp as it runs, with a printer of the test's own in place of the
// system's: the first argument, "name|media|dpi|output", describes the
// default (and only) printer, whose jobs are written as PDFs to `output`;
// the rest are dvapp's arguments. No archive is attached and there is no
// about application.
#include <uv.h>

#include <string>
#include <vector>

#include "host/dvapp_signal.h"
#include "host/dvapp_startup.h"
#include "platform/base/pl_text.h"
#include "platform/print/pl_print.h"

int main(int argc, char** argv) {
  argv = uv_setup_args(argc, argv);
  if (argc < 3) return 2;
  dravin::install_abort_signal_handler();
  std::vector<std::string> fields;
  std::string spec = argv[1];
  for (size_t at; (at = spec.find('|')) != std::string::npos; spec.erase(0, at + 1))
    fields.push_back(spec.substr(0, at));
  fields.push_back(spec);
  if (fields.size() != 4) return 2;
  platform::print_destination d;
  d.name = platform::to_utf16(fields[0]);
  d.is_default = true;
  d.media = fields[1];
  d.dpi_x = d.dpi_y = std::stoi(fields[2]);
  d.output = fields[3];
  const std::vector<platform::print_destination> list = {d};
  platform::set_test_print_destinations(&list);
  std::vector<char*> args = {argv[0]};
  for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  return dravin::run_dvapp(argc - 1, args.data(), dravin::byte_view{nullptr, 0}, dravin::byte_view{nullptr, 0});
}
