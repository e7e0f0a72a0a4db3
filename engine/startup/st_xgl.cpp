/*
 * Builds one WebGL null, told from a plain null by its units.
 */
#include "engine/startup/st_xgl.h"

namespace xgl {

tool::value make_webgl_null_value() {
  tool::value v;
  v._type = tool::value::t_null;
  v._units = webgl_null_units;
  return v;
}

const tool::value webgl_null_value = make_webgl_null_value();

} // namespace xgl
