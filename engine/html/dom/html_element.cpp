#include "engine/html/dom/html_element.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_class_words.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element_extras.h"
#include "engine/html/dom/html_object_picture.h"
#include "engine/html/layout/html_floats_ctx.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_first_style_wait.h"
#include "engine/html/view/html_animation.h"
#include "engine/html/view/html_view.h"

namespace html {

css_content::~css_content() = default;

namespace {

// Elements whose last reference went while another element of this thread
// was being destroyed. Releasing a subtree's root then destroys the subtree
// one element after the other, without a nested call per level.
thread_local tool::array<element*>* dying = nullptr;

tool::ustring lowered(tool::ustring s) {
  s.to_lower();
  return s;
}

}  // namespace

// --- storage ---------------------------------------------------------------------------------
namespace {

// The weak proxy of an element made by new stands in front of it in the
// same block, so that the first weak link to the element (its first
// child's parent link) allocates nothing. The block goes with the last of
// the two to go: the element (operator delete) or the proxy (the last
// weak handle let go, once the element cleared it). The proxy's `holders`
// counts them; a proxy that never took its element (a construction that
// failed before the element's own) counts only the element's storage.
class element_proxy final : public tool::weak::proxy {
 public:
  element_proxy() : proxy(nullptr), holders(1) {}
  // The last weak handle went: the proxy lets go of the block it heads.
  void finalize() override;
  std::atomic<int32_t> holders;
};

// The block's size in front of the element, keeping the element at the
// alignment the heap gives.
constexpr size_t element_front =
    (sizeof(element_proxy) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);

element_proxy* block_of(void* element_storage) {
  return reinterpret_cast<element_proxy*>(static_cast<char*>(element_storage) - element_front);
}

void let_go_block(element_proxy* b) {
  if (b->holders.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  b->~element_proxy();
  std::free(b);
}

void element_proxy::finalize() { let_go_block(this); }

// The storage operator new handed out last on this thread and its size,
// until an element constructor in it takes its proxy.
thread_local char* fresh_storage = nullptr;
thread_local size_t fresh_size = 0;

}  // namespace

void* element::operator new(size_t size) {
  void* raw = std::malloc(element_front + size);
  if (!raw) throw std::bad_alloc();
  new (raw) element_proxy();
  fresh_storage = static_cast<char*>(raw) + element_front;
  fresh_size = size;
  return fresh_storage;
}

void element::operator delete(void* p) {
  if (!p) return;
  // Storage whose construction failed before the element's own is no
  // longer fresh.
  if (p == fresh_storage) fresh_storage = nullptr;
  let_go_block(block_of(p));
}

void element::take_front_proxy() {
  char* at = reinterpret_cast<char*>(this);
  if (!fresh_storage || at < fresh_storage || at >= fresh_storage + fresh_size) return;
  element_proxy* b = block_of(fresh_storage);
  fresh_storage = nullptr;
  // Nothing else sees the block yet: plain stores.
  b->holders.store(2, std::memory_order_relaxed);
  b->_wptr = static_cast<tool::weakable*>(this);
  _p_ptr = b;
}

// --- construction ----------------------------------------------------------------------------
element::element(tag_id t)
    : tag(t),
      state(0),
      style_state_mask(0),
      flags{0, 0, 0, -1, {0, 0}},
      ldata(null_layout_data()),
      c_style(null_style()),
      cascaded_style(null_style()),
      prev_style(null_style()),
      shown_style(null_style()),
      style_words{0, 0} {
  take_front_proxy();
  TOOL_ASSERT(tag.is_defined());
}

element::element(tool::reclass_t, tag_id t)
    : node(tool::reclass),
      tool::weakable(tool::reclass),
      style_provider(tool::reclass),
      state_provider(tool::reclass),
      event_target(tool::reclass),
      tag(tool::reclass),
      optional_word(tool::reclass),
      attributes(tool::reclass),
      class_cache(tool::reclass),
      children(tool::reclass),
      lang_cache(tool::reclass),
      theme_cache(tool::reclass),
      positioned_parent(tool::reclass),
      ldata(tool::reclass),
      c_style(tool::reclass),
      cascaded_style(tool::reclass),
      prev_style(tool::reclass),
      shown_style(tool::reclass),
      behaviors(tool::reclass),
      style_set(tool::reclass),
      rare(tool::reclass) {
  TOOL_ASSERT(tag.is_defined());
  theme_cache.clear();
  positioned_parent = nullptr;
  optional_word = tool::byte_v();
}

// The layout record lets go first, then every child leaves, from the last
// to the first; the members follow in the reverse of their order.
element::~element() {
  if (ldata) ldata->on_element_release(this);
  for (int i = children.size() - 1; i >= 0; --i) children[i]->remove_from(this);
  attributes.observer = nullptr;
}

layout_data* element::null_layout_data() {
  static layout_data* const none = [] {
    layout_data* d = new layout_data;
    d->add_ref();
    return d;
  }();
  return none;
}

void element::finalize() {
  if (dying) {
    // Weak links to the element read null from now on, as if it were gone.
    if (_p_ptr) _p_ptr->ptr(nullptr);
    if (parent.links_in()) note_tree_edit();
    dying->push(this);
    return;
  }
  tool::array<element*> queue;
  dying = &queue;
  element* e = this;
  for (;;) {
    delete e;
    if (!queue.size()) break;
    e = queue.pop();
  }
  dying = nullptr;
}

namespace {

// One element of the release walk: the children it still has to visit, and
// the view that shows it, which its children take instead of walking up to
// their document (each such walk made releasing a chain cost its length
// squared).
struct release_frame {
  tool::handle<element> e;
  tool::array<tool::handle<node>> children;
  int32_t next = 0;
  view* shown = nullptr;
};

// The walk that is running on this thread, if any: an element released
// while it runs (a child, or one an attached resource lets go of) leaves
// its children to it instead of recursing, so a chain a million deep
// releases without a stack frame per level.
thread_local tool::array<release_frame>* release_walk = nullptr;

// Runs a walk of its own, the one it interrupts (if any) put back however
// it ends.
struct release_walk_scope {
  tool::array<release_frame>* outer = release_walk;
  explicit release_walk_scope(tool::array<release_frame>* own) { release_walk = own; }
  ~release_walk_scope() { release_walk = outer; }
  release_walk_scope(const release_walk_scope&) = delete;
  release_walk_scope& operator=(const release_walk_scope&) = delete;
};

// What goes after the children: the attached resources and the functions
// of animations scripts started belong to the same context.
void release_after_children(element* e, void* reason) {
  for (const tool::handle<tool::resource>& x : e->extras()) x->on_context_release(reason);
  for (animation* a = e->animations(); a; a = a->next.ptr()) a->release_script_values();
}

}  // namespace

void element::release_context(void* reason) {
  if (flags.bits & EF_CONTEXT_RELEASED) return;
  flags.bits |= EF_CONTEXT_RELEASED;
  node::release_context(reason);
  // A document answers its own view; any other element the view of its
  // parent's document, which the walk already holds when the parent is
  // the element it is visiting.
  const bool visited =
      release_walk && release_walk->size() && !is_document() && parent_element() == release_walk->last().e.ptr();
  view* v = visited ? release_walk->last().shown : get_view();
  // script handlers belong to the context too: the element's own and those
  // it holds in its view's global list
  handlers = nullptr;
  if (v && v->global_handlers) {
    tool::array<tool::handle<subscription>>& list = v->global_handlers->subscriptions;
    for (int i = list.size() - 1; i >= 0; --i)
      if (list[i]->owner.ptr() == this) list.remove(i);
  }
  // the subtree's objects belong to the same context
  release_frame own;
  own.e = this;
  own.children = children.copy();
  own.shown = v;
  if (release_walk) {
    release_walk->push(std::move(own));
    return;
  }
  tool::array<release_frame> walk;
  walk.push(std::move(own));
  const release_walk_scope running(&walk);
  while (walk.size()) {
    release_frame& top = walk.last();
    if (top.next < top.children.size()) {
      const tool::handle<node> c = top.children[top.next++];
      // A document releases its script context after its tree: it runs its
      // own walk to the end before the call returns.
      if (c->is_document()) {
        const release_walk_scope nested(nullptr);
        c->release_context(reason);
      } else {
        c->release_context(reason);
      }
      continue;
    }
    const tool::handle<element> done = top.e;
    walk.pop();
    release_after_children(done, reason);
  }
}

void element::note_subscription(int32_t group, int32_t code) {
  if (group != 0x100) return;
  switch (code & ~0x8000) {  // the sinking forms as well
    case 33: flags.bits |= EF_WANTS_SIZE_CHANGE; break;
    case 17:
      // a visibility notice compares with the previous record
      catch_up_first_style(this, nullptr);
      flags.bits |= EF_WANTS_VISUAL_STATE_CHANGE;
      break;
    case 21: flags.bits |= EF_WANTS_CONTENT_CHANGE; break;
    default: break;
  }
}

// --- identity ---------------------------------------------------------------------------------
tool::string element::node_name() const { return tag::symbol_name(tag); }

tool::string element::to_string() const { return tagged_string("Element"); }

bool element::is_replaced() const {
  switch (tag.val()) {
    case tag::T_BR:
    case tag::T_BUTTON:
    case tag::T_SELECT:
    case tag::T_HR:
    case tag::T_IMG:
    case tag::T_IFRAME:
    case tag::T_FRAME:
    case tag::T_PICTURE:
    case tag::T_ICON: return true;
    // An object that stands for its picture is one as an image is.
    case tag::T_OBJECT: return object_shows_picture(this);
    default: return false;
  }
}

tool::string element::tagged_string(const char* kind) const {
  tool::string s(kind);
  s += '(';
  s += node_name().chars();
  const tool::string id(attributes.get(ATTR_ID));
  if (id.length()) {
    s += '#';
    s += id.chars();
  }
  const tool::string cls(attributes.get(ATTR_CLASS));
  tool::slice<char> rest = cls.chars();
  while (rest.length) {
    uint32_t n = 0;
    while (n < rest.length && rest.start[n] != ' ') ++n;
    if (n) {
      s += '.';
      s += tool::slice<char>(rest.start, n);
    }
    rest = tool::slice<char>(rest.start + n, rest.length - n);
    while (rest.length && rest.start[0] == ' ') rest = tool::slice<char>(rest.start + 1, rest.length - 1);
  }
  s += ')';
  return s;
}

tool::string element::describe() const {
  tool::string s = node_name();
  const tool::string id(attributes.get(ATTR_ID));
  if (id.length()) {
    s += '#';
    s += id.chars();
  }
  const tool::string cls(attributes.get(ATTR_CLASS));
  if (cls.length()) {
    s += '.';
    s += cls.chars();
  }
  return s;
}

node* element::find_by_uid(int32_t id) {
  tool::array<node*> pending;
  pending.push(this);
  while (pending.size()) {
    node* n = pending.pop();
    if (n->uid == id) return n;
    if (!n->is_element()) continue;
    element* e = static_cast<element*>(n);
    // The pseudo-elements count themselves, not what they hold.
    if (css_content* gc = e->generated_content())
      for (element* p : {gc->before.ptr(), gc->after.ptr(), gc->marker.ptr(), gc->shade.ptr()})
        if (p && p->uid == id) return p;
    for (const tool::handle<node>& c : e->children) pending.push(c);
  }
  return nullptr;
}

bool element::is_popup_capable() const { return is_visible() || tag.val() == tag::T_MENU || tag.val() == tag::T_POPUP; }

bool element::is_inside_svg() const {
  for (const element* p = parent_element(); p; p = p->parent_element())
    if (p->is_svg()) return true;
  return false;
}

bool element::is_table_cell() const {
  const element* lp = layout_parent();
  return (lp && lp->is_table_row()) || tag.val() == tag::T_TD || tag.val() == tag::T_TH;
}

bool element::is_body() const {
  const element* p = parent_element();
  return tag.val() == tag::T_BODY && p && p->is_document();
}

bool element::is_geometry_attribute(symbol_v name) {
  const int n = name.val();
  return n == ATTR_WIDTH || n == ATTR_HEIGHT || n == ATTR_X || n == ATTR_Y;
}

bool element::query_behaviors() {
  for (ctl* b = behaviors; b; b = b->next) {
    bool empty = false;
    if (b->is_empty(this, empty)) return empty;
  }
  for (const tool::handle<node>& c : children)
    if (!c->is_insignificant()) return false;
  return true;
}

bool element::ask_behaviors(tool::handle<element>& out) {
  for (ctl* b = behaviors; b; b = b->next)
    if (b->get_focus_delegate(this, out)) return true;
  return false;
}

void element::collect_text(view*, tool::array<char16_t>& out) {
  // The text the "content" property makes is what the element shows.
  const css_content* pc = generated_content();
  if (pc && pc->generated)
    pc->generated->append_text(out, true);
  else
    append_text(out, true);
}

bool element::has_text(view* v) {
  tool::array<char16_t> text;
  collect_text(v, text);
  return text.size() > 0;
}

bool element::visit_nodes(node_visitor& vis) {
  const css_content* pc = generated_content();
  if (pc && pc->before && vis.visit(pc->before.ptr())) return true;
  for (int i = 0; i < children.size(); ++i)
    if (vis.visit(children[i].ptr())) return true;
  return pc && pc->after && vis.visit(pc->after.ptr());
}

// A write reads the attributes' state first: marking the state taken
// before that would lose "disabled", "readonly" and "checked" for good.
void element::set_state(ui_state bits) {
  init_state_from_attributes();
  state = ui_state_with(state, bits);
  flags.bits |= EF_STATE_INITIALIZED;
}

void element::clear_state(ui_state bits) {
  init_state_from_attributes();
  state = ui_state_without(state, bits);
  flags.bits |= EF_STATE_INITIALIZED;
}

// --- content ---------------------------------------------------------------------------------
tool::ustring element::get_text() const {
  tool::array<char16_t> out;
  append_text(out, false);
  return tool::ustring(tool::slice<char16_t>(out));
}

namespace {

// Whether the text of an element is that of its children: always with
// `all`; else unless the element is one unit to the caret - an atomic
// element holding only text (a BUTTON's label) is read through, one
// holding elements (a SELECT's options) gives its value.
bool text_descends(const element* e, bool all) {
  if (all || !const_cast<element*>(e)->is_caret_atomic()) return true;
  if (!e->children.size()) return false;
  for (const tool::handle<node>& c : e->children)
    if (c->is_element()) return false;
  return true;
}

}  // namespace

void element::append_text(tool::array<char16_t>& out, bool all) const {
  // Depth first in child order, with a stack of the nodes still to visit.
  tool::array<const node*> pending;
  pending.push(this);
  while (pending.size()) {
    const node* n = pending.pop();
    if (!n->is_element()) {
      if (!n->is_comment()) n->append_text(out, all);
      continue;
    }
    const element* e = static_cast<const element*>(n);
    if (e->tag.val() == tag::T_BR) {
      out.push(u'\r');
      out.push(u'\n');
      continue;
    }
    if (const tool::ustring* alt = e->attributes.value_of(symbol_v(ATTR_ALT))) {
      out.push(alt->chars());
      continue;
    }
    if (!text_descends(e, all)) {
      if (const tool::ustring* value = e->attributes.value_of(symbol_v(ATTR_VALUE))) out.push(value->chars());
      continue;
    }
    for (int i = e->children.size() - 1; i >= 0; --i) pending.push(e->children[i]);
  }
}

bool element::contains(const node* n) const { return n && n->is_descendant_of(this, false); }

node* element::first_child() const { return children.size() ? children.first().ptr() : nullptr; }

node* element::last_child() const { return children.size() ? children.last().ptr() : nullptr; }

// --- child numbering and navigation ------------------------------------------------------------
void element::number_children() const {
  if (flags.bits & EF_CHILDREN_NUMBERED) return;
  // a fragment is made by the engine, yet scripts count and index its children
  if ((flags.bits & EF_IS_SYNTHETIC) && !is_fragment_root()) return;
  const_cast<element*>(this)->renumber_children();
}

void element::renumber_children() {
  flags.bits |= EF_CHILDREN_NUMBERED;
  children.set_bases(0, 0);
  int32_t elements = 0;
  for (int i = 0; i < children.size(); ++i) {
    node* c = children[i];
    c->slot = i;
    if (c->is_element()) static_cast<element*>(c)->flags.element_slot = elements++;
  }
}

int32_t element::numbered_element_index() const {
  const element* p = parent_element();
  return p ? flags.element_slot - p->children.element_base() : flags.element_slot;
}

element* element::first_element_child() const {
  // A list without holes is numbered here; one with holes (rows being
  // moved) is numbered by the reads of element indexes, and its first
  // child is read without closing them.
  if (!children.has_holes()) number_children();
  if (children.size() && children.first() && children.first()->is_element())
    return static_cast<element*>(children.first().ptr());
  for (const tool::handle<node>& c : children)
    if (c->is_element()) return static_cast<element*>(c.ptr());
  return nullptr;
}

element* element::last_element_child() const {
  if (children.size() && children.last() && children.last()->is_element())
    return static_cast<element*>(children.last().ptr());
  for (int i = children.size() - 1; i >= 0; --i)
    if (children[i]->is_element()) return static_cast<element*>(children[i].ptr());
  return nullptr;
}

element* element::next_element_sibling() const {
  const element* p = parent_element();
  if (!p) return nullptr;
  const int at = index();
  if (at < 0) return nullptr;
  for (int i = at + 1; i < p->children.size(); ++i)
    if (p->children[i]->is_element()) return static_cast<element*>(p->children[i].ptr());
  return nullptr;
}

element* element::prev_element_sibling() const {
  const element* p = parent_element();
  if (!p) return nullptr;
  const int at = index();
  if (at < 0) return nullptr;
  for (int i = tool::min(at, p->children.size()) - 1; i >= 0; --i)
    if (p->children[i]->is_element()) return static_cast<element*>(p->children[i].ptr());
  return nullptr;
}

// --- cloning -----------------------------------------------------------------------------------
tool::handle<element> element::shallow_clone(bool with_attributes) const {
  tool::handle<element> e = new element(tag);
  if (with_attributes) {
    e->attributes = attributes;
    e->state = state;
  }
  return e;
}

namespace {

// What a copy keeps of its source beyond tag and attributes: the state bits
// a copy may carry (ui_state::clone_mask), whether the engine made it, and
// the mark that its state is set, so that attaching it keeps that state.
void copy_clone_marks(const element* from, element* to) {
  to->state = ui_state::clone_mask(from->state);
  to->flags.bits = (to->flags.bits & ~(EF_IS_SYNTHETIC | EF_CHILDREN_NUMBERED)) | (from->flags.bits & EF_IS_SYNTHETIC) |
                   EF_STATE_INITIALIZED;
}

}  // namespace

tool::handle<element> element::clone_element(bool with_attributes, bool deep) const {
  tool::handle<element> root = shallow_clone(with_attributes);
  copy_clone_marks(this, root);
  if (!deep) return root;
  // Pairs of (source, copy) whose children are still to be copied.
  tool::array<tool::pair<const element*, element*>> pending;
  pending.push(tool::pair<const element*, element*>(this, root));
  while (pending.size()) {
    const tool::pair<const element*, element*> p = pending.pop();
    for (const tool::handle<node>& c : p.first->children) {
      tool::handle<node> copy;
      if (c->is_element() && !c->is_document()) {  // a nested document copies itself
        const element* ce = static_cast<const element*>(c.ptr());
        tool::handle<element> e = ce->shallow_clone(with_attributes);
        copy_clone_marks(ce, e);
        pending.push(tool::pair<const element*, element*>(ce, e));
        copy = e.ptr();
      } else {
        copy = c->clone();
      }
      copy->attach(p.second, p.second->children.size());
      p.second->children.push(copy);
    }
  }
  return root;
}

bool element::is_layout_descendant_of(view* v, const element* other, bool include_self) const {
  if (!other) return false;
  for (const element* e = include_self ? this : layout_parent(); e; e = e->find_layout_parent(v))
    if (e == other) return true;
  return false;
}

tool::handle<node> element::clone() const { return clone_element(true, true).ptr(); }

// --- inherited attributes ----------------------------------------------------------------------
namespace {

enum inherited { LANG, THEME };

tool::ustring& cache_of(element* e, inherited what) { return what == LANG ? e->lang_cache : e->theme_cache; }

// The cached answer "none": an empty cache means "not asked yet", and an
// element under a chain that answers nothing would otherwise walk the whole
// chain again at every question (each new child of a deep chain built by
// script asks once: quadratic). A noncharacter no attribute value names a
// language or theme by.
const tool::ustring& no_answer() {
  static const tool::ustring none(u"\uFFFF");
  return none;
}

// The inherited "lang" or "theme" of an element: its own attribute, else
// what the popup's owner or the layout parent answers, up to the document,
// which answers for itself. A walk up the chain that caches the answer on
// every element it passed.
tool::ustring inherited_value(element* start, inherited what) {
  const symbol_v attr(what == LANG ? ATTR_LANG : ATTR_THEME);
  tool::array<element*> passed;
  tool::ustring found;
  bool cache = true;
  // "None" is kept only as a document answered it: a detached chain asked
  // now may be attached under an answer later.
  bool settled = false;
  for (element* e = start; e;) {
    if (e != start && e->is_document()) {
      // A document adds what its view knows (the system language, the
      // window's theme) to its own rule.
      found = what == LANG ? e->get_lang() : e->get_theme();
      settled = true;
      break;
    }
    const tool::ustring& cached = cache_of(e, what);
    if (!cached.is_empty()) {
      if (cached != no_answer()) found = cached;
      settled = true;
      break;
    }
    const tool::ustring own = lowered(e->attributes.get(attr));
    if (!own.is_empty()) {
      cache_of(e, what) = own;
      found = own;
      break;
    }
    passed.push(e);
    element* next = e->layout_parent();
    const bool ask_owner = (e->state & STATE_POPUP) && (what == LANG || !e->parent_element());
    if (ask_owner) {
      view* v = e->get_view();
      if (!v) {
        cache = false;  // a popup without a view answers empty, for now
        break;
      }
      if (element* o = v->popup_owner_of(e)) {
        if (passed.get_index(o) >= 0) break;  // an owner inside its own popup
        next = o;
      }
    }
    e = next;
  }
  if (cache && (settled || !found.is_empty()))
    for (element* e : passed) cache_of(e, what) = found.is_empty() ? no_answer() : found;
  return found;
}

}  // namespace

tool::ustring element::get_lang() { return inherited_value(this, LANG); }

tool::ustring element::get_theme() { return inherited_value(this, THEME); }

// --- positions ---------------------------------------------------------------------------------
bookmark element::first_position() const { return bookmark(const_cast<element*>(this), 0, false); }

bookmark element::last_position() const {
  return bookmark(const_cast<element*>(this), tool::max(0, children.size() - 1), true);
}

bool element::is_start_position(const bookmark& bm) const {
  TOOL_ASSERT(bm.node.ptr() == this);
  return bm.pos.val() == 0 && !bm.after;
}

bool element::is_end_position(const bookmark& bm) const {
  TOOL_ASSERT(bm.node.ptr() == this);
  return bm.pos.val() == tool::max(0, children.size() - 1) && bm.after;
}

// --- style, layout and updates -----------------------------------------------------------------

void element::reset_style() {
  // A reset of an element that waits for its first resolution undoes
  // that resolution once it is made (html_first_style_wait.h).
  if (flags.layout_bits & LF_FIRST_STYLE_WAITS) flags.layout_bits |= LF_FIRST_STYLE_RESET;
  // An element with nothing resolved or made from its style (new, or reset
  // and not asked for since; a moved subtree is mostly that) has only its
  // flags, scrollbars and a style set taken over to reset.
  const style* blank = null_style();
  if (!(flags.bits & EF_KEEP_STYLES) && c_style.ptr() == blank && cascaded_style.ptr() == blank && !behaviors &&
      !generated_content() && !theme_cache.length()) {
    if (style_set && style_set->element != this) style_set = nullptr;
    reset_scrollbars();
    flags.bits &= ~EF_INHERITED_STATE_VALID;
    flags.layout_bits &= ~LF_MARKER_PLACED;
    return;
  }
  // Children whose first resolution waits take this record while it
  // stands: the record they would have had is resolved before it goes.
  if (!(flags.bits & EF_KEEP_STYLES)) catch_up_waiting_children(this, nullptr);
  // A style set taken over from an ancestor is looked up again; the
  // element's own stays.
  if (style_set && style_set->element != this) style_set = nullptr;
  // ::before, ::after and ::marker are made again from the next style (the
  // ::shade and the "content" text stay).
  if (css_content* gc = generated_content()) {
    tool::handle<element>* const pseudo[] = {&gc->before, &gc->after, &gc->marker};
    for (tool::handle<element>* h : pseudo)
      if (*h) {
        // The pointer over a dropped pseudo-element is still over its owner,
        // which takes the hover: else the view would lose its hover chain and
        // the owner never hear that the pointer left it.
        if (view* v = get_view(); v && v->get_hover_element() == h->ptr()) v->set_hover_element(this);
        (*h)->release_context(nullptr);
        *h = nullptr;
      }
  }
  if (behaviors) behaviors->on_style_reset(this);
  // The scrollbars' part styles and the theme's answers follow the style.
  reset_scrollbars();
  theme_cache = tool::ustring();
  flags.bits &= ~EF_INHERITED_STATE_VALID;
  flags.layout_bits &= ~LF_MARKER_PLACED;
  if (!(flags.bits & EF_KEEP_STYLES)) {
    c_style = null_style();
    cascaded_style = null_style();
  }
  // A float, or a box that carries one, may paint elsewhere with its next
  // style.
  note_restyle(this);
}

bool element::on_style_applied(view* v) {
  // Every element of the layout subtree, without recursion; a document
  // below keeps its own bindings.
  tool::array<tool::handle<element>> pending;
  pending.push(this);
  while (pending.size()) {
    const tool::handle<element> e = pending.pop();
    const style* s = e->used_style(v);
    if (v && s && (s->prototype.length() || s->aspect.items)) v->notify_style_changed(e, nullptr);
    tool::array<tool::handle<element>> children;
    e->collect_layout_children(children);
    for (int i = children.size() - 1; i >= 0; --i)
      if (!children[i]->is_document()) pending.push(children[i]);
  }
  return false;
}

void element::reset_styles_deep() {
  tool::array<element*> pending;
  pending.push(this);
  while (pending.size()) {
    element* e = pending.pop();
    e->reset_style();
    for (const tool::handle<node>& c : e->children)
      if (c->is_element()) pending.push(static_cast<element*>(c.ptr()));
  }
}

void element::request_update(view* v, update_kind kind) {
  if (v) v->request_update(this, kind);
}

// --- popups --------------------------------------------------------------------------------------

bool element::set_popup_owner(element* e) {
  if (!e || !e->is_connected()) return false;
  links().popup_owner = e;
  return true;
}

element::rare_fields& element::links() {
  if (!rare) rare = new rare_fields;
  return *rare;
}

void element::set_airborn(airborn_ctx* a) {
  if (a || rare) links().airborn = a;
}

void element::set_size_overrides(size_override_record* r) {
  if (r || rare) links().size_overrides = r;
}

void element::set_generated_content(css_content* c) {
  if (c || rare) links().generated_content = c;
}

void element::set_runtime_style(style_prop_map* m) {
  if (m) catch_up_first_style(this, nullptr);
  if (m || rare) links().runtime_style = m;
  // A row a script hid and showed again keeps no record of rare fields
  // that holds nothing.
  if (!m && rare && !rare->popup_owner.ptr() && !rare->event_parent.ptr() && !rare->airborn && !rare->size_overrides &&
      !rare->generated_content && !rare->animations && !rare->stacking_owner.ptr() && !rare->extras.size())
    rare = nullptr;
}

style_prop_map* element::own_runtime_style() {
  style_prop_map* m = runtime_style();
  if (m && !m->shared) return m;
  tool::handle<style_prop_map> own(m ? new style_prop_map(*m) : new style_prop_map);
  own->shared = false;
  set_runtime_style(own);
  return own;
}

void element::set_animations(animation* a) {
  if (a) catch_up_first_style(this, nullptr);
  if (a || rare) links().animations = a;
}

void element::set_stacking_owner(element* e) {
  if (e || rare) links().stacking_owner = e;
}

const tool::array<tool::handle<tool::resource>>& element::extras() const {
  static const tool::array<tool::handle<tool::resource>> none;
  return rare ? rare->extras : none;
}

bool would_loop(const element* e, const node* n) {
  if (e == n) return true;
  if (!n->is_element() || !static_cast<const element*>(n)->children.size()) return false;
  return e->is_descendant_of(n, false);
}

tool::handle<element> create_element(tag_id t) {
  tool::handle<element> e = new element(t);
  e->flags.bits |= EF_IS_SYNTHETIC;
  return e;
}

}  // namespace html
