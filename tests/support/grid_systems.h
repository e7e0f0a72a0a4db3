// The stored track-sizing systems of tools/grid_systems (the format its
// docstring states) and their solution by the engine's solver, with the
// grid's constraints added in the grid's order and with its strengths.
// Shared by the solver test and the solver benchmark.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "engine/tool/tl_constraint_solver.h"

namespace dravin_test {

struct grid_system {
  int available = 0;
  struct entry {
    int gap, gap_flex, min, max, flex;
  };
  struct span {
    int first, last, min, max;
  };
  std::vector<entry> entries;  // the last one is the sentinel
  std::vector<span> spans;
  std::vector<int> refused;    // the peer's
  std::vector<double> values;  // the peer's: u, then each gap and size
};

inline std::vector<grid_system> read_grid_systems(const std::string& text) {
  std::vector<grid_system> out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream w(line);
    std::string kind;
    w >> kind;
    if (kind == "system") {
      out.emplace_back();
      w >> out.back().available;
    } else if (out.empty()) {
      continue;
    } else if (kind == "entry") {
      grid_system::entry e{};
      w >> e.gap >> e.gap_flex >> e.min >> e.max >> e.flex;
      out.back().entries.push_back(e);
    } else if (kind == "span") {
      grid_system::span s{};
      w >> s.first >> s.last >> s.min >> s.max;
      out.back().spans.push_back(s);
    } else if (kind == "refused") {
      for (int k; w >> k;) out.back().refused.push_back(k);
    } else if (kind == "values") {
      for (double v; w >> v;) out.back().values.push_back(v);
    }
  }
  return out;
}

// Solves one system; false when a call the grid never expects to fail
// failed. `refused` gets the spans whose minimum was refused, `values` u,
// then each entry's gap and (but for the sentinel) size.
inline bool solve_grid_system(const grid_system& sys, std::vector<int>& refused, std::vector<double>& values) {
  using namespace tool::cassowary;
  auto ok = [](solve_result r) { return r == solve_result::done; };
  solver s;
  variable u = variable::make();
  if (!ok(s.add_edit_variable(u, 1.0))) return false;
  expression total;
  std::vector<variable> gaps, sizes;
  for (size_t i = 0; i < sys.entries.size(); ++i) {
    const grid_system::entry& e = sys.entries[i];
    variable g = variable::make();
    gaps.push_back(g);
    total = total + g;
    if (!ok(s.add_edit_variable(g, 1.0))) return false;
    if (e.gap_flex <= 0) {
      if (!ok(s.add_constraint(expression(g) == double(e.gap)))) return false;
    } else if (!ok(s.add_constraint((expression(g) >= double(e.gap)) | 0.9)) ||
               !ok(s.add_constraint((double(e.gap_flex) * u == expression(g)) | 0.6))) {
      return false;
    }
    if (i + 1 == sys.entries.size()) break;
    variable v = variable::make();
    sizes.push_back(v);
    total = total + v;
    if (!ok(s.add_edit_variable(v, 1.0))) return false;
    if (e.flex <= 0) {
      if (!ok(s.add_constraint((expression(v) == double(e.min)) | 0.96))) return false;
    } else if (!ok(s.add_constraint((expression(v) >= double(e.min)) | 0.9)) ||
               !ok(s.add_constraint((double(e.flex) * u == expression(v)) | 0.6))) {
      return false;
    }
    if (e.max >= 0 && !ok(s.add_constraint((expression(v) <= double(e.max)) | 0.93))) return false;
  }
  if (!ok(s.add_constraint(total == double(sys.available)))) return false;
  for (size_t k = 0; k < sys.spans.size(); ++k) {
    const grid_system::span& r = sys.spans[k];
    expression x = sizes[r.first];
    for (int i = r.first + 1; i <= r.last; ++i) x = x + sizes[i] + gaps[i];
    const solve_result res = s.add_constraint(x >= double(r.min));
    if (res == solve_result::unsatisfiable) {
      refused.push_back(int(k));
      continue;
    }
    if (!ok(res)) return false;
    if (r.max >= 0 && !ok(s.add_constraint((x <= double(r.max)) | 0.5))) return false;
  }
  s.update_variables();
  values.push_back(u.value());
  for (size_t i = 0; i < gaps.size(); ++i) {
    values.push_back(gaps[i].value());
    if (i < sizes.size()) values.push_back(sizes[i].value());
  }
  return true;
}

}  // namespace dravin_test
