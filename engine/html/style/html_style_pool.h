// The pool of computed styles: equal records kept once, found by their
// cached hash and confirmed field by field (tool::handle_pool over
// html::style). `purge` drops the records no element holds any more.
#pragma once

#include "engine/html/style/html_style_record.h"
#include "engine/tool/tl_handle_pool.h"

namespace html {

using style_pool = tool::handle_pool<style>;

// The pool's statistics through the debug output: "styles cached:%d
// allocated:%d" (the pooled records and all live records), a rule, then
// "pool size: %d", "hash table: size=%d", "\tbuckets:" and the size of
// every bucket, ten to a line.
void dump_style_pool(const style_pool& pool);

}  // namespace html
