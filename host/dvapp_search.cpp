#include "host/dvapp_search.h"

#include <sys/stat.h>

#include <cstdio>

#include "engine/tool/tl_sysinfo.h"
#include "host/dvapp_packed_exe.h"
#include "host/dvapp_signal.h"

namespace dravin {

namespace {

const char16_t* const start_names[] = {u"run.js",   u"dvapp.zip", u"dvapp.html", u"dvapp.htm",
                                       u"main.htm", u"main.html", u"index.htm",  u"index.html"};

}  // namespace

bool is_existing_file(const tool::ustring& path) {
  const tool::string p = tool::to_utf8(path);
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

search_result run_start_search(const search_input& in) {
  search_result out;
  bool found = false, script = false;
  tool::ustring start;

  // A. The attached archive. A damaged one is not started - it would show
  // what is left of its pages - and nothing starts in its place: a page
  // next to the program would run with the trust of the application. One
  // without a start file cannot be started: the search goes on as without
  // an archive, after a word on standard error.
  const bool attached = !in.attached.empty();
  const char* damage = in.attached_damaged ? "its end is cut off or has bytes after it"
                       : attached && !archive_is_intact(tool::slice<uint8_t>(in.attached.start, in.attached.length))
                           ? "it is cut short, out of place or has an item that does not decode"
                           : nullptr;
  if (damage) {
    std::fprintf(stderr, "dvapp: the archive attached to this program is damaged (%s); it is not started\n", damage);
    out.refused = true;
    out.exit_code = 1;
    return out;
  }
  if (attached && app_archive::instance().open(in.attached)) {
    if (app_archive::instance().get(u"run.js").length) {
      start = tool::ustring(u"this://app/run.js");
      found = script = true;
    } else {
      out.window = new dvapp(in.debug);
      for (const char16_t* doc : {u"this://app/main.htm", u"this://app/index.htm"})
        if (out.window->load_url(doc)) {
          out.start_file = tool::ustring(doc);
          return out;
        }
      std::fprintf(stderr, "dvapp: the archive attached to this program has no run.js, main.htm or index.htm\n");
    }
  }

  if (!found) {
    if (in.argc == 1) {
      // B. Start files next to the executable.
      for (const char16_t* name : start_names) {
        const tool::ustring candidate = in.home + tool::make_slice(name);
        if (!is_existing_file(candidate)) continue;
        start = candidate;
        found = true;
        script = tool::make_slice(name) == tool::make_slice(u"run.js");
        break;
      }
    } else {
      // C. The first argument that names a document or a script.
      for (int i = 1; i < in.argc; ++i) {
        const tool::ustring full = tool::get_absolute_path(tool::utf8_to_ustring(tool::make_slice(in.argv[i])));
        const bool doc = full.like(u"*.htm") || full.like(u"*.html");
        const bool js = !doc && full.like(u"*.js");
        if ((doc || js) && is_existing_file(full)) {
          start = full;
          found = true;
          script = js;
          break;
        }
      }
    }
  }

  if (!found) {
    // D. The built-in about application.
    if (!out.window) out.window = new dvapp(in.debug);
    app_archive::instance().open(in.about_image);
    out.start_file = tool::ustring(u"this://app/about.htm");
    out.window->load_url(out.start_file.c_str());
    return out;
  }

  // A file found goes to the engine by its full path: the engine's loads
  // make the URL of a name (api_load_file, DV_APP_RUN_SCRIPT).
  out.start_file = start;
  if (script) {
    // E. The script road: no window of the host's, so a close signal ends
    // the script's loop itself.
    out.script_road = true;
    close_signals_end_the_loop();
    out.exit_code = app_exec(DV_APP_RUN_SCRIPT, reinterpret_cast<uintptr_t>(out.start_file.c_str()),
                             reinterpret_cast<uintptr_t>(&archive_url_resolver));
    return out;
  }
  // F. The window road.
  if (!out.window) out.window = new dvapp(in.debug);
  out.window->load_url(out.start_file.c_str());
  return out;
}

}  // namespace dravin
