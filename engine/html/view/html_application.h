// html::application: the document engine's layer of the process-wide
// application object, between the graphics application and the platform's.
//
// Constructing it fills the engine's name tables (tags, attributes, CSS
// properties); its before-finalize step lets go of the master style sheet's
// stock document and the tags' intrinsic styles before the graphics
// application's own step. It keeps the program's argument list: start()
// replaces it and arguments() answers a copy; the platform's application
// adds the command-line fall-back.
//
// Printing: a back end that prints makes a print view over the view that
// hosts the pager (html_print_view.h) and a print target for the printer
// the user chooses; this layer prints nothing and answers null to both.
// The view draws the shaped pieces of its text through draw_glyph_run,
// which the back end supplies; here it draws nothing.
#pragma once

#include "engine/gool/gool_application.h"
#include "engine/gool/gool_print_target.h"
#include "engine/gool/gool_text_flow.h"
#include "engine/html/view/html_monitor.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"

namespace html {

class view;
struct window_params;
class style;
namespace tflow {
class text_flow;
}

// A printer as the application lists it: the device name its settings
// carry (what selection by id compares with), its name, share name (empty
// unless shared), comment, location, and whether it is the default.
struct printer_record {
  tool::ustring id, name, share_name, comment, location;
  bool is_default = false;
};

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

  // The monitors, numbered from 0 in the platform's order and read afresh
  // by every call: their count; the record of one (a negative index: the
  // virtual screen), false for an index beyond the list; the index of the
  // monitor nearest the view's window, -1 when it is none of the list; a
  // copy of what a monitor shows, null when it cannot be taken. Without a
  // platform there is no monitor.
  virtual int monitor_count() { return 0; }
  virtual bool get_monitor_info(int index, monitor_info& out) { return false; }
  virtual int monitor_of_window(view* v) { return -1; }
  virtual tool::handle<gool::image> monitor_snapshot(int index) { return tool::handle<gool::image>(); }

  // A new print view over `host` (the caller takes the reference); null
  // when the back end does not print.
  virtual tool::handle<view> create_print_view(view* host);
  // A new print target with every field zero or empty, stored into `out`;
  // null when the back end does not print.
  virtual void create_print_target(tool::handle<gool::print_target>& out);
  // A described printer: the print setup dialog owned by `owner`'s window
  // (an owner and an empty id), the default printer without a dialog (no
  // owner, an empty id), or the printer whose id is `id`. Null when the
  // dialog is cancelled, no such printer exists or the back end does not
  // print (here).
  virtual tool::handle<gool::print_target> select_print_target(view* owner, const tool::ustring& id) {
    return tool::handle<gool::print_target>();
  }
  // The printers, the default first; none here.
  virtual tool::array<printer_record> list_printers() { return tool::array<printer_record>(); }
  // Draws a placed piece of a text flow for the view at its baseline
  // origin in the colour, with the style's text shadows under it.
  virtual void draw_glyph_run(view* v, gool::graphics* gx, tflow::text_flow& flow, const gool::tflow::glyph_run& run,
                              gool::geom::point_t<float> origin, gool::argb color, style* st) {}

 protected:
  tool::array<tool::ustring> argument_list;
};

}  // namespace html
