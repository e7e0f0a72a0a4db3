// Test support: what a control's steps did, besides its value, as a page
// sees it. A test that drives a control compares the control's value and
// these effects with what the steps are meant to leave, so that a control
// that takes the steps and does nothing fails.
//
// control_witness is a behavior on the page's document that plays the
// page's script for the control (the element "#c", in a frame's document
// too): it counts the clicks of a push button, names each menu item chosen
// in the control, notes a form's submission or reset that the control
// starts or receives, and hands what is typed into a terminal back to its
// screen as an echoing program would (characters as they are, Enter as CR
// LF, the arrows as the terminal's cursor keys). record_server, on a
// virtual list, serves its "contentrequired" from a data set of 1,000
// records "Record 0" to "Record 999" (one DIV each). control_view
// (control_page.h) lists the requests a page sends (a form's submission).
//
// effects_of writes, after the value as list_fixture's `printed` writes
// it, each effect that happened and the state the user sees of the kinds
// of control that show one:
//   clicks=N              a push button's clicks (when any)
//   chose='Paste'         a menu item chosen in it (one for each)
//   submit, reset         a form's submission or reset (one for each)
//   expand, collapse      what the control announced (one for each)
//   sent='POST url a=b'   a request sent by the page (one for each)
//   screen='..|..'        a terminal's rows down to the last with text
//   shows='..B'           the last record a virtual list shows (wholly or
//                         in part)
//   open=expanded         a details element: expanded, collapsed or neither
//   selected='..'         a selectable area's selected text
//   filled=NN%            how much of a progress bar or meter is painted
//                         (the share of its middle row that is not white)
// Effects are counted from the moment the witness is attached; `reset`
// forgets them.
#pragma once

#include <cairo.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/html/behaviors/editors/html_ctl_htmlarea.h"
#include "engine/html/behaviors/html_ctl_terminal.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/events/html_key_codes.h"
#include "engine/tool/tl_ustring.h"
#include "tests/support/list_fixture.h"
#include "tests/support/xgl_surface.h"

namespace dravin_test {

// The control an element belongs to: the element with the id "c" at or
// above it, in whichever document.
inline html::element* control_of(html::element* e) {
  for (; e; e = e->parent_element())
    if (e->get_id_attr() == u"c") return e;
  return nullptr;
}

class control_witness : public html::ctl {
 public:
  bool on_behavior_event(html::view& v, html::element*, html::event_behavior& evt) override {
    if (evt.is_sinking()) return false;
    if (evt.event_code() == html::EVENT_FORM_SUBMIT || evt.event_code() == html::EVENT_FORM_RESET) {
      if (control_of(evt.target.ptr()) || control_of(evt.get_source()))
        effects.push_back(evt.event_code() == html::EVENT_FORM_SUBMIT ? "submit" : "reset");
      return false;
    }
    html::element* c = control_of(evt.target.ptr());
    if (!c) return false;
    switch (evt.event_code()) {
      case html::EVENT_BUTTON_CLICK:
        if (evt.target.ptr() == c && c->find_behavior(tool::make_slice("button"))) ++clicks;
        return false;
      case html::EVENT_MENU_ITEM_CLICK:
        effects.push_back("chose='" + utf8_of(evt.target->get_text()) + "'");
        return false;
      case html::EVENT_EXPAND:
        if (evt.target.ptr() == c) effects.push_back("expand");
        return false;
      case html::EVENT_COLLAPSE:
        if (evt.target.ptr() == c) effects.push_back("collapse");
        return false;
      default: return false;
    }
  }

  bool on_key(html::view& v, html::element*, html::event_key& evt) override {
    if (evt.is_sinking()) return false;
    html::element* c = control_of(evt.target.ptr());
    html::behavior::terminal_ctl* t =
        c ? dynamic_cast<html::behavior::terminal_ctl*>(c->find_behavior(tool::make_slice("terminal"))) : nullptr;
    if (!t) return false;
    std::string out;
    if (evt.code_word == html::KEY_CHAR && evt.key_code >= 0x20) {
      out = utf8_of(tool::ustring(char16_t(evt.key_code), 1));
    } else if (evt.code_word == html::KEY_DOWN) {
      switch (evt.key_code) {
        case html::KEY_ENTER: out = "\r\n"; break;
        case html::KEY_ARROW_UP: out = "\x1b[A"; break;
        case html::KEY_ARROW_DOWN: out = "\x1b[B"; break;
        case html::KEY_ARROW_RIGHT: out = "\x1b[C"; break;
        case html::KEY_ARROW_LEFT: out = "\x1b[D"; break;
        default: break;
      }
    }
    if (out.empty()) return false;
    t->write(tool::value(tool::utf8_to_ustring(tool::make_slice(out.c_str()))));
    return true;
  }

  void reset() {
    clicks = 0;
    effects.clear();
  }

  int clicks = 0;
  std::vector<std::string> effects;
};

// A virtual list's data set as a page's handler serves it (the list asks
// its own element, so this behavior sits on the list).
class record_server : public html::ctl {
 public:
  static constexpr int RECORDS = 1000;

  tool::string get_behavior_name() const override { return "records"; }
  bool on_behavior_event(html::view& v, html::element* list, html::event_behavior& evt) override {
    if (evt.is_sinking() || evt.event_code() != html::EVENT_CONTENT_REQUIRED || evt.target.ptr() != list) return false;
    return serve_records(v, list, evt);
  }

 private:
  // As a page's handler: the records asked for, appended, inserted at the
  // top or in place of the buffer, and the counts left on each side.
  bool serve_records(html::view& v, html::element* list, html::event_behavior& evt) {
    const int length = evt.data["length"].get_int(0);
    const tool::value start = evt.data["start"];
    const int where = evt.data["where"].get_int(0);
    auto record = [&](int i) {
      tool::handle<html::element> r = new html::element(html::tag_id(html::tag::T_DIV));
      r->set_text_content(&v, tool::utf8_to_ustring(tool::make_slice(("Record " + std::to_string(i)).c_str())));
      return r;
    };
    int low = 0;
    if (where == 1) {
      const int first = start.is_undefined() ? 0 : start.get_int(0);
      for (int i = first; i < first + length && i < RECORDS; ++i) list->append_child(record(i), &v);
      low = list->element_count() ? index_of(list->child_element(0)) : first;
    } else if (where == -1) {
      const int last = start.is_undefined() ? RECORDS - 1 : start.get_int(0);
      const int first = last - length + 1 < 0 ? 0 : last - length + 1;
      for (int i = last; i >= first; --i) list->insert_child(0, record(i), &v);
      low = first;
    } else {
      const int first = start.get_int(0);
      list->remove_children(&v);
      for (int i = first; i < first + length && i < RECORDS; ++i) list->append_child(record(i), &v);
      low = first;
    }
    tool::value data = evt.data;
    data.set_item(tool::value("morebefore"), tool::value(low));
    data.set_item(tool::value("moreafter"), tool::value(RECORDS - low - list->element_count()));
    evt.data = data;
    return true;
  }
  static int index_of(html::element* r) { return std::stoi(utf8_of(r->get_text()).substr(7)); }
};

// The share of the element's middle row, inside its border box less a
// pixel each side, that is painted other than white, in whole percents.
inline int filled_percent(html::view* v, html::element* e, test::xgl_surface& surface) {
  const html::recti b = e->box_pos_in(v, html::SPACE_VIEW);
  if (b.width() <= 2) return 0;
  surface.canvas->flush();
  const unsigned char* data = cairo_image_surface_get_data(surface.surface);
  const int stride = cairo_image_surface_get_stride(surface.surface);
  const int w = cairo_image_surface_get_width(surface.surface), h = cairo_image_surface_get_height(surface.surface);
  const int y = (b.top() + b.bottom()) / 2;
  if (y < 0 || y >= h) return 0;
  int filled = 0, all = 0;
  for (int x = b.left() + 1; x < b.right() - 1; ++x) {
    if (x < 0 || x >= w) continue;
    ++all;
    if ((*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF) != 0xFFFFFF) ++filled;
  }
  return all ? int(std::lround(100.0 * filled / all)) : 0;
}

// The value, then the effects and the state the user sees (see above).
inline std::string effects_of(html::view* v, html::element* c, const control_witness* witness,
                              test::xgl_surface* surface) {
  tool::value out;
  c->get_value_through_view(v, out, 0);
  std::string s = printed(out);
  if (witness && witness->clicks) s += " clicks=" + std::to_string(witness->clicks);
  if (witness)
    for (const std::string& e : witness->effects) s += " " + e;
  if (auto* t = dynamic_cast<html::behavior::terminal_ctl*>(c->find_behavior(tool::make_slice("terminal")))) {
    std::string rows, pending;
    for (int r = 0; r < t->row_count(); ++r) {
      const tool::value line = t->read(tool::int_v(r), tool::int_v(0), tool::int_v());
      std::string text = line.is_string() ? utf8_of(line.get_string()) : "";
      while (!text.empty() && text.back() == ' ') text.pop_back();
      pending += (r ? "|" : "") + text;
      if (!text.empty()) rows = pending;
    }
    s += " screen='" + rows + "'";
  }
  if (c->find_behavior(tool::make_slice("virtual-list"))) {
    // the last record whose box meets the list's, wholly or in part
    const html::recti box = c->box_pos_in(v, html::SPACE_VIEW);
    html::element* last = nullptr;
    for (html::element* r = c->first_element_child(); r; r = r->next_element_sibling()) {
      const html::recti rb = r->box_pos_in(v, html::SPACE_VIEW);
      if (rb.bottom() > box.top() && rb.top() < box.bottom()) last = r;
    }
    s += last ? " shows='.." + utf8_of(last->get_text()) + "'" : std::string(" shows=none");
  }
  if (c->find_behavior(tool::make_slice("details")))
    s += std::string(" open=") + (c->state.is_expanded()    ? "expanded"
                                  : c->state.is_collapsed() ? "collapsed"
                                                            : "neither");
  if (auto* a = dynamic_cast<html::behavior::htmlarea_ctl*>(c->find_behavior(tool::make_slice("selectable"))))
    s += " selected='" + utf8_of(a->selected_text(v)) + "'";
  if (surface && c->find_behavior(tool::make_slice("progress")))
    s += " filled=" + std::to_string(filled_percent(v, c, *surface)) + "%";
  return s;
}

}  // namespace dravin_test
