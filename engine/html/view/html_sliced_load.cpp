// A large untrusted document read and styled in slices (html_sliced_load.h).
#include "engine/html/view/html_sliced_load.h"

#include <chrono>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_walkers.h"
#include "engine/html/markup/html_istream.h"
#include "engine/html/markup/html_tree_builder.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/resources/html_trust.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/html/view/html_view.h"
#include "engine/html/view/html_view_registry.h"
#include "engine/tool/tl_async_io.h"

namespace html {

namespace {

using clock = std::chrono::steady_clock;

// How often the styling walk looks at the clock, in elements.
constexpr uint32_t clock_every = 32;

// The element after `e` in the walk over `d`: its first element child
// unless it is a nested document (which its own load reads and styles),
// else the next element after it.
element* walk_next(document* d, element* e) {
  if (e == d || !e->is_document())
    if (element* c = e->first_element_child()) return c;
  return next_element_after(d, e);
}

// Whether `e` (the document itself, an element of it, or a document nested
// in one of its frames) still stands in `d`.
bool stands_in(document* d, element* e) {
  if (e == d) return true;
  element* p = e->is_document() ? e->parent_element() : e;
  return p && p->get_document() == d;
}

}  // namespace

bool sliced_load::wanted(view* v, const document* d, uint32_t bytes) {
  return v && d && bytes >= threshold && !v->is_print_view() && document_trust(d) == trust::untrusted;
}

sliced_load::sliced_load(view* v, document* d, tool::slice<uint8_t> bytes, const tool::string& encoding,
                         unnamed_encoding unnamed, request* source)
    : view_(v), doc_(d), encoding_(encoding), unnamed_(unnamed) {
  const uint8_t* head = source ? source->data.head() : nullptr;
  if (head && bytes.start >= head && bytes.start + bytes.length <= head + source->data.size()) {
    source_ = source;
    bytes_ = bytes;
  } else {
    own_bytes_ = tool::array<uint8_t>(bytes);
    bytes_ = tool::slice<uint8_t>(own_bytes_.head(), uint32_t(own_bytes_.size()));
  }
}

sliced_load::~sliced_load() = default;

void sliced_load::start(std::function<bool()> still_wanted, std::function<void()> done) {
  if (phase_ != phase::idle) return;
  still_wanted_ = std::move(still_wanted);
  done_ = std::move(done);
  doc_->held_in_slices = true;
  doc_->loaded_in_slices = true;
  input_.reset(new istream(bytes_, tool::ustring(doc_->get_url().src)));
  if (encoding_.length())
    input_->set_charset(encoding_.chars());
  else if (unnamed_ == unnamed_encoding::utf8)
    input_->set_utf8();
  parse_.reset(new document_parse(view_, *input_, doc_));
  phase_ = phase::reading;
  queue_slice();
}

void sliced_load::cancel() {
  if (running()) end(false);
}

void sliced_load::queue_slice() {
  const tool::handle<sliced_load> self(this);
  tool::async::dispatch::current()->queue_task([self] { self->run_slice(); });
}

void sliced_load::run_slice() {
  if (!running()) return;
  const tool::handle<sliced_load> self(this);
  if (!still_wanted_ || !still_wanted_()) {
    end(false);
    return;
  }
  {
    current_view_guard current(view_);
    view_stack_guard on_stack(view_, doc_);
    event_scope scope(view_, nullptr);
    if (phase_ == phase::reading) {
      parse_slice slice;
      slice.deadline = clock::now() + std::chrono::milliseconds(slice_ms);
      if (!parse_->step(slice)) {
        queue_slice();
        return;
      }
      parse_->finish();
      parse_.reset();
      input_.reset();
      // What was styled while the document was read (its own element, say,
      // by a layout of its frame) took the sheets read so far: it is
      // styled anew, as after a whole parse.
      update_queue::restyle_subtree(doc_);
      phase_ = phase::styling;
      next_ = doc_.ptr();
      queue_slice();
      return;
    }
    if (!style_some(restarts_ <= 2)) {
      queue_slice();
      return;
    }
  }
  end(true);
}

bool sliced_load::style_some(bool bounded) {
  document* d = doc_;
  const clock::time_point deadline = clock::now() + std::chrono::milliseconds(slice_ms);
  for (uint32_t n = 1; next_; ++n) {
    element* e = next_;
    if (!stands_in(d, e)) {
      // Taken out of the document between two slices: the walk starts
      // again from the top (what it styled is passed over quickly).
      d->scripts_found.clear();
      d->classes_found.clear();
      d->title_found = nullptr;
      next_ = d;
      if (++restarts_ > 2) bounded = false;
      continue;
    }
    if (e != d && e->is_document()) {
      next_ = walk_next(d, e);
      continue;
    }
    const style* st = e->used_style(view_, d);
    if (e->tag.val() == tag::T_SCRIPT) d->scripts_found.push(tool::handle<element>(e));
    if (e->tag.val() == tag::T_TITLE && !d->title_found)
      if (element* p = e->parent_element(); p && p->tag.val() == tag::T_HEAD) d->title_found = e;
    if (st && (st->prototype.length() || st->aspect.items)) d->classes_found.push(tool::handle<element>(e));
    next_ = walk_next(d, e);
    if (bounded && n % clock_every == 0 && clock::now() >= deadline) return !next_;
  }
  return true;
}

void sliced_load::end(bool completed) {
  const tool::handle<sliced_load> self(this);
  phase_ = phase::ended;
  parse_.reset();
  input_.reset();
  next_ = nullptr;
  std::function<void()> done = std::move(done_);
  still_wanted_ = nullptr;
  done_ = nullptr;
  // Released: the empty box it was held in goes, and the next layout
  // lays out the document, whole or as far as it was read. Its style
  // stays: resolved again, its change would restyle every element below.
  doc_->held_in_slices = false;
  if (doc_->get_view() == view_.ptr() && doc_->has_layout()) view_->refresh_area(doc_, gool::geom::rect_t<int>());
  if (doc_->ldata && doc_->ldata.ptr() != element::null_layout_data()) doc_->ldata->reset();
  doc_->flags.bits &= ~EF_HAS_LAYOUT;
  // Nothing lays out what a held document holds; a layout made all the
  // same (by a measure that did not ask its document) goes too.
  for (element* c = doc_->first_element_child(); c; c = c->next_element_sibling()) c->drop_layout(nullptr);
  if (completed) {
    doc_->styled_in_slices = true;
    if (done) done();
  } else {
    doc_->scripts_found.clear();
    doc_->classes_found.clear();
  }
  source_ = nullptr;
  own_bytes_.clear();
  doc_ = nullptr;
  view_ = nullptr;
}

}  // namespace html
