// The border layer's slot of html::element. The borders and box shadows
// are drawn by the border painter; until it is linked in, the slot draws
// nothing, so that the layer sequence runs with every layer in place.
#include "engine/html/html_element.h"

namespace html {

void element::draw_border(view* v, gool::graphics* gx, gool::geom::point_t<int> at) {}

} // namespace html
