// Fuzz target of the markup reader and tree builder: the input bytes are
// parsed as a document under a view whose loader serves the input itself
// for every include and style sheet (so includes nest into cycles and to
// the depth bound), then the tree is written back and the output parsed
// again, the input is inserted around an element in each of the six modes,
// and the positions of the tree are walked both ways. Every outcome must be
// a tree and diagnostics.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/markup/html_emit.h"
#include "engine/html/markup/html_istream.h"
#include "engine/html/markup/html_tree_builder.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/html/view/html_view.h"
#include "tests/support/fuzz_checks.h"

namespace {

// The headless view with a loader that answers every URL with the bytes
// under test, and no diagnostics kept.
class fuzz_view : public html::headless_view {
 public:
  explicit fuzz_view(tool::slice<unsigned char> bytes) : bytes(bytes) {}
  void add_to_update(html::element*, html::update_kind) override {}
  void request_update(html::element*, html::update_kind) override {}
  bool is_debug_mode() override { return false; }
  void output(uint32_t, uint32_t, tool::slice<char16_t>) override {}

  bool serve(html::request* rq) override {
    rq->data.clear();
    rq->data.push(bytes);
    rq->status = 200;
    rq->done = true;
    return true;
  }

  tool::slice<unsigned char> bytes;
};

void setup() {
  dravin_test::fuzz_checks();
  html::names_and_styles_init(true);
}

const tool::ustring url(u"file:///fuzz/index.htm");

tool::handle<html::document> new_document() {
  return new html::document(tool::string("file:///fuzz/index.htm"), html::tag_id(html::tag::T_HTML));
}

// Steps through every position of the tree forward, then back; the steps
// are bounded so that a walk that fails to progress ends.
void walk_positions(html::document* d) {
  html::bookmark bm = d->first_position();
  char16_t c;
  for (int i = 0; i < 200000 && bm.valid() && bm.advance(c); ++i) {
  }
  for (int i = 0; i < 200000 && bm.valid() && bm.retreat(c); ++i) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (setup(), true);
  (void)ready;
  const tool::slice<unsigned char> bytes(data, uint32_t(size));
  tool::handle<fuzz_view> v = new fuzz_view(bytes);

  tool::handle<html::document> d = new_document();
  d->set_view(v);
  {
    html::istream in(bytes, url);
    html::parse_document(v, in, d);
  }
  walk_positions(d);

  // What the tree writes must read back without harm.
  html::ostream_8 out;
  d->emit(out, nullptr);
  tool::handle<html::document> again = new_document();
  {
    html::istream in(tool::slice<unsigned char>(out.bytes), url);
    html::parse_document(nullptr, in, again);
  }

  // The input placed around an element of the tree, in each mode.
  for (int mode = 0; mode <= 5; ++mode) {
    tool::handle<html::element> target = d->first_element_child();
    if (!target) break;
    if (mode >= 3 && !target->parent_element()) break;
    html::istream in(bytes, url);
    html::insert_markup(v, in, d, target, mode);
  }
  walk_positions(d);

  {
    html::istream in(bytes, url);
    html::is_svg_markup(in);
  }
  again->release_context(nullptr);
  d->release_context(v);
  return 0;
}
