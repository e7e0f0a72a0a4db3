#include "engine/html/style/html_style_pool.h"

#include "engine/tool/tl_debug_output.h"

namespace html {

void dump_style_pool(const style_pool& pool) {
  tool::debug_output_printf(0, 0, "styles cached:%d allocated:%d \n----------------------------------------------\n",
                            pool.size(), style::live_count());
  tool::debug_output_printf(0, 0, "pool size: %d\n", pool.size());
  tool::debug_output_printf(0, 0, "hash table: size=%d\n", pool.bucket_count());
  tool::debug_output_printf(0, 0, "\tbuckets:\n");
  for (int i = 0; i < pool.bucket_count(); ++i) {
    tool::debug_output_printf(0, 0, " %d", pool.bucket_size(i));
    if (i % 10 == 9) tool::debug_output_printf(0, 0, "\n");
  }
  tool::debug_output_printf(0, 0, "\n");
}

}  // namespace html
