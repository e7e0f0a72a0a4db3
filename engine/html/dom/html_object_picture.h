// Whether an OBJECT element stands for a picture: its "data" names the
// picture, and it is one when its "type" is an image type ("image/" and a
// subtype, case and parameters aside) or, without a "type", when the data
// decode as one. An object without data, one of another type and one
// whose data failed to load or decode (it is incomplete while nothing is
// pending) shows its content instead. The style gives an object that
// stands for its picture the layout of picture elements.
#pragma once

#include "engine/html/base/html_names.h"

namespace html {

class element;

// The "data" attribute's name.
symbol_v object_data_attribute();
// The element is an OBJECT that stands for its picture.
bool object_shows_picture(const element* e);

}  // namespace html
