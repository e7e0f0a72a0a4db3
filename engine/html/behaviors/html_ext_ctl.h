// html::ext_ctl: the behavior through which host code receives an
// element's (or a whole window's) events. It holds the host's element
// event procedure, the host's tag and the groups the procedure wants;
// every hook it serves becomes one call proc(tag, element, group, record)
// with the group's record of sdk/include/dravin_behaviors.h, and the
// procedure's non-zero answer means "handled".
//
// Attaching asks the procedure for its groups first (group 0xFFFFFFFF: a
// handled answer replaces the mask given at construction), then tells it
// "attached" (group 0, command 1); detaching tells it "detached" (command
// 0). Hooks of groups the procedure did not ask for answer false without
// calling it. Records are built on the stack and live for the call only;
// the in/out fields listed in the header are written back into the event.
//
// It is the one behavior that answers is_secondary(), which is how a host's
// detach request finds its handlers among the element's own behaviors.
#pragma once

#include <cstdint>

#include "engine/html/dom/html_behavior.h"
#include "engine/tool/tl_string_t.h"
#include "sdk/include/dravin_callbacks.h"

namespace html {

class ext_ctl : public ctl {
 public:
  ext_ctl(const tool::string& name, dv_element_proc procedure, void* tag, uint32_t mask = 0xFFFF);
  ext_ctl(dv_element_proc procedure, void* tag, uint32_t mask) : ext_ctl(tool::string(), procedure, tag, mask) {}

  tool::string get_behavior_name() const override { return _name; }
  bool is_secondary() const override { return true; }
  bool attach(view& v, element* e) override;
  void detach(view& v, element* e) override;

  // --- events ---------------------------------------------------------------------------
  bool on_mouse(view& v, element* e, event_mouse& evt) override;
  bool on_key(view& v, element* e, event_key& evt) override;
  bool on_focus(view& v, element* e, event_focus& evt) override;
  bool on_scroll(view& v, element* e, event_scroll& evt) override;
  bool on_behavior_event(view& v, element* e, event_behavior& evt) override;
  bool on_exchange(view& v, element* e, event_exchange& evt) override;
  bool on_gesture(view& v, element* e, event_gesture& evt) override;

  // --- hooks ----------------------------------------------------------------------------
  // Only timers armed through the engine's C interface reach the host.
  bool on_timer(view& v, element* e, uint32_t timer_id, uint32_t id_high, int timer_kind) override;
  bool on_method_call(view& v, element* e, method_params& params) override;
  bool call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                   tool::value& result) override;
  bool on_data_arrived(view& v, element* e, request* rq) override;
  void on_size(view& v, element* e) override;
  void on_attribute_change(view& v, element* e, gool::symbol name) override;
  bool is_empty(element* e, bool& empty) override;
  bool get_value(view& v, element* e, tool::value& out) override;
  bool set_value(view& v, element* e, const tool::value& val) override;
  element* get_content_root(element* e) override { return e; }
  // Whether the element takes the focus for the host: it asked for focus
  // events.
  bool is_focusable(const element* e) const override { return is_subscribed(0x4); }
  // Handed to the procedure as they are (group 0x800) when it asked for
  // forwarded calls.
  bool forward_call(view& v, element* e, void* params) override;
  // The four layers go to the procedure (group 0x40, layers 0 background,
  // 1 content, 2 foreground, 3 outline) with the graphics' handle and the
  // element's box at the drawing origin; its answer says whether it drew
  // the layer in place of the engine.
  bool draw_background(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) override;
  bool draw_content(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) override;
  bool draw_foreground(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) override;
  bool draw_outline(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) override;

  // --- the object model -------------------------------------------------------------------
  // The passport and the asset the procedure gives for the handler (group
  // 0x8000 with a null element, commands 0 and 1); null when it gives none.
  // No reference is added to the asset.
  const dravin::om::passport* asset_get_passport() override;
  vom_asset_t* host_asset();

  dv_element_proc proc;
  void* tag;

 private:
  uint32_t call(element* e, uint32_t group, void* record);
  bool draw_layer(element* e, uint32_t layer, gool::graphics* gx, gool::geom::point_t<int> at);
  tool::string _name;
};

}  // namespace html
