/*
 * Locates a suite's archive and provides an unpacked copy of its present version below a base
 * folder. The version names the destination, so a finished copy is recognised by its marker and
 * reused without starting tar. Otherwise a child process unpacks into a folder named after this
 * process, which is then renamed into place. The sweep of other folders comes last, once the
 * destination has its marker.
 */
#include "tools/suite_archive/suite_archive.h"

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace suite_archive {

std::string shared_path(const std::string& repo_dir, const std::string& name) {
  const char* env = getenv("DRAVIN_SHARED_DIR");
  const std::string shared = env && *env ? std::string(env) : repo_dir + "/../shared";
  return shared + "/" + name;
}

unpacked unpack(const std::string& archive, const std::string& base, const std::string& top,
                const std::string& marker) {
  unpacked out;
  struct stat st;
  if (stat(archive.c_str(), &st) != 0) {
    out.absent = true;
    out.message = "the suite archive " + archive + " is absent";
    return out;
  }
  // An archive of 1000 bytes with time 50 gives "1000-50", so a new time alone also leads to a
  // fresh unpacking.
  const std::string version = std::to_string(st.st_size) + "-" + std::to_string(st.st_mtime);
  const std::string dest = base + "/" + version;
  const std::string inside = "/" + top + "/" + marker;
  std::error_code ec;
  if (!fs::exists(dest + inside, ec)) {
    fs::create_directories(base, ec);
    const std::string partial = base + "/.unpacking-" + std::to_string(getpid());
    fs::remove_all(partial, ec);
    fs::create_directories(partial, ec);
    pid_t pid = fork();
    if (pid == 0) {
      execlp("tar", "tar", "-xJf", archive.c_str(), "-C", partial.c_str(), (char*)nullptr);
      // Reached only when tar could not be started; 127 makes the parent's status check fail.
      _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        !fs::exists(partial + inside, ec)) {
      fs::remove_all(partial, ec);
      out.message = "cannot unpack " + archive + " into " + partial;
      return out;
    }
    // a run that finished first has put the same version in place: use its
    if (rename(partial.c_str(), dest.c_str()) != 0) fs::remove_all(partial, ec);
    if (!fs::exists(dest + inside, ec)) {
      out.message = "cannot put the suite in place at " + dest;
      return out;
    }
  }
  // Everything else in `base` is deleted, so nothing unrelated may be kept there.
  for (const auto& e : fs::directory_iterator(base, ec)) {
    const std::string name = e.path().filename().string();
    if (name == version) continue;
    if (name.compare(0, 11, ".unpacking-") == 0) {
      const long pid = atol(name.c_str() + 11);
      // Signal 0 only probes the process; EPERM means that it exists but belongs to another user.
      if (pid > 0 && (kill(pid_t(pid), 0) == 0 || errno == EPERM)) continue;  // still unpacking
    }
    std::error_code ignored;
    fs::remove_all(e.path(), ignored);
  }
  out.root = dest + "/" + top;
  return out;
}

}  // namespace suite_archive
