// Test support: the headless view (engine/html/html_headless_view.h) made
// to record what the tree asks of it (updates, requests, change notes,
// repaints, beeps, which it keeps quiet). It keeps an open batch of edits
// when a test opens one, answers popup owners, media variables and the debug
// flag the test sets.
// The headless view brings the window in memory, the clock, the pump, the
// fixture-folder loader and the captured diagnostics.
//
// For events and states it keeps a focus element and the window's active
// flag the test sets, records focus requests, posted events (heap copies,
// an equal one replaced when asked), posted tasks (run by run_tasks),
// restyles and popup requests.
//
// Its loader is in memory: the cabinets of the request's document first,
// then `resources`, which maps a URL to the bytes a load of it delivers
// (status 200), then the headless view's fixture folder when one is set;
// any other URL fails (status 404). Requests that may
// be answered later wait in `queued` unless `answer_at_once` is set.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/html/view/html_view.h"

namespace dravin_test {

class test_view : public html::headless_view {
 public:
  struct call {
    html::element* e;
    int kind;  // an update kind, or a change mask
  };

  test_view();
  ~test_view() override;

  void add_to_update(html::element* e, html::update_kind kind) override;
  void request_update(html::element* e, html::update_kind kind) override;
  bool absorb_change(html::element* e, uint32_t mask) override;
  void note_children_changed(html::element* e, uint32_t mask) override;
  html::element* popup_owner_of(html::element* popup) override;
  bool is_debug_mode() override { return debug; }
  void refresh_area(html::element* e, const gool::geom::rect_t<int>& area) override;
  html::media_var_table& get_media_vars() override { return media; }
  void refresh(html::element* e, bool deep) override;
  using html::headless_view::refresh;

  bool load_data(html::request* rq, bool synchronous) override;
  bool request_now(html::request* rq, bool wait) override;
  bool request_data(html::request* rq) override;
  using html::headless_view::request_data;
  bool is_update_guarded() override { return update_guard; }
  void beep(uint32_t sound_type) override { beeps.push_back(sound_type); }
  void notify_document_parsed(html::document* d) override { parsed.push_back(d); }
  void notify_document_complete(html::document* d) override { completed.push_back(d); }
  tool::ustring get_lang() override { return lang; }
  html::document* doc() override { return root_doc ? root_doc : html::headless_view::doc(); }
  bool offer_data_arrived(html::element* e, html::request* rq) override {
    completions.push_back(e);
    return html::headless_view::offer_data_arrived(e, rq);
  }
  using html::headless_view::set_element_html;
  bool set_element_html(tool::handle<html::element> e, tool::slice<unsigned char> bytes, int where,
                        const tool::string& base_url) override {
    content.push_back(e);
    return html::headless_view::set_element_html(e, bytes, where, base_url);
  }
  tool::ustring get_theme() override { return theme; }

  html::element* get_focus_element() override { return focus; }
  bool set_focus_element(html::element* e, uint32_t cause, bool forced) override;
  bool move_focus_to(html::element* e, uint32_t cause, bool forced) override;
  bool is_window_active() override { return window_active; }
  bool post_event(const html::event_behavior& evt, bool replace_equal) override;
  void post_functor(std::function<void()> task) override { tasks.push_back(std::move(task)); }
  using html::headless_view::post_functor;
  html::element* popup_anchored_at(html::element* e) override { return anchored.count(e) > 0 ? e : nullptr; }
  // Records the element (kind: 1 keep the focus, 0 not) and answers true.
  bool update_popup_of(html::element* e, bool keep_focus) override;
  // Records the request (and answers true).
  bool show_popup(html::element* popup, html::element* anchor, html::popup_request rq) override {
    shown_popups.push_back(shown_popup{popup, anchor, rq});
    return true;
  }
  void set_airborn(html::element* e, html::pointi position, const html::sizei* size, int mode, int alignment) override {
    take_offs.push_back(
        taken_off{e, take_off_request{position, size ? *size : html::sizei(), size != nullptr, mode, alignment}});
  }
  void clear_airborn(html::element* e) override { landings.push_back(e); }
  void enable_popup_window_of(html::element* e, bool enable) override;
  bool restyle_now(html::element* e) override;
  // The screen position of the client area: `client_origin`.
  html::pointi get_client_position() override { return client_origin; }
  // With `script_handlers`, an event an element's behaviors decline goes to
  // the element's script handlers (html::event_target::dispatch_to_scripts
  // in the document's script context), as the window binding's hook does.
  bool element_on_behavior_event(html::element* e, html::event_behavior& evt) override;
  bool element_on_mouse(html::element* e, html::event_mouse& evt) override;
  bool element_on_key(html::element* e, html::event_key& evt) override;
  bool element_on_command(html::element* e, html::event_command& evt) override;
  // Records the element and the value, then offers it as the view does.
  bool set_element_value(html::element* e, const tool::value& v, uint32_t flags) override;
  void notify_current_changed(html::element* e) override { current_notes.push_back(e); }
  bool close_popups_of(html::element* e) override {
    closed_popups_of.push_back(e);
    return true;
  }
  // Records the URL; loads it as the view would only with `load_navigation`.
  bool navigate_to(const tool::string& url) override {
    navigations.push_back(url.c_str());
    return load_navigation ? html::headless_view::navigate_to(url) : navigation_answer;
  }
  // Records the element (and whether it goes to the top).
  void request_scroll_into_view(html::element* e, bool to_top, uint32_t options) override {
    scrolled_into_view.push_back(call{e, to_top ? 1 : 0});
  }
  void on_dimension_change(html::element* e, bool is_width, int value) override {
    dimension_changes.push_back(dimension_change{e, is_width, value});
  }
  bool has_size_subscribers(html::element* e) override { return size_subscribers.count(e) > 0; }
  void notify_size(html::element* e) override { size_notes.push_back(e); }
  // Runs the posted tasks (functions and task objects), those they post
  // included; answers how many ran.
  int run_tasks();

  // Answers a load from `resources`: true, with the bytes, status 200 and
  // the request done, when the URL is there.
  bool serve(html::request* rq) override;
  // On a recording graphics, logs "glyphs first+count x,y r,g,b,a" in
  // order with its primitives.
  void draw_glyph_run(gool::graphics* gx, html::tflow::text_flow& flow, const gool::tflow::glyph_run& run,
                      gool::geom::point_t<float> origin, gool::argb color, html::style* st) override;

  // Opens a batch of edits rooted at an element (null closes it).
  void open_batch(html::element* root) {
    batch_root = root;
    batch_mask = 0;
  }
  void clear_calls();

  std::vector<call> updates;   // add_to_update
  std::vector<call> requests;  // request_update
  std::vector<call> notes;     // note_children_changed
  std::vector<html::element*> repaints;
  std::vector<gool::geom::rect_t<int>> repaint_areas;  // refresh_area, with repaints
  std::vector<uint32_t> beeps;                         // the sound types of beep
  tool::handle<html::element> batch_root;
  uint32_t batch_mask = 0;
  std::map<html::element*, html::element*> popup_owners;
  html::media_var_table media;
  bool debug = false;

  std::vector<call> refreshes;  // refresh, kind 5 when deep, else 2
  std::map<std::string, std::string> resources;
  std::vector<std::string> loads;  // every URL asked for, in order
  std::vector<tool::handle<html::request>> queued;
  bool answer_at_once = true;
  bool update_guard = false;
  std::vector<html::document*> parsed;
  std::vector<html::document*> completed;
  tool::ustring lang;
  tool::ustring theme;
  html::document* root_doc = nullptr;
  std::vector<html::element*> completions;  // offer_data_arrived, in order
  std::vector<html::element*> content;      // set_element_html of bytes

  html::element* focus = nullptr;
  bool window_active = false;
  std::vector<call> focus_requests;  // set_focus_element (kind: cause)
  std::vector<call> focus_moves;     // move_focus_to (kind: cause)
  std::vector<tool::handle<html::event>> posted;
  std::vector<std::function<void()>> tasks;
  std::set<html::element*> anchored;
  struct shown_popup {
    html::element* popup;
    html::element* anchor;
    html::popup_request rq;
  };
  std::vector<shown_popup> shown_popups;
  // What set_airborn was asked (the mode as the window kind).
  struct take_off_request {
    html::pointi position;
    html::sizei size;
    bool has_size = false;
    int window_kind = 1;
    int alignment = 7;
  };
  struct taken_off {
    html::element* e;
    take_off_request rq;
  };
  std::vector<taken_off> take_offs;
  std::vector<html::element*> landings;
  std::vector<call> popup_updates;  // update_popup_of (kind: the keep flag)
  std::vector<call> popup_windows;  // enable_popup_window_of (kind: 1 enable)
  std::vector<html::element*> restyles;
  std::vector<html::element*> current_notes;
  std::vector<html::element*> closed_popups_of;
  std::vector<std::string> navigations;
  bool load_navigation = false;
  bool navigation_answer = true;
  std::vector<call> scrolled_into_view;
  struct dimension_change {
    html::element* e;
    bool is_width;
    int value;
  };
  std::vector<dimension_change> dimension_changes;
  std::set<html::element*> size_subscribers;
  std::vector<html::element*> size_notes;  // notify_size
  bool script_handlers = false;
  html::pointi client_origin;
  struct value_set {
    html::element* e;
    tool::value v;
    uint32_t flags;
  };
  std::vector<value_set> value_sets;  // set_element_value
};

}  // namespace dravin_test
