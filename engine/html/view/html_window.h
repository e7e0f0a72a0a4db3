// html::iwindow: the window interface shared by views and popups. It keeps
// the native window handle (pointer-sized, 0 while there is no native
// window), the window type, the area invalidated since the last paint, the
// layered, painting, resizable, visibility and blur-behind state, the client
// size and the application object through which graphics objects are made.
// The operations that ask the platform (positions, moving, frames, icons)
// answer "nothing" here; platform windows override them.
//
// html::popup adds the state of a popup window that shows one element and
// can be moved or resized by dragging that element, as the element's
// answer to the frame-part probe decides.
#pragma once

#include <cstdint>

#include "engine/gool/gool_application.h"
#include "engine/gool/gool_geom.h"
#include "engine/html/base/html_asset.h"
#include "engine/html/dom/html_element.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_tvalue.h"

namespace gool {
class graphics;
class image;
}  // namespace gool

namespace html {

class element;
class view;

// Window types.
enum window_type : uint16_t {
  WINDOW_NONE = 0,
  WINDOW_TYPE_ONE = 1,
  WINDOW_POPUP = 2,
  WINDOW_TOOL = 3,
  WINDOW_CHILD = 4,
  WINDOW_FRAME = 5,
  WINDOW_DIALOG = 6,
  WINDOW_PRINT = 7,
};

// Window states, as the platform reports them.
enum window_state : int {
  WINDOW_STATE_NA = 0,
  WINDOW_SHOWN = 1,
  WINDOW_MINIMIZED = 2,
  WINDOW_MAXIMIZED = 3,
  WINDOW_HIDDEN = 4,
  WINDOW_FULL_SCREEN = 5,
};

// The state a "window-state" attribute word names: "shown" 1, "minimized"
// 2, "maximized" 3, "hidden" 4, "full-screen" 5, any other non-empty word 1,
// and 0 (nothing to request) for the empty word.
int window_state_of_name(tool::slice<char16_t> name);
// The word of a state; any number without one gives "hidden".
const char16_t* window_state_name(int state);

using recti = gool::geom::rect_t<int>;
using pointi = gool::geom::point_t<int>;
using sizei = gool::geom::size_t<int>;

class iwindow : public dravin::om::asset<iwindow>, public virtual tool::resource {
 public:
  iwindow();
  ~iwindow() override;

  // Windows are not counted through their asset record: their life is
  // their tool::resource count.
  int32_t asset_add_ref() override { return 0; }
  int32_t asset_release() override { return 0; }
  void asset_finalize() override {}

  void set_window_type(uint16_t t) { window_type = t; }
  uint16_t get_window_type() const { return window_type; }
  bool is_type_one() const { return window_type == WINDOW_TYPE_ONE; }
  bool is_popup_type() const { return window_type == WINDOW_POPUP; }
  bool is_tool_type() const { return window_type == WINDOW_TOOL; }
  bool is_child_type() const { return window_type == WINDOW_CHILD; }
  virtual bool is_owned_window() const { return is_popup_type() || is_tool_type() || is_type_one(); }
  // The window's state (window_state): shown, hidden, minimized ...; a
  // window the platform does not show answers WINDOW_STATE_NA.
  virtual int get_window_state() { return WINDOW_STATE_NA; }

  // --- geometry ------------------------------------------------------------------------
  virtual pointi get_window_position() { return pointi(); }
  virtual pointi get_client_position() { return pointi(); }
  virtual pointi get_cursor_position() { return pointi(); }
  virtual sizei get_client_size() { return client_size; }
  virtual sizei get_window_size() { return client_size; }
  recti get_client_box() { return recti(get_client_position(), get_client_size()); }
  recti get_window_box() { return recti(get_window_position(), get_window_size()); }
  virtual bool move_window(const recti& r) { return false; }
  virtual recti get_screen_box() { return recti(); }
  virtual int get_system_metric(int which);

  // --- painting ------------------------------------------------------------------------
  // Unites the rectangle (an empty one: the whole client area) into the
  // invalid area and asks the platform to repaint it.
  virtual void invalidate(const recti& r);
  // An empty rectangle becomes the whole client area; then invalidate.
  virtual void invalidate_area(const recti& r);
  // The platform repaints what is invalid now.
  virtual void update_window() {}
  // The platform asks for a repaint of the rectangle (the native drawing
  // context's word with it): a layered window renders its whole client
  // area (render_layered), any other the rectangle (render_window). The
  // answer is theirs.
  bool paint_window(uintptr_t dc, const recti& r);
  // Paint the rectangle into the window. Every window class that paints
  // supplies it: the interface's own body is a caller's error and answers
  // false.
  virtual bool render_window(uintptr_t dc, const recti& r);
  // Paint the whole client area of a layered window; false when nothing
  // could be painted (a window that does not paint layered).
  virtual bool render_layered(uintptr_t dc, const recti& r) { return false; }
  bool is_painting() const { return painting; }
  // The drawing surface the window paints into now (a back end's frame
  // graphics while a frame is drawn); null for a window without one.
  virtual gool::graphics* get_graphics() { return nullptr; }
  // Takes the area invalidated since the last call.
  recti take_invalid_area();

  // --- native window -------------------------------------------------------------------
  // A window without a native one of its own may answer another's (a
  // print view answers its parent view's).
  // Read whole from any thread (work carried to the window wakes it).
  virtual uintptr_t get_hwnd() const { return __atomic_load_n(&hwnd, __ATOMIC_RELAXED); }
  // A non-zero handle is stored and on_attach called; 0 clears a stored
  // handle and calls on_detach with the old one (nothing without one).
  void attach(uintptr_t h);
  virtual void on_attach(uintptr_t h) {}
  virtual void on_detach(uintptr_t h) {}
  virtual void on_size(sizei sz);
  virtual void on_visibility_change(bool shown) {}
  // The last known visibility made `v` (or what the platform reports when
  // `v` is undefined); on_visibility_change runs only on a change.
  bool update_visibility(tool::int_v v);
  virtual bool get_visibility_state() { return true; }

  // --- root ------------------------------------------------------------------------------
  virtual void set_root_element(element* e);
  virtual element* root_element() { return nullptr; }
  virtual void set_anchor_element(element* e) {}
  virtual element* get_anchor_element() { return nullptr; }
  virtual void set_owner(element* e) {}
  virtual element* get_owner() { return nullptr; }

  // --- frame and appearance --------------------------------------------------------------
  bool is_layered() const { return layered.is_defined() && layered.val() != 0; }
  virtual void set_layered(bool on) { layered = on ? 1 : 0; }
  // Stores the flag; the native windows also change their frame style and
  // answer whether they did.
  virtual bool set_resizable_flag(bool on) {
    resizable = on ? 1 : 0;
    return false;
  }
  virtual int get_frame_type() { return 0; }
  // Changes the frame; the window interface has none to change (false).
  virtual bool set_frame_type(int type) { return false; }
  // Stores the kind (see below) and asks for a media update and restyle;
  // false when the kind is the current one. Windows whose back end draws
  // the blur themselves override it: they call this first and apply the
  // stored word only when it answered true.
  virtual bool set_blur_behind(uint32_t kind);
  uint32_t get_blur_behind() const { return blur_behind; }
  virtual void set_on_glass(bool on) {}
  virtual bool is_on_glass() { return false; }
  virtual void request_media_update() {}
  // Transparency asked for the window; a layered window is transparent too.
  virtual void set_transparent(bool on) { transparent = on; }
  bool is_transparent() const { return transparent || is_layered(); }
  // The window's native drawing objects a host may ask for: a handle into
  // a 32-bit cell, a record of the drawing device's state, and the host's
  // own device for the window to draw with. A window that draws through
  // none of them answers false.
  virtual bool query_native_handle(uint32_t* cell) { return false; }
  virtual bool query_native_info(void* record) { return false; }
  virtual bool set_host_gpu_device(void* device) { return false; }
  // Asks the native window to close through its ordinary close message;
  // false when it cannot (no native window, or a child window).
  virtual bool request_close() { return false; }
  // Destroys the native window; nothing to destroy without one.
  virtual bool destroy_window() { return false; }
  // Brings the window to the foreground (true) or makes it the active
  // window of its thread; a window without a native one has nothing to do.
  virtual bool activate(bool to_foreground) { return true; }
  virtual bool enable_window(bool on) { return false; }
  virtual bool is_window_enabled() { return true; }

  // Raised while the window's frame or appearance changes; when the last
  // guard goes, a window that is not a child works out its glass flag and
  // re-applies its geometry.
  class appearance_guard {
   public:
    explicit appearance_guard(iwindow* w) : w(w) { ++w->appearance_nesting; }
    ~appearance_guard();
    appearance_guard(const appearance_guard&) = delete;
    appearance_guard& operator=(const appearance_guard&) = delete;

   private:
    tool::handle<iwindow> w;
  };
  // Whether the window needs glass: frame type 1, a blur-behind kind, or a
  // root whose background is not opaque (the view answers the last).
  virtual bool root_background_transparent() { return false; }

  // --- what the back ends and platform windows supply -------------------------------------
  // The interface's own answers are "nothing", false, 0 or null; where a
  // value only means something to one platform (the corner preference,
  // the render option) it is kept and answered back.
  //
  // The back end's drawing device, made on demand by the back ends.
  virtual tool::resource* get_backend_device() { return nullptr; }
  // Drops the drawing surfaces (a lost device); they are made again.
  virtual void reset_graphics() {}
  // One step of the running animations; whether animators run.
  virtual void step_animations() {}
  // Starts a native move of the window by its caption.
  virtual bool start_window_move() { return false; }
  // The record a host keeps with the window (the view stores it).
  virtual tool::resource* get_host_record() { return nullptr; }
  // A window of type 1, 2 or 3 belongs to another window.
  bool is_secondary_window() const { return is_owned_window(); }
  bool is_popup_window() const { return is_popup_type(); }
  bool is_tool_window() const { return is_tool_type(); }
  bool is_transient_popup() const { return is_type_one(); }
  // The kind of popup the window was made for (html::popup_request::kind).
  int popup_kind = 0;
  bool is_element_window() const { return is_child_type(); }
  // Re-applies the native frame at the same rectangle.
  virtual void refresh_frame() {}
  // Makes the native window (a handle, 0 for none) the owner of this one;
  // false where the platform window cannot change it.
  virtual bool set_native_parent(uintptr_t parent) { return false; }
  // The composition the window draws with; 0 for none in particular.
  virtual uint32_t get_composition_flags() { return 0; }
  virtual bool set_window_icon(gool::image* img) { return false; }
  virtual gool::image* get_window_icon() { return nullptr; }
  // Shows or hides the window with an animation (flags, duration in ms).
  virtual bool animate_window(uint32_t flags, uint32_t ms) { return false; }
  // The work area of the monitor of the rectangle's centre (an empty
  // rectangle: of the window).
  virtual recti get_screen_box(const recti& r) { return get_screen_box(); }
  // The element the focus goes back to when the window closes (popups).
  virtual void set_focus_return(element* e) {}
  virtual element* focus_return() { return nullptr; }
  virtual bool is_resizable() { return resizable.is_defined() && resizable.val() != 0; }
  virtual bool set_topmost(bool on) { return false; }
  virtual bool is_topmost() { return false; }
  virtual bool set_minimizable(bool on) { return false; }
  virtual bool is_minimizable() { return false; }
  virtual bool set_maximizable(bool on) { return false; }
  virtual bool is_maximizable() { return false; }
  // The corner rounding asked of the window manager, 0 (its default) to 3.
  virtual bool set_corner_preference(int pref);
  virtual int get_corner_preference() { return corner_preference; }
  // A popup takes its owner's backdrop (kind) and corners.
  virtual void apply_popup_backdrop(iwindow* owner, int kind) {}
  // The back end's rendering option.
  virtual int get_render_option() { return 0; }
  virtual bool set_render_option(int option) { return false; }
  // Calls of a shared GL context; false without one.
  virtual bool gl_context_call_a(int arg) { return false; }
  virtual bool gl_context_call_b(int arg) { return false; }

  gool::application* get_app() const { return app; }
  void set_app(gool::application* a) { app = a; }

 protected:
  // Restyles the root after an appearance change (the view supplies it).
  virtual void restyle_root() {}

  uintptr_t hwnd = 0;
  uint16_t window_type = WINDOW_NONE;
  recti invalid_area;
  tool::int_v layered;
  bool painting = false;
  tool::int_v visible;
  uint32_t blur_behind = 0;
  bool transparent = false;
  tool::int_v resizable;
  sizei client_size;
  int corner_preference = 0;
  tool::handle<gool::application> app;
  int appearance_nesting = 0;
};

class popup : public iwindow {
 public:
  explicit popup(uint16_t type) { set_window_type(type); }
  ~popup() override;

  const dravin::om::passport* asset_get_passport() override;
  bool is_owned_window() const override { return true; }
  // Stores the element and marks it as a popup root.
  void set_root_element(element* e) override;
  element* root_element() override { return root; }
  void set_anchor_element(element* e) override { anchor = e; }
  element* get_anchor_element() override { return anchor; }
  void set_owner(element* e) override { owner = e; }
  element* get_owner() override;

  // The non-client hit-test code of a point (in the popup's client
  // coordinates), asked of the element through the frame-part probe; it
  // also becomes the replacement mode.
  virtual int32_t hit_test(view* v, pointi at);
  // Begins and ends a move or resize by dragging ("replacementstart" and
  // "replacementend" with "move" for the caption, else "size").
  virtual void start_replacement(view* v);
  virtual void end_replacement(view* v);
  // While replacing: the native window moved to `origin` (screen, device
  // pixels) with the pointer at `cursor` (screen): the popup's rectangle
  // follows and its element hears "move" with the pointer's client
  // position ("cursorClientX", "cursorClientY", in dips). false when not
  // replacing or without an element.
  virtual bool replace_step(view* v, pointi origin, pointi cursor);
  // While replacing: the native window took the rectangle `r` (screen,
  // device pixels): the popup's rectangle follows and the element's own
  // style gets the width and height in device pixels.
  virtual bool resize_step(view* v, const recti& r);
  int32_t replacement_mode() const { return mode; }
  bool is_replacing() const { return replacing; }
  // The popup's rectangle on the screen, in device pixels.
  recti placement;

 protected:
  // The element's border widths (left, top, right, bottom); the layout
  // supplies them, the bare popup has none.
  virtual recti element_borders() { return recti(); }

  // "replacementstart" or "replacementend" at the element, with "move" for
  // the caption and "size" otherwise.
  void send_replacement(view* v, const char16_t* name);

  tool::handle<element> root;
  tool::handle<element> anchor;
  tool::weak_handle<element> owner;
  int32_t mode = 0;
  bool replacing = false;
};

}  // namespace html
