// The behavior chain of an element: behaviors made by name and attached,
// appended, detached, counted and searched; method calls offered to the
// chain; the control type the chain gives the element; and behavior events
// broadcast through a subtree.
#include "engine/html/base/html_debug.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_child_visit.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/style/html_first_style_wait.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

ctl* element::find_behavior(tool::slice<char> name) const {
  for (ctl* b = behaviors; b; b = b->next)
    if (b->get_behavior_name().chars() == name) return b;
  return nullptr;
}

void element::style_behavior_names(tool::array<tool::string>& out) const {
  for (ctl* b = behaviors; b; b = b->next) {
    const tool::string n = b->get_behavior_name();
    if (n.length() && n[0] != ' ') out.push(n);
  }
}

bool element::attach_behavior(view* v, tool::slice<char> name) {
  // a behavior may take the element out of the tree as it attaches
  const tool::handle<element> hold(this);
  catch_up_first_style(this, v);
  const tool::handle<ctl> b = v ? v->create_behavior(this, name) : create_behavior(this, name);
  if (!b) return false;
  // A secondary behavior (a host's handler) goes behind a primary first
  // one, so that the control keeps answering first; anything else leads.
  if (b->is_secondary() && behaviors && !behaviors->is_secondary()) {
    b->next = behaviors->next;
    behaviors->next = b;
  } else {
    b->next = behaviors;
    behaviors = b;
  }
  if (!v || b->attach(*v, this)) return true;
  detach_behavior(v, b);
  // An element without a box (display: none here or above) is no fault of
  // the page: a behavior that needs the box is attached again once it shows.
  if (is_visible_to(v, nullptr) && is_displayed_to(v, nullptr)) {
    const tool::ustring who(describe());
    debug_printf(DEBUG_MARKUP, 2, "Creation of behavior %s was rejected by <%S> element. Wrong DOM model.\n",
                 tool::string(name).c_str(), who.c_str());
  }
  return false;
}

bool element::append_behavior(view* v, ctl* b) {
  if (!b) return false;
  const tool::handle<element> hold(this);
  const tool::handle<ctl> held(b);
  ctl* last = nullptr;
  for (ctl* c = behaviors; c; c = c->next) {
    if (c == b) return true;
    last = c;
  }
  b->next = nullptr;
  if (last)
    last->next = b;
  else
    behaviors = b;
  if (!v || b->attach(*v, this)) return true;
  // Callers hand in behaviors that take any element: a refusal is theirs
  // to mend, and the chain is left as it was.
  TOOL_REPORT("r");
  detach_behavior(v, b);
  return false;
}

bool element::detach_behavior(view* v, ctl* gone) {
  ctl* before = nullptr;
  for (ctl* b = behaviors; b; before = b, b = b->next) {
    if (b != gone) continue;
    const tool::handle<ctl> held(b);
    if (before)
      before->next = b->next;
    else
      behaviors = b->next;
    held->next = nullptr;
    if (v) held->detach(*v, this);
    return true;
  }
  return false;
}

void element::detach_behaviors(view* v) {
  // The chain leaves the element whole before any behavior hears of it, so
  // a behavior's detach sees an element without behaviors.
  tool::handle<ctl> chain = behaviors;
  behaviors = nullptr;
  while (chain) {
    const tool::handle<ctl> b = chain;
    chain = b->next;
    b->next = nullptr;
    if (v) b->detach(*v, this);
  }
}

bool element::detach_behavior_by_name(view* v, tool::slice<char> name) {
  for (ctl* b = behaviors; b; b = b->next)
    if (b->get_behavior_name().chars() == name && !b->is_persistent()) return detach_behavior(v, b);
  return false;
}

int element::behavior_count() const {
  int n = 0;
  for (const ctl* b = behaviors; b; b = b->next) ++n;
  return n;
}

ctl* element::behavior_at(int n) const {
  if (n < 0) return nullptr;
  ctl* b = behaviors;
  while (b && n--) b = b->next;
  return b;
}

tool::string element::first_behavior_name() const {
  return behaviors ? behaviors->get_behavior_name() : tool::string();
}

bool element::dispatch_to_behaviors(view* v, method_params& params) {
  if (!v) return false;
  const tool::handle<element> hold(this);
  if (handle_method_call(v, params)) return true;
  if (params.method == CLICK_METHOD_CALL && is_focusable(v)) v->set_focus_element(this, FOCUS_BY_PROGRAM, false);
  return false;
}

int element::behaviors_control_type() const {
  for (const ctl* b = behaviors; b; b = b->next) {
    const int t = b->get_ctl_type();
    if (t != CTL_NO_TYPE) return t;
  }
  return CTL_NO_TYPE;
}

int element::get_control_type() const {
  const int t = behaviors_control_type();
  if (t != CTL_NO_TYPE) return t;
  if (state.is_popup() && attributes.get(ATTR_ROLE) == u"tooltip") return CTL_TOOLTIP;
  if ((tag.val() == tag::T_INPUT || tag.val() == tag::T_WIDGET) && attributes.get(ATTR_TYPE) == u"hidden")
    return CTL_HIDDEN_INPUT;
  return 0;
}

int element::get_control_type_for(view* v) {
  get_style(v);
  return get_control_type();
}

namespace {

// Forgets, in the subtree, every visit mark equal to the broadcast's marker
// (a counter that wrapped may hand out a mark a node still carries).
void clear_subtree_marks(element* root, uint32_t marker) {
  tool::array<element*> pending;
  pending.push(root);
  while (pending.size()) {
    element* e = pending.pop();
    for (const tool::handle<node>& n : e->children) {
      if (n->visit_mark == marker) n->visit_mark = 0;
      if (n->is_element()) pending.push(static_cast<element*>(n.ptr()));
    }
  }
}

// One element of the broadcast whose children are being offered the event:
// its layout children first, then its element children the broadcast has
// not met.
struct broadcast_level {
  tool::handle<element> e;
  tool::array<tool::handle<element>> layout;
  int next = 0;
  bool dom_pass = false;
};

}  // namespace

bool element::post_behavior_event(view* v, event_behavior& evt) {
  const tool::handle<element> hold(this);
  auto takes = [&](element* e) { return evt.target.ptr() != e && e->on_behavior_event(v, evt); };
  if (takes(this)) return true;
  // One marker for the whole broadcast: an element met anywhere in it (a
  // wrapper's layout child that is also an element child of the wrapper's
  // parent, say) is not offered the event a second time.
  const uint32_t marker = new_visit_marker();
  clear_subtree_marks(this, marker);
  tool::array<broadcast_level> levels;
  auto enter = [&](element* e) {
    levels.size(levels.size() + 1);
    broadcast_level& l = levels.last();
    l.e = e;
    e->collect_layout_children(l.layout);
  };
  enter(this);
  while (levels.size()) {
    broadcast_level& l = levels.last();
    tool::handle<element> c;
    if (!l.dom_pass) {
      if (l.next < l.layout.size()) {
        c = l.layout[l.next++];
      } else {
        l.dom_pass = true;
        l.next = 0;
        continue;
      }
    } else {
      const child_list& kids = l.e->children;
      while (l.next < kids.size() && !c) {
        node* n = kids[l.next++].ptr();
        if (n->is_element() && n->visit_mark != marker) c = static_cast<element*>(n);
      }
      if (!c) {
        levels.pop(1);
        continue;
      }
    }
    c->visit_mark = marker;
    if (takes(c)) return true;
    enter(c);
  }
  return false;
}

}  // namespace html
