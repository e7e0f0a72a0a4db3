#include "engine/gool/gool_layer.h"

namespace gool {

layer::layer(graphics* g, path* clip_shape, uint8_t antialias) : gfx(g) {
  if (gfx) counted(gfx->push_clip_layer(clip_shape, antialias));
}

layer::layer(graphics* g, const rectf& area, uint8_t opacity, const graphics::filter_fn& content_filter) : gfx(g) {
  if (gfx) counted(gfx->push_layer(area, opacity, content_filter));
}

void layer::counted(bool accepted) {
  pushed = accepted;
  if (accepted) ++*gfx->layer_count();
}

layer::~layer() {
  if (!gfx || !pushed) return;
  // A state guard inside the layer's scope may already have closed it.
  if (*gfx->layer_count() <= 0) return;
  if (gfx->pop_layer()) --*gfx->layer_count();
}

}  // namespace gool
