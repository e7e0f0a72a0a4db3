#include "engine/xdomjs/modules/xenv_module.h"

#include <errno.h>
#include <spawn.h>
#include <sys/wait.h>
#include <uv.h>

#include "engine/html/view/html_application.h"
#include "engine/tool/tl_locale.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/tool/tl_url.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/modules/xmodule_gate.h"
#include "engine/xdomjs/modules/xpath_module.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xjs_errors.h"
#include "platform/base/pl_child_signals.h"

extern char** environ;

namespace dvjs::env_module {

using tool::slice;
using tool::ustring;

namespace {

// Children that exec started and nobody waits for; reaped at the next exec
// so that they do not stay behind as zombies.
tool::array<pid_t>& started_children() {
  static tool::array<pid_t> list;
  return list;
}

void reap_finished_children() {
  tool::array<pid_t>& list = started_children();
  for (int i = list.size(); i-- > 0;) {
    int status = 0;
    const pid_t r = waitpid(list[i], &status, WNOHANG);
    if (r == list[i] || (r < 0 && errno == ECHILD)) list.remove(i);
  }
}

ustring text_arg(JSContext* ctx, int argc, JSValueConst* argv, int i) {
  return i < argc ? from_js<ustring>(ctx, argv[i]) : ustring();
}

// A system string as a script function without arguments.
template <ustring (*F)()> JSValue js_text(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  try {
    return to_js<ustring>(ctx, F());
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

ustring language_name() {
  ustring lang, country;
  tool::get_language(lang, country, true);
  return lang;
}
ustring country_name() {
  ustring lang, country;
  tool::get_language(lang, country, true);
  return country;
}
ustring user_name() { return tool::get_user_name(); }
ustring machine_name() { return tool::get_computer_name(false); }
ustring domain_name() { return tool::get_computer_name(true); }

tool::array<ustring> program_arguments() {
  auto* a = dynamic_cast<html::application*>(gool::app());
  return a ? a->arguments() : tool::array<ustring>();
}

JSValue js_launch(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    const ustring target = text_arg(ctx, argc, argv, 0);
    if (!target.length()) return JS_FALSE;
    return JS_NewBool(ctx, tool::shell_open(target));
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

JSValue js_exec(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    if (argc < 1) throw om::type_error("no executable name");
    tool::array<ustring> args;
    for (int i = 0; i < argc; ++i) args.push(from_js<ustring>(ctx, argv[i]));
    return JS_NewInt32(ctx, exec(args));
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

JSValue js_home(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    return to_js<ustring>(ctx, home(text_arg(ctx, argc, argv, 0).chars()));
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

JSValue js_home_url(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    const ustring p = home(text_arg(ctx, argc, argv, 0).chars());
    return to_js<ustring>(ctx, ustring(tool::url::path_to_url(p.chars())));
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

ustring path_of_args(JSContext* ctx, int argc, JSValueConst* argv) {
  const tool::string name = argc > 0 ? from_js<tool::string>(ctx, argv[0]) : tool::string();
  return path(name.chars(), text_arg(ctx, argc, argv, 1).chars());
}

JSValue js_path(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    return to_js<ustring>(ctx, path_of_args(ctx, argc, argv));
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

JSValue js_path_url(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    const ustring p = path_of_args(ctx, argc, argv);
    return to_js<ustring>(ctx, ustring(tool::url::path_to_url(p.chars())));
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

JSValue js_variable(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    const tool::string name = argc > 0 ? from_js<tool::string>(ctx, argv[0]) : tool::string();
    if (argc < 2 || JS_IsUndefined(argv[1])) return to_js<ustring>(ctx, read_variable(name.c_str()));
    if (JS_IsNull(argv[1])) {
      uv_os_unsetenv(name.c_str());
      return JS_NewString(ctx, "");
    }
    if (!JS_IsString(argv[1])) throw om::type_error("string expected");
    const tool::string value = from_js<tool::string>(ctx, argv[1]);
    uv_os_setenv(name.c_str(), value.c_str());
    return JS_NewString(ctx, "");
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

JSValue js_arguments(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  const tool::array<ustring> args = program_arguments();
  JSValue arr = JS_NewArray(ctx);
  if (JS_IsException(arr)) return arr;
  for (int i = 0; i < args.size(); ++i) JS_SetPropertyUint32(ctx, arr, uint32_t(i), to_js<ustring>(ctx, args[i]));
  return arr;
}

int init_module(JSContext* ctx, JSModuleDef* m) {
  int n = 0;
  const JSCFunctionListEntry* list = functions(n);
  return init_listed_exports(ctx, m, list, n, false);
}

}  // namespace

int exec(const tool::array<ustring>& args) {
  reap_finished_children();
  if (!args.size()) return EINVAL;
  tool::array<tool::string> texts;
  for (int i = 0; i < args.size(); ++i) texts.push(tool::to_utf8(args[i]));
  tool::array<char*> vec;
  for (int i = 0; i < texts.size(); ++i) vec.push(const_cast<char*>(texts[i].c_str()));
  vec.push(nullptr);
  pid_t pid = 0;
  posix_spawnattr_t attr;
  const bool attributes = platform::child_spawn_attributes(&attr);
  const int rc = posix_spawnp(&pid, texts[0].c_str(), nullptr, attributes ? &attr : nullptr, vec.head(), environ);
  if (attributes) posix_spawnattr_destroy(&attr);
  if (rc != 0) return rc;
  started_children().push(pid);
  return 0;
}

ustring home(slice<char16_t> relpath) {
  ustring base = tool::get_home_dir(ustring());
  if (relpath.length && relpath[0] == u'/') relpath = relpath(1u);
  return path_module::normalize_segments((base + ustring(relpath)).chars());
}

ustring path(slice<char> name, slice<char16_t> relpath) {
  const int code = tool::known_folder_id(name);
  if (!code) throw om::type_error(tool::string::format("#%s is not a valid name", tool::string(name).c_str()));
  ustring folder = tool::get_known_folder(code);
  if (!relpath.length) return folder;
  // One separator between the folder and the relative path, whichever of
  // them brings it (most folders end in one).
  const bool folder_slash = folder.chars().ends_with(u'/');
  if (folder_slash && relpath[0] == u'/') relpath = relpath(1u);
  if (!folder_slash && relpath.length && relpath[0] != u'/') folder += u'/';
  folder += relpath;
  return path_module::normalize_segments(folder.chars());
}

ustring read_variable(const char* name) {
  size_t size = 4096;
  for (;;) {
    tool::array<char> buf(static_cast<int>(size));
    size_t got = size;
    const int rc = uv_os_getenv(name, buf.head(), &got);
    if (rc == UV_ENOBUFS) {
      size = got + 1;
      continue;
    }
    if (rc != 0) return ustring();
    return tool::utf8_to_ustring(slice<char>(buf.head(), uint32_t(got)));
  }
}

const JSCFunctionListEntry* functions(int& count) {
  static const JSCFunctionListEntry list[] = {
      JS_CFUNC_DEF("language", 0, js_text<&language_name>),
      JS_CFUNC_DEF("country", 0, js_text<&country_name>),
      JS_CFUNC_DEF("userName", 0, js_text<&user_name>),
      JS_CFUNC_DEF("machineName", 0, js_text<&machine_name>),
      JS_CFUNC_DEF("domainName", 0, js_text<&domain_name>),
      JS_PROP_STRING_DEF("OS", tool::get_os_name(), JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),
      JS_PROP_STRING_DEF("PLATFORM", tool::get_platform_name(), JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),
      JS_PROP_STRING_DEF("DEVICE", "desktop", JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),
      JS_CFUNC_DEF("launch", 1, js_launch),
      JS_CFUNC_DEF("exec", 1, js_exec),
      JS_CFUNC_DEF("home", 1, js_home),
      JS_CFUNC_DEF("homeURL", 1, js_home_url),
      JS_CFUNC_DEF("path", 2, js_path),
      JS_CFUNC_DEF("pathURL", 2, js_path_url),
      JS_CFUNC_DEF("variable", 2, js_variable),
      JS_CFUNC_DEF("arguments", 0, js_arguments),
  };
  count = int(sizeof list / sizeof *list);
  return list;
}

JSModuleDef* register_module(JSContext* ctx) {
  int n = 0;
  const JSCFunctionListEntry* list = functions(n);
  return register_gated_module(ctx, "@env", list, n, false, &init_module);
}

void register_slot(JSContext* ctx) { register_module(ctx); }

}  // namespace dvjs::env_module
