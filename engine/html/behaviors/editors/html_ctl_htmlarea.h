// html::behavior::htmlarea_ctl: the "selectable" behavior, a read-only
// area of HTML whose content the user selects - a caret placed by a click,
// the selection grown by dragging, Shift with clicks and the arrow keys, a
// word by a double click (a line with Ctrl), the enclosing block by a
// triple click - and copies ("edit:copy") or drags out as data.
//
// Keys become "navigate:" commands sent through exec_command (query, then
// execute), so scripts and ancestors may take or refuse them first; the
// area answers them in on_command with the element's caret navigation
// (caret_step codes). Every selection change goes through select, which
// repaints the old selection, places the new one, scrolls to the caret,
// shows the caret and posts "statechange" (149, an equal queued event
// replaced).
//
// The caret fades: select shows it at full strength (caret_level 255) and
// a 20 ms element timer (id 0) lowers it by 5 a tick; it is gone at the
// 50th tick. The area is also the base of the rich-text editor, which
// overrides the key, character, composition and caret-display operations.
//
// A dragged selection carries its text and markup and a picture of the
// selection no larger than max_drag_picture_pixels; a larger selection is
// dragged without a picture. Operations without an element, or needing a
// caret that is not valid, answer false and change nothing. UI thread only.
#pragma once

#include <cstdint>

#include "engine/html/behaviors/editing/html_editing_ctx.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_selection_ctx.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"

namespace html {
struct caret_metrics;
class event_key;
class event_mouse;
}  // namespace html

namespace html::behavior {

// The caret steps the area asks of the element's navigation.
enum caret_step : int {
  STEP_BACKWARD = 0,
  STEP_FORWARD = 1,
  STEP_LINE_UP = 4,
  STEP_LINE_DOWN = 5,
  STEP_WORD_START = 6,
  STEP_WORD_END = 7,
  STEP_LINE_START = 8,
  STEP_LINE_END = 9,
  STEP_FIRST = 10,
  STEP_LAST = 11,
  STEP_PARA_START = 14,
  STEP_PARA_END = 15,
};

// Moves a position inside `root` by a caret step; `at` is the remembered
// caret point of the vertical steps. False, the position unchanged, when
// there is nowhere to go inside the root.
bool move_caret_in(view* v, element* root, bookmark& bm, int step, gool::geom::point_t<int> at);

// The bar of a caret: the metrics' bar, at the glyph's far side for a
// caret after the character.
gool::geom::rect_t<int> caret_bar_of(const caret_metrics& at);

// The largest drag picture, in pixels; a larger selection drags without one.
inline constexpr uint64_t max_drag_picture_pixels = uint64_t(1024) * 1024;

// The caret fade: the tick, the step and the level below which it is gone.
inline constexpr uint32_t caret_fade_ms = 20;
inline constexpr uint32_t caret_fade_step = 5;
inline constexpr uint32_t caret_fade_floor = 10;

class htmlarea_ctl : public ctl, public selection_ctx, public editing_ctx {
 public:
  htmlarea_ctl();
  ~htmlarea_ctl() override;

  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_SELECTABLE; }
  bool is_atomic(element*) override { return false; }
  bool attach(view& v, element* e) override;
  void detach(view& v, element* e) override;
  bool on_timer(view& v, element* e, uint32_t timer_id, uint32_t id_high, int timer_kind) override;
  bool on_method_call(view& v, element* e, method_params& params) override;
  bool draw_content(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) override;
  bool is_focusable(const element* e) const override;
  bool is_readonly(const element* e) const override { return true; }
  selection_ctx* get_selection_ctx(element*) override { return this; }
  element* get_content_root(element* e) override { return element_.ptr(); }
  // The caret's box and the selection's bounding box, relative to `e`.
  bool get_caret_rect(view& v, element* e, gool::geom::rect_t<int>& out) override;
  bool get_selection_box(view& v, element* e, gool::geom::rect_t<int>& out) override;

  // event_handler
  bool on_behavior_event(view& v, element* e, event_behavior& evt) override;
  bool on_command(view& v, element* e, event_command& evt) override;
  bool on_focus(view& v, element* e, event_focus& evt) override;
  bool on_key(view& v, element* e, event_key& evt) override;
  bool on_mouse(view& v, element* e, event_mouse& evt) override;

  // The area's own operations, which the editors override.
  virtual bool on_key_down(view& v, element* e, event_key& evt);
  virtual bool on_key_char(view& v, element* e, event_key& evt) { return false; }
  virtual bool on_composition_update(view& v, element* e, event_key& evt) { return false; }
  virtual bool on_composition_end(view& v, element* e, event_key& evt) { return false; }
  virtual bool select_all(view& v);
  virtual bool can_copy(view& v);
  virtual bool copy(view& v);
  virtual void show_caret(view& v, bool on);
  virtual void refresh_selection(view& v);
  virtual bool move_caret_by(view& v, int step, bool extend);
  virtual bool scroll_to_caret(view& v);
  virtual bool start_drag(view& v, element* e, event_mouse& evt);

  // selection_ctx
  gool::argb selection_back_color(view* v) override;
  gool::argb selection_back_color_alt(view* v) override;
  gool::argb selection_text_color(view* v) override;
  gool::argb caret_color(view* v) override;
  bool accepts_node(node* n) override;
  bool draw_caret(view* v, gool::graphics* gx, const caret_metrics& at) override;
  // Applies a selection (see above); nothing without an element.
  void select(view* v, const bookmark& caret_at, const bookmark& anchor_at) override;
  element* editing_root() override { return element_.ptr(); }

  // editing_ctx
  element* root() override { return element_.ptr(); }
  bool set_selection(view* v, const bookmark& c, const bookmark& a) override {
    if (!element_) return false;
    select(v, c, a);
    return true;
  }
  bool move_caret(view* v, bookmark& bm, int kind) override;
  bookmark caret() override { return selection_ctx::caret; }
  bookmark anchor() override { return selection_ctx::anchor; }

  // The caret box in the area's coordinates; false outside the area.
  bool get_caret_box(view& v, const bookmark& bm, gool::geom::rect_t<int>& out);
  // Selects an element as a whole, from its start to its end.
  void select_whole(view& v, element* e);
  // Whether the view's pointer moves now go to the area (a main-button
  // press captured it).
  bool captured = false;

  tool::weak_handle<element> element_;
  uint32_t caret_level = 0;
  // A main-button press landed inside the selection: undefined between
  // presses (255), false (0) or true (1).
  uint32_t pressed_in_selection = 255;

 protected:
  // The view position of a mouse event as a position of the content root.
  bookmark position_under(view& v, event_mouse& evt);
  // The root the area navigates and hit-tests (the editors: their body).
  virtual element* content_root() { return element_.ptr(); }
};

void init_htmlarea_behavior();

}  // namespace html::behavior
