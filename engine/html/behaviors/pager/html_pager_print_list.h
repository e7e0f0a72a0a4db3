// html::pager_print_list: which pages a pager's print job draws, one call
// of the job's page callback at a time.
//
// The print target adds a printer page for every callback it makes and
// asks again while the previous one answered "more". An empty list prints
// pages 1 to the page count (at least one page: a document not yet paged
// prints page 1 once). A list prints its 1-based entries in order,
// duplicates included, and ends at its first invalid entry (below 1 or
// beyond the page count): "more" looks at the next entry, so the job never
// asks for a page it would leave blank ([2, 9, 3] on 5 pages prints page 2
// alone). A list whose first entry is invalid starts no job (`can_start`).
//
// Cost: constant per call; the list is the caller's and must outlive the
// job.
#pragma once

#include "engine/tool/tl_array.h"

namespace html {

class pager_print_list {
 public:
  pager_print_list(const tool::array<int>& pages, int page_count) : pages_(pages), count_(page_count) {}

  struct step {
    int page = 0;       // the page to draw, 0 for none
    bool more = false;  // whether the job asks for another page
  };
  // The k-th callback (k from 1).
  step at(int k) const;
  // Whether the job prints anything at all.
  bool can_start() const { return pages_.size() == 0 || valid(pages_[0]); }

 private:
  bool valid(int page) const { return page >= 1 && page <= count_; }
  const tool::array<int>& pages_;
  int count_;
};

}  // namespace html
