// dvjs::bootstrap_context: the script context of an application script
// that the host runs without a document or a window (the runner is
// `exec_script_file`, xidle.h).
//
// The context has the bootstrap registrations (xregistry.h), "console",
// the bootstrap globals ("devicePixelRatio", "printf", "scanf",
// "evalModule", "loadScript", "loadScriptModule") and "application" with
// "start" (select a graphics back end by name), "run" (the platform's
// message loop until a quit; its code becomes the exit code) and "quit"
// (post the quit message). It has no "document", "window", "location",
// "data" or timers.
//
// The platform's loop and back-end selection belong to the window layer,
// which fills `application_hooks` when it starts; without them "run"
// answers the exit code at once and "start" selects nothing.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_slice.h"
#include "engine/xdomjs/xdoc_context.h"

namespace dvjs {

// The platform services an application script reaches.
struct application_services {
  int (*run)() = nullptr;                      // the message loop until a quit; the quit code
  void (*post_quit)(int code) = nullptr;       // posts the quit message to the loop
  void (*select_backend)(int code) = nullptr;  // the process-wide graphics back-end choice
};
application_services& application_hooks();

// The process-wide exit code of the application script: 0 until "run"
// stores the code its loop ended with.
int& application_exit_code();

class bootstrap_context : public context {
 public:
  // Fills the bytes with the content of the URL; may leave them empty.
  using script_loader = std::function<void(tool::array<unsigned char>& out, tool::slice<char> url)>;

  // A context in the calling thread's runtime with the application's global
  // scope; throws std::runtime_error "cannot create context" when the
  // engine cannot make one.
  explicit bootstrap_context(script_loader loader);

  // No document and no view: the weak handles stay empty.
  bool is_bootstrap() override { return true; }
  // The loader's bytes, else (with no loader or nothing from it) the local
  // file the URL names ("home://" relative to the program's folder), run
  // as a module under the URL. False when nothing was read, or when the
  // module threw (the exception is reported).
  bool load_script(tool::slice<char> url) override;
  // The modules the script imports, read as the script is (the loader,
  // else the local file); false when nothing was read.
  bool load_module_file(tool::slice<char> url, tool::array<unsigned char>& out) override;

  script_loader loader;
  int32_t reserved = 0;

 private:
  // The bytes of a script or module: the loader's, else the local file's.
  bool read_script(tool::slice<char> url, tool::array<unsigned char>& bytes);
};

}  // namespace dvjs
