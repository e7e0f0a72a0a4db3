#include "platform/shell/pl_icon_theme.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/file/pl_file.h"

namespace platform {

namespace {

struct glob_rule {
  int weight;
  std::string type, pattern;
  bool case_sensitive;
};

struct theme_dir {
  std::string path;  // below the theme's folder
  int size = 0, min_size = 0, max_size = 0, threshold = 2;
  enum { FIXED, SCALABLE, THRESHOLD } type = THRESHOLD;

  bool matches(int s) const {
    switch (type) {
      case FIXED: return size == s;
      case SCALABLE: return min_size <= s && s <= max_size;
      default: return size - threshold <= s && s <= size + threshold;
    }
  }
  int distance(int s) const {
    switch (type) {
      case FIXED: return std::abs(size - s);
      case SCALABLE:
      case THRESHOLD: {
        const int lo = type == SCALABLE ? min_size : size - threshold;
        const int hi = type == SCALABLE ? max_size : size + threshold;
        if (s < lo) return min_size - s;
        if (s > hi) return s - max_size;
        return 0;
      }
    }
    return 0;
  }
};

struct theme {
  std::string name;
  std::vector<theme_dir> dirs;
  std::vector<std::string> inherits;
};

struct tables {
  std::string key;  // the environment they were read for
  std::vector<std::string> data_dirs;
  std::vector<std::string> icon_roots;  // folders that hold themes
  std::vector<glob_rule> globs;
  std::map<std::string, std::string> icons, generic_icons;
  std::vector<theme> chain;
};

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep))
    if (!part.empty()) out.push_back(part);
  return out;
}

std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// "type:value" lines; the first line of a type wins.
void read_pairs(const std::string& path, std::map<std::string, std::string>& out) {
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    out.emplace(line.substr(0, colon), trim(line.substr(colon + 1)));
  }
}

void read_globs(const std::string& path, std::vector<glob_rule>& out) {
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t a = line.find(':');
    const size_t b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    glob_rule g;
    g.weight = std::atoi(line.substr(0, a).c_str());
    g.type = line.substr(a + 1, b - a - 1);
    std::string rest = line.substr(b + 1);
    g.case_sensitive = false;
    const size_t c = rest.find(':');
    if (c != std::string::npos) {
      g.case_sensitive = rest.find("cs", c) != std::string::npos;
      rest = rest.substr(0, c);
    }
    g.pattern = rest;
    if (g.pattern.empty() || g.type == "__NOGLOBS__") continue;
    out.push_back(g);
  }
}

// An index.theme: the [Icon Theme] keys and one section a directory.
bool read_theme(const std::string& root, const std::string& name, theme& out) {
  std::ifstream f(root + "/" + name + "/index.theme");
  if (!f) return false;
  out = theme();
  out.name = name;
  std::map<std::string, std::map<std::string, std::string>> sections;
  std::string line, section;
  while (std::getline(f, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    const size_t eq = line.find('=');
    if (eq != std::string::npos) sections[section][trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
  }
  auto& head = sections["Icon Theme"];
  out.inherits = split(head["Inherits"], ',');
  for (const std::string& d : split(head["Directories"], ',')) {
    auto& keys = sections[d];
    if (keys.empty()) continue;
    const int scale = keys.count("Scale") ? std::atoi(keys["Scale"].c_str()) : 1;
    if (scale != 1) continue;
    theme_dir td;
    td.path = d;
    td.size = std::atoi(keys["Size"].c_str());
    td.min_size = keys.count("MinSize") ? std::atoi(keys["MinSize"].c_str()) : td.size;
    td.max_size = keys.count("MaxSize") ? std::atoi(keys["MaxSize"].c_str()) : td.size;
    if (keys.count("Threshold")) td.threshold = std::atoi(keys["Threshold"].c_str());
    const std::string& type = keys["Type"];
    td.type = type == "Fixed" ? theme_dir::FIXED : type == "Scalable" ? theme_dir::SCALABLE : theme_dir::THRESHOLD;
    out.dirs.push_back(td);
  }
  return true;
}

std::mutex tables_lock;
int generation = 0;

// The tables for the environment as it is now.
const tables& current() {
  static tables* t = new tables();
  const std::string home = env("HOME");
  const std::string data_home = env("XDG_DATA_HOME");
  const std::string data_dirs = env("XDG_DATA_DIRS");
  const std::string key = home + "\n" + data_home + "\n" + data_dirs;
  if (t->key == key && !t->key.empty()) return *t;

  *t = tables();
  t->key = key;
  ++generation;
  t->data_dirs.push_back(!data_home.empty() ? data_home : home + "/.local/share");
  for (const std::string& d : split(!data_dirs.empty() ? data_dirs : "/usr/local/share:/usr/share", ':'))
    t->data_dirs.push_back(d);

  if (!home.empty()) t->icon_roots.push_back(home + "/.icons");
  for (const std::string& d : t->data_dirs) {
    t->icon_roots.push_back(d + "/icons");
    read_globs(d + "/mime/globs2", t->globs);
    read_pairs(d + "/mime/icons", t->icons);
    read_pairs(d + "/mime/generic-icons", t->generic_icons);
  }

  // Adwaita and what it inherits, breadth first, then hicolor.
  std::vector<std::string> names = {"Adwaita"};
  for (size_t i = 0; i < names.size() && names.size() < 16; ++i) {
    theme th;
    for (const std::string& root : t->icon_roots)
      if (read_theme(root, names[i], th)) break;
    if (th.name.empty()) continue;
    for (const std::string& parent : th.inherits)
      if (parent != "hicolor" && std::find(names.begin(), names.end(), parent) == names.end()) names.push_back(parent);
    t->chain.push_back(th);
  }
  theme hicolor;
  for (const std::string& root : t->icon_roots)
    if (read_theme(root, "hicolor", hicolor)) break;
  if (!hicolor.name.empty()) t->chain.push_back(hicolor);
  return *t;
}

std::string lookup_in(const tables& t, const theme& th, const std::string& icon, int size) {
  for (const theme_dir& d : th.dirs) {
    if (!d.matches(size)) continue;
    for (const std::string& root : t.icon_roots) {
      const std::string p = root + "/" + th.name + "/" + d.path + "/" + icon + ".png";
      if (exists(p)) return p;
    }
  }
  std::string closest;
  int best = 1 << 30;
  for (const theme_dir& d : th.dirs) {
    const int dist = d.distance(size);
    if (dist >= best) continue;
    for (const std::string& root : t.icon_roots) {
      const std::string p = root + "/" + th.name + "/" + d.path + "/" + icon + ".png";
      if (exists(p)) {
        closest = p;
        best = dist;
        break;
      }
    }
  }
  return closest;
}

}  // namespace

std::string mime_type_of_name(const std::string& file_name) {
  std::lock_guard<std::mutex> g(tables_lock);
  const tables& t = current();
  const glob_rule* best = nullptr;
  for (const glob_rule& r : t.globs) {
    if (fnmatch(r.pattern.c_str(), file_name.c_str(), r.case_sensitive ? 0 : FNM_CASEFOLD) != 0) continue;
    if (!best || r.weight > best->weight || (r.weight == best->weight && r.pattern.size() > best->pattern.size()))
      best = &r;
  }
  return best ? best->type : std::string();
}

std::vector<std::string> file_icon_names(const std::string& file_name, DWORD attributes) {
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {"folder"};
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DEVICE))
    return {"drive-harddisk", "folder"};
  std::string type = mime_type_of_name(file_name);
  if (type.empty()) type = "application/octet-stream";
  std::lock_guard<std::mutex> g(tables_lock);
  const tables& t = current();
  std::vector<std::string> names;
  auto add = [&names](const std::string& n) {
    if (!n.empty() && std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  };
  const auto icon = t.icons.find(type);
  std::string own = type;
  for (char& c : own)
    if (c == '/') c = '-';
  add(icon != t.icons.end() ? icon->second : own);
  const auto generic = t.generic_icons.find(type);
  add(generic != t.generic_icons.end() ? generic->second : type.substr(0, type.find('/')) + "-x-generic");
  add("text-x-generic");
  return names;
}

int theme_generation() {
  std::lock_guard<std::mutex> g(tables_lock);
  current();
  return generation;
}

std::string find_icon_file(const std::string& icon, int size) {
  if (icon.empty() || icon.find('/') != std::string::npos) return std::string();
  std::lock_guard<std::mutex> g(tables_lock);
  const tables& t = current();
  for (const theme& th : t.chain) {
    const std::string p = lookup_in(t, th, icon, size);
    if (!p.empty()) return p;
  }
  return std::string();
}

}  // namespace platform
