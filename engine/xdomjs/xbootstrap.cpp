// The application-script context and its runner.
#include "engine/xdomjs/xbootstrap.h"

#include <cstring>

#include "engine/tool/tl_mm_file.h"
#include "engine/tool/tl_url.h"
#include "engine/xdomjs/xglobal.h"

namespace dvjs {

application_services& application_hooks() {
  static application_services hooks;
  return hooks;
}

int& application_exit_code() {
  static int code = 0;
  return code;
}

bootstrap_context::bootstrap_context(script_loader l) : context(nullptr, nullptr, bare_tag()), loader(std::move(l)) {
  build_bootstrap_scope(*this, &registrations);
}

bool bootstrap_context::read_script(tool::slice<char> url, tool::array<unsigned char>& bytes) {
  bytes.clear();
  if (loader) loader(bytes, url);
  if (!bytes.size()) {
    const tool::url u(url);
    // "home://" names a file below the program's folder; the file reader
    // knows both forms
    if (u.protocol == "home" || ((u.protocol.length() == 0 || u.protocol == "file") && u.hostname.length() == 0)) {
      const tool::ustring path = tool::url::file_url_to_path(url);
      tool::mm_file f;
      if (f.open(path.chars()) && f.length)
        bytes = tool::array<unsigned char>(
            tool::slice<unsigned char>(static_cast<const unsigned char*>(f.data), uint32_t(f.length)));
    }
  }
  return bytes.size() > 0;
}

bool bootstrap_context::load_module_file(tool::slice<char> url, tool::array<unsigned char>& out) {
  // The modules a start script imports come from where the script came
  // from: the host's loader, else the files beside it.
  return read_script(url, out);
}

bool bootstrap_context::load_script(tool::slice<char> url) {
  tool::array<unsigned char> bytes;
  if (!read_script(url, bytes)) return false;
  const uint32_t length = uint32_t(bytes.size());
  bytes.push(0);  // the compiler reads up to a zero
  return run_text(tool::slice<char>(reinterpret_cast<const char*>(bytes.head()), length), url, 1, true);
}

}  // namespace dvjs
