#include "engine/win/win_heap_return.h"

#include "engine/html/style/html_master_styles.h"
#include "engine/jsengine/dvjs_collector.h"
#include "engine/xdomjs/xjs_handles.h"

namespace mswin {

void give_back_window_styles() { html::purge_stock_style_pools(); }

void give_back_window_memory() {
  // The thread's runtime, while it stands (it ends with the main window).
  if (JSRuntime* rt = dvjs::current_rt()) JS_GiveBackFreeMemory(rt);
  JS_GiveBackFreeHeapPages();
}

}  // namespace mswin
