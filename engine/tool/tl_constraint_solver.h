// tool::cassowary: an incremental solver of linear equalities and
// inequalities between real variables, each constraint either required or
// weighted by a strength (the Cassowary method over a simplex tableau).
//
// Model. A variable is a shared handle to one real value; it outlives any
// solver, and a solver only writes its value in update_variables. A
// constraint is `expression relation 0` with relation ==, <= or >= and a
// strength. Required constraints (strength >= `required`) must hold exactly;
// the others may be violated, and the solver minimises ONE weighted sum of
// their errors: sum(strength * |error|). Strengths are plain numbers with no
// tiers, so ten violations of strength 1 weigh as much as one of strength 10.
// An edit variable of strength w is the constraint `v == 0 | w`: it pulls v
// toward 0 and nothing else (values are never suggested).
//
// Determinism. Symbols are numbered in creation order (a variable gets its
// symbol the first time a constraint names it); rows and their terms are
// kept sorted by symbol, the first objective symbol with a negative
// coefficient enters, and a tie of the leaving ratio goes to the row of the
// lowest basic symbol. The same calls give the same values on every run.
//
// Failures are results, never exceptions: a required constraint that cannot
// hold together with the others is refused (`unsatisfiable`) and the solver
// stays usable, as if the call had not been made. Every optimisation is bound
// by a pivot budget; a degenerate system that would cycle runs out of it,
// answers `pivot_limit`, and leaves the solver unusable (every later call
// answers `pivot_limit`; the caller falls back to a layout of its own).
//
// Costs: adding a constraint is a substitution over the tableau plus the
// pivots of the re-optimisation, each O(rows * row length). Not thread-safe.
#pragma once

#include <cstdint>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

namespace tool::cassowary {

// The strength from which a constraint must hold exactly. Weights above it
// are clipped to it; weights below 0 count as 0.
inline constexpr double required = 1.0e9;

// One real value shared by every handle that copies it. A default handle is
// null; `variable::make()` creates a value of 0.
class variable {
 public:
  variable() = default;
  static variable make();

  bool is_null() const { return !_data; }
  double value() const { return _data ? _data->value : 0.0; }
  void set_value(double v) {
    if (_data) _data->value = v;
  }
  // The identity of the shared value (equal for copies of one handle).
  const void* id() const { return _data.ptr(); }
  bool operator==(const variable& other) const { return _data.ptr() == other._data.ptr(); }

 private:
  struct data : resource {
    double value = 0.0;
  };
  handle<data> _data;
};

struct term {
  variable var;
  double coefficient = 1.0;
};

// A sum of terms plus a constant. Terms keep the order they were added in;
// a variable may appear more than once (its coefficients add up).
struct expression {
  array<term> terms;
  double constant = 0.0;

  expression() = default;
  expression(double c) : constant(c) {}
  expression(const variable& v) { terms.push(term{v, 1.0}); }
  expression(const term& t) { terms.push(t); }
};

enum class relation : uint8_t { equal, less_equal, greater_equal };

// `expr relation 0` with a strength.
struct constraint {
  expression expr;
  relation op = relation::equal;
  double strength = required;
};

term operator*(double c, const variable& v);
term operator*(const variable& v, double c);
expression operator+(const expression& a, const expression& b);
expression operator-(const expression& a, const expression& b);
expression operator-(const expression& a);

constraint operator==(const expression& lhs, const expression& rhs);
constraint operator<=(const expression& lhs, const expression& rhs);
constraint operator>=(const expression& lhs, const expression& rhs);
// Gives a constraint its strength: `s >= 10 | 0.9`.
constraint operator|(constraint c, double strength);

enum class solve_result : uint8_t {
  done,
  unsatisfiable,  // a required constraint conflicts with the others; refused
  pivot_limit,    // an optimisation ran out of its pivot budget; solver unusable
  bad_edit,       // an edit variable that is null, already edited, or required
};

class solver {
 public:
  solver();
  ~solver();
  solver(const solver&) = delete;
  solver& operator=(const solver&) = delete;

  solve_result add_constraint(const constraint& c);
  // Registers `v == 0` at `strength`, which must be below `required`.
  solve_result add_edit_variable(const variable& v, double strength);
  // Writes the current solution into every variable the solver knows.
  void update_variables();

  // The pivot budget of one optimisation (tests lower it to show the bound).
  void set_pivot_budget(int n) { _pivot_budget = n; }
  bool is_usable() const { return !_broken; }

 private:
  struct impl;
  impl* _impl;
  int _pivot_budget;
  bool _broken = false;
};

}  // namespace tool::cassowary
