#include "platform/shell/pl_shell.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/base/pl_memory.h"
#include "platform/base/pl_text.h"
#include "tests/platform/env_guard.h"
#include "tests/platform/fake_opener.h"

namespace {

using dravin_test::env_guard;
using dravin_test::fake_opener;
using dravin_test::scratch_dir;

// Cleared for each fake home, so that the settings of whoever runs the tests cannot change the
// expected paths.
const char* const xdg_variables[] = {"XDG_DESKTOP_DIR",  "XDG_DOCUMENTS_DIR", "XDG_DOWNLOAD_DIR", "XDG_MUSIC_DIR",
                                     "XDG_PICTURES_DIR", "XDG_VIDEOS_DIR",    "XDG_DATA_HOME",    "XDG_CONFIG_HOME"};

// A fake home with no XDG variables and an empty configuration folder.
struct fake_home {
  env_guard env;
  scratch_dir dir;
  std::string home;
  fake_home() {
    home = dir.path() + "/home";
    // This runs before the sets below, because XDG_CONFIG_HOME is in the list too and would
    // otherwise be cleared again.
    for (const char* v : xdg_variables) env.unset(v);
    env.set("HOME", home);
    env.set("XDG_CONFIG_HOME", dir.path() + "/config");
  }
  // Until a case calls this, the folder XDG_CONFIG_HOME names is not created here, so the defaults
  // apply.
  void user_dirs(const std::string& text) {
    std::filesystem::create_directories(dir.path() + "/config");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next folder lookup.
    std::ofstream(dir.path() + "/config/user-dirs.dirs") << text;
  }
};

std::string folder(int csidl) {
  WCHAR buffer[MAX_PATH];
  if (!SHGetSpecialFolderPathW(nullptr, buffer, csidl, FALSE)) return "<none>";
  return platform::to_utf8(buffer);
}

std::string downloads() {
  PWSTR path = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, &path);
  std::string r = hr == S_OK && path ? platform::to_utf8(path) : "<none>";
  // The path is the caller's to free, after the text has been copied out. CoTaskMemFree accepts
  // null, so the failure case needs no branch.
  CoTaskMemFree(path);
  return r;
}

TEST(PlatformFolders, DefaultsUnderHome) {
  fake_home f;
  const std::string& h = f.home;
  EXPECT_EQ(folder(CSIDL_DESKTOP), h + "/Desktop");
  EXPECT_EQ(folder(CSIDL_DESKTOPDIRECTORY), h + "/Desktop");
  EXPECT_EQ(folder(CSIDL_PERSONAL), h + "/Documents");
  EXPECT_EQ(folder(CSIDL_MYMUSIC), h + "/Music");
  EXPECT_EQ(folder(CSIDL_MYVIDEO), h + "/Videos");
  EXPECT_EQ(folder(CSIDL_MYPICTURES), h + "/Pictures");
  EXPECT_EQ(folder(CSIDL_PROFILE), h);
  EXPECT_EQ(folder(CSIDL_APPDATA), h + "/.local/share");
  EXPECT_EQ(downloads(), h + "/Downloads");
  // Folders that do not depend on the user.
  EXPECT_EQ(folder(CSIDL_PROGRAM_FILES), "/usr/bin");
  EXPECT_EQ(folder(CSIDL_SYSTEM), "/usr/lib");
  EXPECT_EQ(folder(CSIDL_DRIVES), "<none>");  // a virtual folder without a path
  EXPECT_EQ(folder(0x7777), "<none>");
}

TEST(PlatformFolders, VariablesWinAndRelativeOnesAreIgnored) {
  fake_home f;
  f.env.set("XDG_DOCUMENTS_DIR", "/data/docs/");
  f.env.set("XDG_DATA_HOME", "/data/share");
  f.env.set("XDG_DOWNLOAD_DIR", "/data/dl");
  f.env.set("XDG_MUSIC_DIR", "relative/music");  // not absolute: ignored
  f.env.set("XDG_PICTURES_DIR", "");
  EXPECT_EQ(folder(CSIDL_PERSONAL), "/data/docs");  // no trailing "/"
  EXPECT_EQ(folder(CSIDL_APPDATA), "/data/share");
  EXPECT_EQ(downloads(), "/data/dl");
  EXPECT_EQ(folder(CSIDL_MYMUSIC), f.home + "/Music");
  EXPECT_EQ(folder(CSIDL_MYPICTURES), f.home + "/Pictures");
}

TEST(PlatformFolders, UserDirsFile) {
  fake_home f;
  // The c after the second accented letter is written \x63, since a plain c would be read as one
  // more hex digit of \xA9. The rows also cover leading blanks, a trailing slash and escaped
  // quotes.
  f.user_dirs(
      "# written by xdg-user-dirs-update\n"
      "XDG_DOWNLOAD_DIR=\"$HOME/T\xC3\xA9l\xC3\xA9\x63harg\x65ments\"\n"
      "  XDG_PICTURES_DIR=\"/srv/pictures/\"\n"
      "XDG_MUSIC_DIR=\"music\"\n"    // neither "$HOME/..." nor absolute: ignored
      "XDG_VIDEOS_DIR=\"$HOME/\"\n"  // the home folder itself
      "XDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\"\"\n"
      "XDG_DOCUMENTS_DIR=\"$HOME/old\"\n"
      "XDG_DOCUMENTS_DIR=\"$HOME/new\"\n");  // the later line wins, as in a shell
  EXPECT_EQ(downloads(), f.home + "/T\xC3\xA9l\xC3\xA9\x63harg\x65ments");
  EXPECT_EQ(folder(CSIDL_MYPICTURES), "/srv/pictures");
  EXPECT_EQ(folder(CSIDL_MYMUSIC), f.home + "/Music");
  // "$HOME/" loses its trailing slash and leaves exactly the home folder.
  EXPECT_EQ(folder(CSIDL_MYVIDEO), f.home);
  EXPECT_EQ(folder(CSIDL_DESKTOP), f.home + "/My \"Desk\"");
  EXPECT_EQ(folder(CSIDL_PERSONAL), f.home + "/new");
  // A variable still wins over the file.
  f.env.set("XDG_PICTURES_DIR", "/elsewhere");
  EXPECT_EQ(folder(CSIDL_MYPICTURES), "/elsewhere");
}

TEST(PlatformFolders, HomeFromThePasswordDatabaseWhenUnset) {
  fake_home f;
  f.env.unset("HOME");
  // The expected home is that of the real user running the test, as the fake one is no longer
  // named anywhere.
  const struct passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  std::string home = pw->pw_dir;
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  EXPECT_EQ(folder(CSIDL_PROFILE), home);
  // A relative HOME counts as unset, so the answer stays the one from the password database.
  f.env.set("HOME", "not/absolute");
  EXPECT_EQ(folder(CSIDL_PROFILE), home);
}

TEST(PlatformFolders, APathThatDoesNotFitFails) {
  fake_home f;
  // One slash and MAX_PATH letters are MAX_PATH + 1 units, too long even without the terminator.
  f.env.set("XDG_DOCUMENTS_DIR", "/" + std::string(MAX_PATH, 'd'));
  EXPECT_EQ(folder(CSIDL_PERSONAL), "<none>");
  // With MAX_PATH at 260 this is 1 + 258 = 259 units, and the terminator takes the last place.
  f.env.set("XDG_DOCUMENTS_DIR", "/" + std::string(MAX_PATH - 2, 'd'));  // exactly fills the buffer
  EXPECT_EQ(folder(CSIDL_PERSONAL).size(), MAX_PATH - 1);
}

TEST(PlatformFolders, KnownFolderPathOnlyForDownloads) {
  fake_home f;
  const KNOWNFOLDERID other = {0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};
  // The starting value only has to be non-null, so that the check below shows the call itself
  // cleared it.
  PWSTR path = reinterpret_cast<PWSTR>(&f);  // must come back null
  EXPECT_EQ(SHGetKnownFolderPath(other, 0, nullptr, &path), E_INVALIDARG);
  EXPECT_EQ(path, nullptr);
  EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, nullptr), E_INVALIDARG);
}

TEST(PlatformPaths, RelativeUnlessRooted) {
  EXPECT_FALSE(PathIsRelativeW(u"/"));
  EXPECT_FALSE(PathIsRelativeW(u"/a/b"));
  EXPECT_TRUE(PathIsRelativeW(u"a/b"));
  EXPECT_TRUE(PathIsRelativeW(u"./a"));
  EXPECT_TRUE(PathIsRelativeW(u"C:\\a"));  // no drive letters here
  EXPECT_TRUE(PathIsRelativeW(u""));
  EXPECT_TRUE(PathIsRelativeW(nullptr));
}

// --- opening ---------------------------------------------------------------------------
SHELLEXECUTEINFOW open_info(LPCWSTR file) {
  // Zeroing leaves the parameters and directory null, as a plain open needs; the refusal cases set
  // one of them at a time. Only the pointer to the file name is stored, so the caller's string
  // must outlive the request.
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  info.lpVerb = u"open";
  info.lpFile = file;
  info.nShow = SW_SHOWNORMAL;
  return info;
}
// ShellExecute reports its result as a number in this handle: above 32 is success, and the SE_ERR_
// values lie below that.
uintptr_t code_of(const SHELLEXECUTEINFOW& info) { return reinterpret_cast<uintptr_t>(info.hInstApp); }

TEST(PlatformOpen, UrlsPassAsOneArgumentWithoutAShell) {
  env_guard env;
  fake_opener opener(env);
  // Characters a shell would act on reach the opener untouched.
  const std::u16string url = u"https://example.com/a b;c?x=$(id)&y=`id`|z'\"";
  SHELLEXECUTEINFOW info = open_info(url.c_str());
  ASSERT_TRUE(ShellExecuteExW(&info));
  EXPECT_GT(code_of(info), 32u);
  const std::vector<std::string> run = opener.run(0);
  // A record holds the argument count and then the arguments. Had a shell split the URL at its
  // blank or semicolon, the count would not be 1.
  ASSERT_EQ(run.size(), 2u);
  EXPECT_EQ(run[0], "1");
  EXPECT_EQ(run[1], platform::to_utf8(url));
}

TEST(PlatformOpen, MissingLocalFilesAndMissingOpener) {
  env_guard env;
  fake_opener opener(env);
  SHELLEXECUTEINFOW info = open_info(u"/no/such/file.txt");
  EXPECT_FALSE(ShellExecuteExW(&info));
  EXPECT_EQ(code_of(info), SE_ERR_FNF);
  // A fresh request also clears hInstApp, so the code left by the previous failure cannot satisfy
  // the next check.
  info = open_info(u"");
  EXPECT_FALSE(ShellExecuteExW(&info));
  EXPECT_EQ(code_of(info), SE_ERR_FNF);

  env.set("PATH", "/nonexistent-dravin");
  info = open_info(u"https://example.com/");
  EXPECT_FALSE(ShellExecuteExW(&info));
  EXPECT_EQ(code_of(info), SE_ERR_FNF);
  // Covers all three requests above: none of them may have started the opener.
  EXPECT_FALSE(opener.ran(0));
}

TEST(PlatformOpen, UnsupportedRequestsFail) {
  env_guard env;
  fake_opener opener(env);
  SHELLEXECUTEINFOW info = open_info(u"https://example.com/");
  info.lpVerb = u"print";
  EXPECT_FALSE(ShellExecuteExW(&info));
  EXPECT_EQ(code_of(info), SE_ERR_NOASSOC);
  info = open_info(u"https://example.com/");
  info.lpParameters = u"--new-window";
  EXPECT_FALSE(ShellExecuteExW(&info));
  EXPECT_EQ(code_of(info), SE_ERR_NOASSOC);
  info = open_info(u"https://example.com/");
  info.lpDirectory = u"/tmp";
  EXPECT_FALSE(ShellExecuteExW(&info));
  info = open_info(u"https://example.com/");
  // Any cbSize other than the structure's own size serves here, the rest of the request being
  // valid.
  info.cbSize = 60;
  EXPECT_FALSE(ShellExecuteExW(&info));
  EXPECT_FALSE(ShellExecuteExW(nullptr));
  // A null verb is "open", in any letter case.
  info = open_info(u"https://example.com/");
  info.lpVerb = nullptr;
  EXPECT_TRUE(ShellExecuteExW(&info));
  EXPECT_EQ(opener.run(0).size(), 2u);  // one run at a time: the stand-in numbers its records
  info = open_info(u"https://example.com/");
  info.lpVerb = u"Open";
  EXPECT_TRUE(ShellExecuteExW(&info));
  // The second successful open is record 1, and its two entries are again the count and the URL.
  EXPECT_EQ(opener.run(1).size(), 2u);
}

}  // namespace
