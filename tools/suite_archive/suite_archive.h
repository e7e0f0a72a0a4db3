// The shared archives of the conformance suites: where the shared test data
// keeps them, and their unpacking into a build tree.
//
// A suite is unpacked once per version of its archive (its size and time)
// into a folder of its own below `base`; the folder appears whole (the
// archive is unpacked beside it and renamed into place), so runs at once in
// one build tree never see a half unpacked suite nor remove each other's
// files. Older versions, and what an interrupted run left, are removed.
// Only the `tar` program on the path is run (with -xJf).
#pragma once

#include <string>

namespace suite_archive {

// The path of `name` ("test262/test262-dev.tar.xz") in the shared test
// data: DRAVIN_SHARED_DIR when set, else the folder "shared" beside the
// checkout at `repo_dir`.
std::string shared_path(const std::string& repo_dir, const std::string& name);

struct unpacked {
  std::string root;     // `base`/VERSION/`top`, empty when not unpacked
  bool absent = false;  // the archive is not there (the run is skipped)
  std::string message;  // why `root` is empty
};

// Unpacks `archive` below `base`; `top` is the folder the archive holds and
// `marker` a path inside it ("harness") whose presence says it is whole.
unpacked unpack(const std::string& archive, const std::string& base, const std::string& top, const std::string& marker);

}  // namespace suite_archive
