// The idle step and the windowless script run.
#include "engine/xdomjs/xidle.h"

#include "engine/tool/tl_async_io.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xjs_runtime.h"

namespace dvjs {

void idle_step() {
  // whether I/O work remains does not matter here: the loop comes back
  if (tool::async::dispatch* d = tool::async::dispatch::current()) d->drain();
  run_pending_jobs(xruntime::current().rt, idle_job_batch);
}

int exec_script_file(tool::slice<char> location, bootstrap_context::script_loader loader) {
  tool::handle<bootstrap_context> c(new bootstrap_context(std::move(loader)));
  c->load_script(location);
  c->close();
  return application_exit_code();
}

}  // namespace dvjs
