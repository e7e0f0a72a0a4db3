#include "host/dvapp_arguments.h"

namespace dravin {

tool::array<tool::value> host_arguments;

}  // namespace dravin
