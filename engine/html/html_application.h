// html::application: the document engine's layer of the process-wide
// application object, between the graphics application and the platform's.
//
// Constructing it fills the engine's name tables (tags, attributes, CSS
// properties); its before-finalize step lets go of the master style sheet's
// stock document and the tags' intrinsic styles before the graphics
// application's own step. It keeps the program's argument list: start()
// replaces it and arguments() answers a copy; the platform's application
// adds the command-line fall-back.
#pragma once

#include "engine/gool/gool_application.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"

namespace html {

class view;
struct window_params;

class application : public gool::application {
  TOOL_CLASS_ID("application", gool::application)

 public:
  application();
  ~application() override = default;

  void before_finalize() override;

  // A copy of the argument list (empty until a start).
  virtual tool::array<tool::ustring> arguments();
  // Stores the list; true.
  virtual bool start(const tool::array<tool::ustring>& args);
  // A new top-level window made from the record, its native window made
  // and its type set; no document is loaded and it is not shown yet. Null
  // when no window could be made (so here, where no platform is known).
  virtual tool::handle<view> create_window(const window_params& p);

 protected:
  tool::array<tool::ustring> argument_list;
};

} // namespace html
