// The shell area of the platform layer: the user's standard folders, opening
// a file or URL with its associated application, and the relative-path
// test. Windows names and signatures, implemented over Linux (see
// platform/README.md).
//
// Standard folders follow the XDG base and user directories: the
// XDG_*_DIR environment variables, else the entries of
// $XDG_CONFIG_HOME/user-dirs.dirs ("$HOME/..." or an absolute path), else the
// usual folder under $HOME ("Desktop", "Documents", "Downloads", "Music",
// "Pictures", "Videos"). Paths come without a trailing "/". A variable that
// holds a relative path is ignored, as the XDG rules ask.
#pragma once

#include "platform/base/pl_show.h"
#include "platform/base/pl_types.h"

// Folder codes of SHGetSpecialFolderPathW and what each stands for here.
constexpr int CSIDL_DESKTOP = 0x0000;           // the desktop folder
constexpr int CSIDL_PERSONAL = 0x0005;          // documents
constexpr int CSIDL_MYMUSIC = 0x000D;           // music
constexpr int CSIDL_MYVIDEO = 0x000E;           // videos
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;  // the desktop folder
constexpr int CSIDL_DRIVES = 0x0011;            // "this computer": no file-system path
constexpr int CSIDL_APPDATA = 0x001A;           // $XDG_DATA_HOME, else ~/.local/share
constexpr int CSIDL_SYSTEM = 0x0025;            // the folder of the layer's built-in modules
constexpr int CSIDL_PROGRAM_FILES = 0x0026;     // /usr/bin
constexpr int CSIDL_MYPICTURES = 0x0027;        // pictures
constexpr int CSIDL_PROFILE = 0x0028;           // $HOME, else the password database's home

// Writes the folder's path into `path`, a buffer of MAX_PATH characters.
// FALSE for a code without a file-system path, a path that does not fit,
// or when the home folder is unknown. `create` is not honoured (nothing is
// made on disk).
BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int csidl, BOOL create);

// {374DE290-123F-4565-9164-39C4925E467B}
extern const KNOWNFOLDERID FOLDERID_Downloads;
// The folder's path in new task memory (free it with CoTaskMemFree) for
// FOLDERID_Downloads; E_INVALIDARG for any other folder, E_FAIL when the
// home folder is unknown. *path is null on failure.
HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* path);

// TRUE unless the path starts with "/" (an empty path is relative).
BOOL PathIsRelativeW(LPCWSTR path);

// --- opening with the associated application -------------------------------------------
constexpr uintptr_t SE_ERR_FNF = 2;
constexpr uintptr_t SE_ERR_ACCESSDENIED = 5;
constexpr uintptr_t SE_ERR_OOM = 8;
constexpr uintptr_t SE_ERR_NOASSOC = 31;

struct SHELLEXECUTEINFOW {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  void* lpIDList;
  LPCWSTR lpClass;
  HANDLE hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  HANDLE hProcess;
};

// Opens lpFile (a path or a URL) with the desktop's opener: `xdg-open`,
// found on PATH and started with posix_spawn and the argument vector
// {"xdg-open", file}, never through a shell, so the text reaches the opener
// as one argument whatever characters it holds. The verb must be null or
// "open"; parameters and a working folder are not supported (the call
// fails). A local path (no "scheme:" prefix) that does not exist fails with
// SE_ERR_FNF without starting anything. On success hInstApp is above 32 and
// the opener runs on; the layer collects its exit status in the background.
// On failure hInstApp holds an SE_ERR_* code.
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);
// Opens or starts a file: an executable file (a regular file this process
// may execute) starts directly with the argument vector {file, the
// parameters split at spaces}, never through a shell; anything else goes
// to ShellExecuteExW's opener. The verb must be null, empty or "open". The
// answer is above 32 on success, else an SE_ERR_* code.
HINSTANCE ShellExecuteW(HWND window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int show);
