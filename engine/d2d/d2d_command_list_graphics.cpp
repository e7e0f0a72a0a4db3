/*
 * Records one drawing pass into a Direct2D command list and hands the finished list to its
 * gool::command_list as a pair of native objects. Construction builds everything in locals and
 * fills the members only once all of it exists, so a set `list` marks a pass that has begun.
 * recorded_list and recorded_device read the pair back later, and replay_recording uses the first
 * to draw the earlier recording while a new one is under way.
 */
#include "engine/d2d/d2d_command_list_graphics.h"

#include <new>

#include "engine/html/base/html_debug.h"
#include "engine/tool/tl_assert.h"

namespace d2d {

namespace {
constexpr uint32_t diagnostics_subsystem = 0, diagnostics_severity = 2;

// The cast answers null for an empty slot as well as for a native object of another type. The
// pointer is borrowed: it lives as long as the native_ref in the slot.
template <class I> I* native_of(const tool::handle<tool::resource>& r) {
  auto* n = dynamic_cast<native_ref<I>*>(r.ptr());
  return n ? n->object.get() : nullptr;
}
}  // namespace

ID2D1CommandList* recorded_list(gool::command_list* c) {
  return c ? native_of<ID2D1CommandList>(c->first_native) : nullptr;
}
ID2D1Device* recorded_device(gool::command_list* c) { return c ? native_of<ID2D1Device>(c->second_native) : nullptr; }

command_list_graphics::command_list_graphics(gool::graphics* parent, gool::command_list* c)
    : graphics(true), target_list(c) {
  const sizei size = c->dimension();
  auto* p = dynamic_cast<d2d::graphics*>(parent);
  ID2D1DeviceContext* pdc = p ? p->device_context() : nullptr;
  if (!pdc) return;
  com::asset<ID2D1Device> d;
  pdc->GetDevice(&d);
  if (!d) return;
  com::asset<ID2D1DeviceContext> context;
  if (FAILED(d->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &context)) || !context) return;
  com::asset<ID2D1CommandList> l;
  if (FAILED(context->CreateCommandList(&l)) || !l) return;
  list_device = d;
  list = l;
  set_target(context.get());
  // Read before the new list replaces it, so that before_finalize can put the context's own target
  // back.
  context->GetTarget(&saved_target);
  context->SetTarget(list.get());
  context->BeginDraw();
  set_box(recti(0, 0, size.x, size.y));
  reset_state();
}

void command_list_graphics::before_finalize() {
  if (list) {
    unwind();
    ID2D1DeviceContext* context = device_context();
    const HRESULT hr = context->EndDraw(nullptr, nullptr);
    if (FAILED(hr)) {
      TOOL_REPORT("SUCCEEDED(hr)");
      html::debug_printf(diagnostics_subsystem, diagnostics_severity, "drawing on command_list failure(A): 0x%x\n",
                         unsigned(hr));
    }
    // The order matters: drawing ends first, then the list is taken off the context, and only then
    // is it closed.
    context->SetTarget(saved_target.get());
    // A list that cannot close is still the pass's result: drawing it
    // shows what was recorded.
    list->Close();
    // When this allocation fails the slot becomes null, and recorded_list answers as for a list
    // that was never recorded.
    target_list->first_native = new (std::nothrow) native_ref<ID2D1CommandList>(list.get());
    target_list->second_native = new (std::nothrow) native_ref<ID2D1Device>(list_device.get());
  }
  // These run for a pass that never began too, where the assets are already empty.
  saved_target.reset();
  list_device.reset();
  list.reset();
  target_list = nullptr;
  graphics::before_finalize();
}

void command_list_graphics::discard_recording() {
  // Clearing the first slot is enough for recorded_list to answer null, so a later
  // replay_recording draws nothing. The device slot stays until the pass ends.
  if (target_list) target_list->first_native = nullptr;
}

void command_list_graphics::replay_recording() {
  // This is the previous pass's list, not `list`: the slot is replaced only in before_finalize.
  ID2D1CommandList* recorded = recorded_list(target_list);
  ID2D1DeviceContext* context = recorded ? device_context() : nullptr;
  if (!context) return;
  D2D1_MATRIX_3X2_F saved{};
  context->GetTransform(&saved);
  const D2D1_MATRIX_3X2_F identity{1, 0, 0, 1, 0, 0};
  context->SetTransform(&identity);
  context->DrawImage(recorded, nullptr, nullptr, D2D1_INTERPOLATION_MODE_LINEAR, D2D1_COMPOSITE_MODE_SOURCE_OVER);
  // Put back so that the pass goes on drawing under the transform it had set.
  context->SetTransform(&saved);
}

tool::handle<gool::graphics> draw_on_command_list(gool::graphics* parent, gool::image* img) {
  auto* c = img && img->is_command_list() ? dynamic_cast<gool::command_list*>(img) : nullptr;
  if (!parent || !c) return nullptr;
  tool::handle<command_list_graphics> g = new (std::nothrow) command_list_graphics(parent, c);
  if (!g || !g->recording()) return nullptr;
  return tool::handle<gool::graphics>(g.ptr());
}

}  // namespace d2d
