// The tree behaviors: "tree" and "tree-view", single-selection lists whose
// options nest and expand, and "tree-checkmarks", a tree view whose
// options carry three-valued check marks.
//
// A node is an OPTION whose computed state has the node bit (it holds an
// OPTION child, or is expanded or collapsed); its caption is its first
// child element; options without the bit are leaves. A node expands and
// collapses through its own "expanded" / "collapsed" states (the style
// sheets decide what a collapsed node hides) and reports it with the
// posted "expand" (145) and "collapse" (144). What the keyboard walks:
// in "tree" the visible leaves and the captions of nodes (a caption
// stands for its node), in "tree-view" every visible OPTION. Right and
// Left expand and collapse (swapped under "isrtl"), a press on a node's
// icon toggles it without selecting, a double click on a caption toggles
// its node. Everything else is the select list's (html_ctl_select.h):
// expanding and collapsing select nothing, while Left that goes up to a
// node chooses it, as Up and Down choose what they reach.
//
// Check marks: unchecked (1), checked (2) and incomplete (3, "incomplete"
// state, read first). Toggling a node sets its whole enabled subtree, then
// every node above it is derived from its options: incomplete when they
// disagree; disabled options keep their marks and do not count. Attach, a
// set value and a content change derive every node from its leaves. The
// value is the list of the checked leaves' values. A toggle sends "change"
// (23) to the list before it posts "input" (6); setting the value is
// silent. UI thread only.
#pragma once

#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/behaviors/lists/html_ctl_select.h"

namespace html::behavior {

// The check states of tree_view_ctl::check_state.
enum check_state_code : int { CHECK_UNCHECKED = 1, CHECK_CHECKED = 2, CHECK_INCOMPLETE = 3 };

class tree_ctl : public select_ctl {
 public:
  tree_ctl();
  tool::string get_behavior_name() const override;
  bool on_key(view& v, element* e, event_key& evt) override;
  bool on_mouse(view& v, element* e, event_mouse& evt) override;
  bool on_option_mouse(view& v, element* list, event_mouse& evt, element* option) override;
  // The focus comes (by the keys, a script or the window's first focus)
  // to a tree without a current item: its chosen item (markup's
  // "selected"), else its first one, becomes current without being chosen,
  // as the desktop's trees put their cursor on a row, so a reader names
  // the item the keys are on and Down goes on to the next.
  bool on_focus(view& v, element* e, event_focus& evt) override;

  // The chosen item's value, where a node's caption gives its node's
  // "value" (or "key") when the node has one; a value set chooses the
  // first item giving it.
  bool get_value(view& v, element* e, tool::value& out) override;
  bool set_value(view& v, element* e, const tool::value& val) override;
  tool::value item_value(view& v, element* item);

  // A visible leaf OPTION, or the visible caption of a node.
  static bool is_tree_option(view& v, element* e);
  // Each answers whether it did something.
  bool expand(view& v, element* list, element* item, bool move);
  bool collapse(view& v, element* list, element* item, bool move);
  bool toggle(view& v, element* list, element* item, bool move);
  static bool is_caption_of_expanded_node(element* item);
};

class tree_view_ctl : public select_ctl {
 public:
  tree_view_ctl();
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_TREE_VIEW; }
  bool on_key(view& v, element* e, event_key& evt) override;
  bool on_mouse(view& v, element* e, event_mouse& evt) override;
  bool on_option_mouse(view& v, element* list, event_mouse& evt, element* option) override;
  // As tree_ctl's: the focus puts a tree view's cursor on an item.
  bool on_focus(view& v, element* e, event_focus& evt) override;

  // A visible OPTION, node or leaf.
  static bool is_tree_view_option(view& v, element* e);
  // The element itself or its nearest option-like ancestor below the list.
  static element* option_up(element* list, element* e);
  // 1 a node option, 2 another option-like element or the caption of one,
  // 0 anything else.
  static int icon_kind(element* icon);
  bool expand(view& v, element* list, element* option, bool move);
  bool collapse(view& v, element* list, element* option, bool move);
  bool toggle(view& v, element* list, element* option, bool move);

  // --- check marks (used by tree_checkmarks_ctl) -----------------------------------------
  static int check_state(element* option);
  // Changes the option's bits directly and restyles it; nothing when it
  // has that state already.
  void set_check_state(view& v, element* option, int state);
  // The first enabled option below the node (document order) in the state.
  element* find_by_check_state(view& v, element* node, int state);
  void update_node_check(view& v, element* node);
  // Derives every node below the root from its enabled options, bottom
  // up, without recursion; answers the root's derived state (unchecked
  // when nothing counts), leaving the root itself unchanged.
  int sync_check_states(view& v, element* root);
  void toggle_check(view& v, element* list, element* item);

 protected:
  // Where an option press goes when the tree view does not take it.
  virtual bool plain_option_mouse(view& v, element* list, event_mouse& evt, element* option) {
    return select_ctl::on_option_mouse(v, list, evt, option);
  }
};

class tree_checkmarks_ctl : public tree_view_ctl {
 public:
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_TREE_VIEW; }
  int selection_mode(view& v) const override { return SELECTION_CHECKMARKS; }
  bool attach(view& v, element* e) override;
  bool set_value(view& v, element* e, const tool::value& val) override;
  bool set_current(view& v, element* list, element* option, uint32_t key_state, bool select) override {
    return select_ctl::set_current(v, list, option, key_state, false);
  }
  element* get_current_option() const override { return _current_option.ptr(); }
  // "change" (23) sent to the list, the option in its element field.
  bool send_option_event(view& v, element* list, element* option, int reason) override;
  // "input" (6) posted, each one delivered.
  void notify_change(view& v, element* list, element* option, int reason) override;
  bool on_key(view& v, element* e, event_key& evt) override;
  bool on_behavior_event(view& v, element* e, event_behavior& evt) override;
  bool on_option_mouse(view& v, element* list, event_mouse& evt, element* option) override;

 protected:
  bool plain_option_mouse(view& v, element* list, event_mouse& evt, element* option) override {
    return checkmark_option_mouse(v, list, evt, option);
  }
};

// The factories of the three trees, made and registered by
// init_select_behaviors.
ctl_factory* make_tree_factory();
ctl_factory* make_tree_view_factory();
ctl_factory* make_tree_checkmarks_factory();

}  // namespace html::behavior
