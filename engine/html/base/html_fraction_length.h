// html::make_fraction_length: a share of a whole as a "*" length (unit
// tool::value::sp) in thousandths, the form in which behaviors publish
// fractions to style sheets ("progress-percent": 0.5 is half done).
// The fraction is truncated to three decimals (0.7509 gives 0.750); a
// fraction whose thousandths lie outside the 32-bit range saturates, and
// NaN gives 0, so a published variable never holds an unreadable length.
#pragma once

#include "engine/tool/tl_value.h"

namespace html {

inline tool::value make_fraction_length(double fraction) {
  if (fraction != fraction) fraction = 0;
  constexpr double most = 2147483.0;
  if (fraction > most) fraction = most;
  if (fraction < -most) fraction = -most;
  return tool::value::make_length(fraction, tool::value::sp);
}

}  // namespace html
