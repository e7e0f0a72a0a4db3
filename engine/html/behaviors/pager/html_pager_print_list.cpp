/*
 * Answers each callback from its number alone and keeps no position between calls, so a repeated k
 * gives the same step.
 */
#include "engine/html/behaviors/pager/html_pager_print_list.h"

namespace html {

pager_print_list::step pager_print_list::at(int k) const {
  step s;
  if (pages_.size() == 0) {
    if (k < 1 || k > (count_ > 1 ? count_ : 1)) return s;
    s.page = k;
    s.more = k < count_;
    return s;
  }
  if (k < 1 || k > pages_.size() || !valid(pages_[k - 1])) return s;
  s.page = pages_[k - 1];
  s.more = k < pages_.size() && valid(pages_[k]);
  return s;
}

}  // namespace html
