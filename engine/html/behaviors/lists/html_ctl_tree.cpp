/*
 * Builds the three tree behaviors on the shared option model: nested options open, close and, in
 * the last one, carry check marks. In "tree" an item is a leaf option or a node's caption, while
 * "tree-view" takes the option elements themselves, and "tree-checkmarks" extends it. Keys and
 * presses are first offered to expand, collapse, toggle or toggle_check, and what these do not
 * concern goes on to the list code in select_ctl. Expansion and check marks live in the options'
 * state bits, and the current and checked items in the weak records of select_ctl. Node marks are
 * derived from the options below them, so code that changes leaf marks must bring the nodes up to
 * date afterwards.
 */
#include "engine/html/behaviors/lists/html_ctl_tree.h"

#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_basic.h"

namespace html::behavior {

namespace {

// Null until the matching make function below has run; until then the behavior names come from the
// literal fallbacks.
ctl_factory* the_tree_factory = nullptr;
ctl_factory* the_tree_view_factory = nullptr;
ctl_factory* the_tree_checkmarks_factory = nullptr;

bool is_visible(view& v, element* e) { return e && e->is_displayed_to(&v, nullptr); }

bool is_expanded(element* e) { return e && (uint64_t(e->get_state()) & STATE_EXPANDED); }
// Tested apart from the expanded bit, because expand opens a node only when this bit is set; an
// item with neither bit is treated as having nothing to open.
bool is_collapsed(element* e) { return e && (uint64_t(e->get_state()) & STATE_COLLAPSED); }

// Null in, null out. Callers that want an enclosing node start from the parent, so that the option
// itself is not the match.
element* closest(view& v, element* e, const char16_t* selector) {
  return e ? find_closest_of(&v, e, tool::make_slice(selector), 0) : nullptr;
}

// Opens or closes a node and reports it. What the style sheets show of a
// node's options depends on its state, so its subtree's styles are
// resolved again.
void set_expansion(view& v, element* node, bool open) {
  node->set_state(&v, open ? STATE_EXPANDED : STATE_COLLAPSED);
  node->reset_styles_deep();
  v.add_to_update(node, UPDATE_RELAYOUT);
  // Posted, not sent, so handlers run after the new state and the update requests are in place.
  v.post_event(event_behavior(node, node, open ? EVENT_EXPAND : EVENT_COLLAPSE, 0), false);
}

// Makes the item current and chooses it, as a move by Up or Down does
// (Left up to a node moves through the tree as those keys do).
bool go_to(view& v, select_ctl& tree, element* list, element* item) {
  // With no item the result is false, which leaves the key untaken.
  if (!item) return false;
  tree.set_current(v, list, item, 0, true);
  tree.notify_change(v, list, item, OPTION_BY_KEY);
  return true;
}

// Whether the list mirrors its keys (the element's "isrtl" state).
bool is_rtl_list(element* e) { return (uint64_t(e->get_state()) & STATE_RTL) != 0; }

bool is_leaf_option(element* e) { return e && e->tag.val() == tag::T_OPTION && !select_ctl::is_node_option(e); }

}  // namespace

ctl_factory* make_tree_factory() { return the_tree_factory = new list_factory<tree_ctl>("tree"); }
ctl_factory* make_tree_view_factory() { return the_tree_view_factory = new list_factory<tree_view_ctl>("tree-view"); }
ctl_factory* make_tree_checkmarks_factory() {
  return the_tree_checkmarks_factory = new list_factory<tree_checkmarks_ctl>("tree-checkmarks");
}

tool::string tree_ctl::get_behavior_name() const { return factory_name(the_tree_factory, "tree"); }
tool::string tree_view_ctl::get_behavior_name() const { return factory_name(the_tree_view_factory, "tree-view"); }
tool::string tree_checkmarks_ctl::get_behavior_name() const {
  return factory_name(the_tree_checkmarks_factory, "tree-checkmarks");
}

// --- "tree" ---------------------------------------------------------------------------------------

tree_ctl::tree_ctl() { _is_option = &tree_ctl::is_tree_option; }

// Accepts a leaf option or the first content child of a node, and only while displayed. With a
// node holding the caption "Fruit" and the leaf "Apple", the items are the caption and Apple, not
// the option around them. Options that the style hides in a closed node drop out of navigation by
// the display test.
bool tree_ctl::is_tree_option(view& v, element* e) {
  if (!e) return false;
  if (e->tag.val() == tag::T_OPTION && !is_node_option(e)) return is_visible(v, e);
  element* p = e->parent_element();
  return is_node_option(p) && first_content_child(p) == e && is_visible(v, e);
}

// A node's caption stands for the node: the node's "value" (or "key") is
// the value the caption gives the tree, and a value set finds the node's
// caption.
tool::value tree_ctl::item_value(view& v, element* item) {
  element* p = item ? item->parent_element() : nullptr;
  // Only a node that has "value" or "key" speaks for its caption. A node with value="7" and the
  // caption "Fruit" gives 7 as the "as" type converts it; without either attribute the caption's
  // own value is used, as for a leaf.
  if (item && item->tag.val() != tag::T_OPTION && is_node_option(p) && first_content_child(p) == item &&
      (p->attributes.exists(symbol_v(ATTR_VALUE)) || p->attributes.exists(symbol_v(ATTR_KEY))))
    return option_value(v, _value_parser, p);
  return option_value(v, _value_parser, item);
}

bool tree_ctl::get_value(view& v, element* e, tool::value& out) {
  element* checked = _checked_option.ptr();
  // The record is weak, so a deleted option reads as nothing chosen and the value is undefined.
  out = checked ? item_value(v, checked) : tool::value();
  return true;
}

bool tree_ctl::set_value(view& v, element* e, const tool::value& val) {
  if (val.is_defined())
    for (element* o = walk_next(e, nullptr); o; o = walk_next(e, o)) {
      // Values match loosely, and the first match in document order wins when several items share
      // a value.
      if (!is_tree_option(v, o) || !item_value(v, o).equal(val, true)) continue;
      // Setting the value the tree already has leaves the marks and the current item untouched.
      if (o != _checked_option.ptr()) {
        // The guard must be up before the marks change, so that setting a value from code does not
        // report itself as a user's choice.
        const tool::auto_state<bool> quiet(_suppress_events, true);
        clear_selection(v, e, true);
        set_current(v, e, o, 0, true);
      }
      return true;
    }
  // Reached for an undefined value, or when no displayed item matches.
  return select_ctl::set_value(v, e, val);
}

bool tree_ctl::is_caption_of_expanded_node(element* item) {
  element* p = item ? item->parent_element() : nullptr;
  return p && first_content_child(p) == item && is_node_option(p) && (uint64_t(p->state) & STATE_EXPANDED);
}

// Works on a node's caption; a leaf is refused, so the opening arrow on it is not taken. A closed
// node opens and, with `move`, its caption becomes current without being chosen. On a node already
// open, `move` steps to the next item instead.
bool tree_ctl::expand(view& v, element* list, element* item, bool move) {
  if (!item || item->tag.val() == tag::T_OPTION) return false;
  // Held by a strong handle, since the node is used again after its state has changed.
  const tool::handle<element> node = closest(v, item, u"option:node");
  if (!is_strictly_inside(node, list)) return false;
  if (is_collapsed(node)) {
    set_expansion(v, node, true);
    if (move) set_current(v, list, first_content_child(node), 0, false);
    return true;
  }
  return move && move_current(v, list, OPTION_MOVE_NEXT, 0, OPTION_BY_MOUSE);
}

// Closes the node when the item is its caption; from any other item it goes up to the nearest open
// node instead. With Apple under an open Fruit, the first closing arrow chooses Fruit and the
// second closes it. The caption of a closed node goes up to the open node around it in the same
// way.
bool tree_ctl::collapse(view& v, element* list, element* item, bool move) {
  if (!item) return false;
  const tool::handle<element> node = closest(v, item, u"option:node:expanded");
  if (!is_strictly_inside(node, list)) return false;
  if (!is_caption_of_expanded_node(item)) {
    // Up to the node: a move as Up is, which chooses the node.
    return go_to(v, *this, list, first_content_child(node));
  }
  if (uint64_t(node->state) & STATE_EXPANDED) {
    set_expansion(v, node, false);
    if (move) set_current(v, list, first_content_child(node), 0, false);
    return true;
  }
  if (!move) return false;
  element* up = closest(v, node->parent_element(), u"option:node");
  if (!is_strictly_inside(up, list)) return false;
  return collapse(v, list, first_content_child(up), true);
}

// Only a node's caption toggles; for any other item nothing changes and the result is false.
bool tree_ctl::toggle(view& v, element* list, element* item, bool move) {
  element* p = item ? item->parent_element() : nullptr;
  if (!p || first_content_child(p) != item || !is_node_option(p)) return false;
  return is_expanded(p) ? collapse(v, list, item, move) : expand(v, list, item, move);
}

bool tree_ctl::on_key(view& v, element* e, event_key& evt) {
  if (evt.cmd() == KEY_DOWN && (evt.key_code == KEY_ARROW_RIGHT || evt.key_code == KEY_ARROW_LEFT)) {
    // The record holds the option weakly, so this handle keeps it alive while the tree changes.
    const tool::handle<element> cur = _current_option.ptr();
    // Right opens in a left-to-right list (true != false). In a mirrored list Right gives true !=
    // true and closes, while Left gives false != true and opens.
    const bool open = (evt.key_code == KEY_ARROW_RIGHT) != is_rtl_list(e);
    return open ? expand(v, e, cur, true) : collapse(v, e, cur, true);
  }
  return select_ctl::on_key(v, e, evt);
}

namespace {

// The focus that comes by anything but a click (which makes its own item
// current) to a list without a current item puts it on one.
void place_cursor(select_ctl& list, view& v, element* e, event_focus& evt, element* current) {
  // The target must be the list itself: focus arriving at an element inside it does not move the
  // cursor.
  if (evt.cmd() != FOCUS_IN || evt.target.ptr() != e || evt.cause == FOCUS_BY_CLICK || current) return;
  list.move_current(v, e, OPTION_MOVE_INITIAL, 0, OPTION_BY_KEY);
}

}  // namespace

bool tree_ctl::on_focus(view& v, element* e, event_focus& evt) {
  place_cursor(*this, v, e, evt, _current_option.ptr());
  return select_ctl::on_focus(v, e, evt);
}

bool tree_ctl::on_mouse(view& v, element* e, event_mouse& evt) {
  const uint32_t code = evt.cmd();
  element* icon = evt.icon_element;
  // A press on the node's own icon opens or closes it without moving the current item, and is
  // taken here, so the list code does not select by it.
  if ((code == MOUSE_DOWN || code == MOUSE_DOUBLE_CLICK) && is_node_option(icon))
    return toggle(v, e, first_content_child(icon), false);
  return select_ctl::on_mouse(v, e, evt);
}

bool tree_ctl::on_option_mouse(view& v, element* list, event_mouse& evt, element* option) {
  // The item is the caption, so the node is its parent. Unlike a press on the icon, this toggle
  // also makes the caption current.
  if (evt.cmd() == MOUSE_DOUBLE_CLICK && (evt.button_state & MOUSE_BUTTON_MAIN) &&
      is_node_option(option->parent_element()))
    return toggle(v, list, option, true);
  return select_ctl::on_option_mouse(v, list, evt, option);
}

// --- "tree-view" ----------------------------------------------------------------------------------

tree_view_ctl::tree_view_ctl() { _is_option = &tree_view_ctl::is_tree_view_option; }

bool tree_view_ctl::on_focus(view& v, element* e, event_focus& evt) {
  place_cursor(*this, v, e, evt, _current_option.ptr());
  return select_ctl::on_focus(v, e, evt);
}

// Nodes are items in their own right here, so expand and collapse receive the option and not its
// caption.
bool tree_view_ctl::is_tree_view_option(view& v, element* e) {
  return e && e->tag.val() == tag::T_OPTION && is_visible(v, e);
}

element* tree_view_ctl::option_up(element* list, element* e) {
  // Starts with the element itself and stops below the list; null when no option lies in between.
  for (; e && e != list; e = e->parent_element())
    if (is_option_like(e)) return e;
  return nullptr;
}

// Gives 1 for a node's own icon, 2 for a leaf's own icon or that of an option's first content
// child, and 0 for anything else.
int tree_view_ctl::icon_kind(element* icon) {
  if (!icon) return 0;
  if (is_option_like(icon)) return is_node_option(icon) ? 1 : 2;
  element* p = icon->parent_element();
  return is_option_like(p) && first_content_child(p) == icon ? 2 : 0;
}

// Opening leaves the current item where it is, since the node is the item itself. With `move`, a
// node that is already open passes the cursor to the next item.
bool tree_view_ctl::expand(view& v, element* list, element* option, bool move) {
  if (!is_node_option(option) || !is_strictly_inside(option, list)) return false;
  if (is_collapsed(option)) {
    set_expansion(v, option, true);
    v.add_to_update(list, UPDATE_RELAYOUT);
    return true;
  }
  return move && move_current(v, list, OPTION_MOVE_NEXT, 0, OPTION_BY_MOUSE);
}

bool tree_view_ctl::collapse(view& v, element* list, element* option, bool move) {
  if (!is_strictly_inside(option, list)) return false;
  if (is_expanded(option)) {
    set_expansion(v, option, false);
    v.add_to_update(list, UPDATE_RELAYOUT);
    return true;
  }
  if (!move) return false;
  // Starts above the option, so a closed node goes up to its parent node rather than finding
  // itself.
  element* node = closest(v, option->parent_element(), u"option:node");
  // An option at the top level has no node inside the list to go to, so the key is not taken.
  if (!is_strictly_inside(node, list)) return false;
  return go_to(v, *this, list, node);
}

bool tree_view_ctl::toggle(view& v, element* list, element* option, bool move) {
  // Leaves need no test here: one that is not expanded goes to expand, which refuses it.
  return is_expanded(option) ? collapse(v, list, option, move) : expand(v, list, option, move);
}

bool tree_view_ctl::on_key(view& v, element* e, event_key& evt) {
  if (evt.cmd() == KEY_DOWN && (evt.key_code == KEY_ARROW_RIGHT || evt.key_code == KEY_ARROW_LEFT)) {
    const tool::handle<element> cur = _current_option.ptr();
    const bool open = (evt.key_code == KEY_ARROW_RIGHT) != is_rtl_list(e);
    return open ? expand(v, e, cur, true) : collapse(v, e, cur, true);
  }
  return select_ctl::on_key(v, e, evt);
}

bool tree_view_ctl::on_mouse(view& v, element* e, event_mouse& evt) {
  element* icon = evt.icon_element;
  if (icon && is_option_like(icon)) {
    const uint32_t code = evt.cmd();
    // The toggle gets no `move`, so opening a node by its icon changes neither the current item
    // nor the selection.
    if ((code == MOUSE_DOWN || code == MOUSE_DOUBLE_CLICK) && is_node_option(icon)) return toggle(v, e, icon, false);
    // Releasing the button on a node's icon selects nothing.
    if (code == MOUSE_UP && icon_kind(icon) == 1) return true;
  }
  return select_ctl::on_mouse(v, e, evt);
}

bool tree_view_ctl::on_option_mouse(view& v, element* list, event_mouse& evt, element* option) {
  if (evt.cmd() == MOUSE_DOUBLE_CLICK && (evt.button_state & MOUSE_BUTTON_MAIN) && is_node_option(option)) {
    // A double click counts only on the caption of the option nearest to the target; elsewhere in
    // the node's box it is handled as an ordinary option event.
    element* node = option_up(list, evt.target);
    element* caption = is_node_option(node) ? first_content_child(node) : nullptr;
    if (caption && evt.target && evt.target->is_descendant_of(caption, true)) return toggle(v, list, option, true);
  }
  return plain_option_mouse(v, list, evt, option);
}

// --- check marks ----------------------------------------------------------------------------------

int tree_view_ctl::check_state(element* option) {
  const uint64_t s = uint64_t(option->get_state());
  // The incomplete bit is asked first, so it wins if an option carries both bits.
  if (s & STATE_INCOMPLETE) return CHECK_INCOMPLETE;
  return (s & STATE_CHECKED) ? CHECK_CHECKED : CHECK_UNCHECKED;
}

void tree_view_ctl::set_check_state(view& v, element* option, int state) {
  // An unchanged mark returns early, which spares the restyling when whole subtrees are walked.
  if (!option || check_state(option) == state) return;
  // Settles the state that comes from the attributes before the bits are written, so that a later
  // derivation does not replace the mark.
  option->init_state_from_attributes();
  switch (state) {
    // Each branch clears the bit it does not set, so checked and incomplete never stay together.
    case CHECK_UNCHECKED: option->state &= ~uint64_t(STATE_INCOMPLETE | STATE_CHECKED); break;
    case CHECK_CHECKED:
      option->state &= ~uint64_t(STATE_INCOMPLETE);
      option->state = ui_state_with(option->state, STATE_CHECKED);
      break;
    default:
      option->state &= ~uint64_t(STATE_CHECKED);
      option->state |= STATE_INCOMPLETE;
      break;
  }
  // The bits were written directly, past the element's state-change handling, so the styles must
  // be dropped here for the mark to show.
  restyle_option(v, option);
}

element* tree_view_ctl::find_by_check_state(view& v, element* node, int state) {
  // Searches the whole subtree but not the node itself, and passes over disabled options.
  for (element* e = walk_next(node, nullptr); e; e = walk_next(node, e))
    if (is_enabled_option(e) && check_state(e) == state) return e;
  return nullptr;
}

// Derives one node's mark from the enabled options at any depth below it: one checked and one
// unchecked give incomplete, all checked give checked, and none at all give unchecked. The marks
// of nested nodes count too, so the inner nodes must be updated before the outer ones.
void tree_view_ctl::update_node_check(view& v, element* node) {
  const bool checked = find_by_check_state(v, node, CHECK_CHECKED) != nullptr;
  const bool unchecked = find_by_check_state(v, node, CHECK_UNCHECKED) != nullptr;
  int state = CHECK_UNCHECKED;
  if (find_by_check_state(v, node, CHECK_INCOMPLETE) || (checked && unchecked))
    state = CHECK_INCOMPLETE;
  else if (checked)
    state = CHECK_CHECKED;
  set_check_state(v, node, state);
}

// Derives the mark of each enabled node below the root from its direct option children, and
// returns the root's derived state without writing it to the root.
int tree_view_ctl::sync_check_states(view& v, element* root) {
  // One frame per node being derived; a node's state is known once all
  // its children are, so the walk goes down and back up without recursion.
  struct frame {
    element* node;
    element* next_child;
    int all = 0, checked = 0, unchecked = 0;
  };
  auto derived = [](const frame& f) {
    // The order matters for a node without enabled options: all three counts are 0, both tests
    // would hold, and unchecked must win.
    if (f.unchecked == f.all) return int(CHECK_UNCHECKED);
    if (f.checked == f.all) return int(CHECK_CHECKED);
    return int(CHECK_INCOMPLETE);
  };
  auto count = [](frame& f, int state) {
    // An incomplete child raises only `all`. A node whose one child is incomplete has all 1,
    // checked 0, unchecked 0, matches neither test, and so becomes incomplete itself.
    ++f.all;
    if (state == CHECK_UNCHECKED) ++f.unchecked;
    if (state == CHECK_CHECKED) ++f.checked;
  };
  tool::array<frame> stack;
  stack.push(frame{root, root->first_element_child()});
  while (true) {
    frame& top = stack.last();
    element* child = top.next_child;
    if (!child) {
      // Copied before the pop, which ends the life of the entry.
      const frame done = stack.last();
      stack.pop();
      const int state = derived(done);
      if (!stack.size()) return state;
      set_check_state(v, done.node, state);
      count(stack.last(), state);
      continue;
    }
    // The place must advance before a push below: the push can move the stack's entries, after
    // which `top` must not be used, and the walk resumes here from the stored sibling.
    top.next_child = child->next_element_sibling();
    // Skips disabled options with all they contain, and children that are not options, such as a
    // node's caption; none of them counts toward the node.
    if (!is_enabled_option(child)) continue;
    if (is_node_option(child)) {
      stack.push(frame{child, child->first_element_child()});
    } else if (child->tag.val() == tag::T_OPTION) {
      const int state = check_state(child);
      set_check_state(v, child, state);
      count(top, state);
    }
  }
}

void tree_view_ctl::toggle_check(view& v, element* list, element* item) {
  // The item may be an element deep inside an option, such as the target of a click. The handle
  // keeps the option alive through the handlers that run below.
  const tool::handle<element> option = closest(v, item, u"option");
  if (!is_strictly_inside(option, list)) return;
  // An incomplete node becomes checked, and only a checked one is cleared.
  const int now = check_state(option) == CHECK_CHECKED ? CHECK_UNCHECKED : CHECK_CHECKED;
  if (is_node_option(option)) {
    // The new mark spreads to the enabled options at every depth; disabled ones keep theirs.
    for (element* e = walk_next(option, nullptr); e; e = walk_next(option, e))
      if (is_enabled_option(e)) set_check_state(v, e, now);
    set_check_state(v, option, now);
  } else if (option->tag.val() == tag::T_OPTION) {
    set_check_state(v, option, now);
  }
  // Goes from the innermost node outward, because each node's mark depends on the marks of the
  // nodes within it.
  for (element* up = option->parent_element(); up && up != list; up = up->parent_element())
    if (is_node_option(up)) update_node_check(v, up);
  // In these events the reason carries the new mark, 1 for checked and 0 otherwise.
  const int reason = now == CHECK_CHECKED ? 1 : 0;
  // Comes after all marks are settled, so a handler that reads the tree sees the final state.
  send_option_event(v, list, option, reason);
  notify_change(v, list, option, reason);
}

// --- "tree-checkmarks" ----------------------------------------------------------------------------

bool tree_checkmarks_ctl::attach(view& v, element* e) {
  attach_multiple(v, e, true);
  // Node marks follow from the leaves, so a node marked "selected" whose leaves are unchecked ends
  // up unchecked.
  sync_check_states(v, e);
  return true;
}

bool tree_checkmarks_ctl::set_value(view& v, element* e, const tool::value& val) {
  tool::auto_state<bool> quiet(_suppress_events, true);
  set_value_multiple(v, e, val);
  // Setting the value checks leaf options only; without this step the nodes would still show the
  // old marks.
  sync_check_states(v, e);
  return true;
}

bool tree_checkmarks_ctl::send_option_event(view& v, element* list, element* option, int reason) {
  // The guard silences this event and the posted one below, so a value set from code reaches no
  // change handler.
  if (_suppress_events) return false;
  event_behavior evt(option, list, EVENT_CHANGE, reason);
  return v.send_event(evt);
}

void tree_checkmarks_ctl::notify_change(view& v, element* list, element* option, int reason) {
  if (_suppress_events || !option) return;
  // Posted, so it arrives after the change event, which toggle_check sends first.
  v.post_event(event_behavior(option, option, EVENT_VALUE_CHANGED, reason), false);
}

bool tree_checkmarks_ctl::on_key(view& v, element* e, event_key& evt) {
  if (evt.cmd() == KEY_DOWN && evt.key_code == KEY_SPACE) {
    const tool::handle<element> cur = _current_option.ptr();
    // Without a current option Space is left to the inherited keys.
    if (cur) {
      toggle_check(v, e, cur);
      return true;
    }
  }
  return tree_view_ctl::on_key(v, e, evt);
}

bool tree_checkmarks_ctl::on_behavior_event(view& v, element* e, event_behavior& evt) {
  if (evt.cmd() == EVENT_BUTTON_CLICK) {
    const tool::handle<element> target = evt.target;
    toggle_check(v, e, target);
    // The click is taken even when its target lies in no option of this list, in which case
    // nothing is toggled.
    return true;
  }
  // Options added or removed change what the nodes above them should show, so the marks are
  // derived again before the inherited handling.
  if (evt.cmd() == EVENT_CONTENT_CHANGE) sync_check_states(v, e);
  return tree_view_ctl::on_behavior_event(v, e, evt);
}

bool tree_checkmarks_ctl::on_option_mouse(view& v, element* list, event_mouse& evt, element* option) {
  if (evt.cmd() == MOUSE_DOWN && (evt.button_state & MOUSE_BUTTON_MAIN) && evt.icon_element) {
    // A node carries its mark on its caption, since the node's own icon opens and closes it; a
    // leaf carries the mark on its own icon.
    const bool node_mark = is_node_option(option) && first_content_child(option) == evt.icon_element;
    const bool leaf_mark = is_leaf_option(option) && option == evt.icon_element;
    if (node_mark || leaf_mark) {
      // Taking the press here keeps it from also being handled as an ordinary press on the option.
      toggle_check(v, list, option);
      return true;
    }
  }
  return tree_view_ctl::on_option_mouse(v, list, evt, option);
}

}  // namespace html::behavior
