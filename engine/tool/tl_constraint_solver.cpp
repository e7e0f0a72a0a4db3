/*
 * Keeps a system of linear equalities and inequalities solved with an incremental simplex tableau,
 * in which a constraint weaker than required may be broken at a cost of its strength times the
 * error. The operators turn expressions into a constraint of the form expr op 0; add_constraint
 * rewrites it as a row over the non-basic symbols, picks a symbol to solve for, substitutes it
 * into the tableau and minimises the objective again. All of this works on the shared impl, and
 * the variables see new values when update_variables is called. Once a run exceeds its pivot
 * budget, later additions are refused.
 */
#include "engine/tool/tl_constraint_solver.h"

#include <cmath>

#include "engine/tool/tl_hash.h"

namespace tool::cassowary {

variable variable::make() {
  variable v;
  v._data = new data();
  return v;
}

// --- building constraints -------------------------------------------------------

term operator*(double c, const variable& v) { return term{v, c}; }
term operator*(const variable& v, double c) { return term{v, c}; }

expression operator+(const expression& a, const expression& b) {
  expression r = a;
  r.terms.push(slice<term>(b.terms));
  r.constant += b.constant;
  return r;
}

expression operator-(const expression& a) {
  expression r;
  r.constant = -a.constant;
  r.terms.reserve(a.terms.size());
  for (const term& t : a.terms) r.terms.push(term{t.var, -t.coefficient});
  return r;
}

expression operator-(const expression& a, const expression& b) { return a + (-b); }

static constraint make_constraint(const expression& lhs, const expression& rhs, relation op) {
  constraint c;
  // Moves everything to the left, so x <= 5 is stored as x - 5 <= 0. The constraint starts as
  // required; operator| sets another strength.
  c.expr = lhs - rhs;
  c.op = op;
  c.strength = required;
  return c;
}

constraint operator==(const expression& lhs, const expression& rhs) {
  return make_constraint(lhs, rhs, relation::equal);
}
constraint operator<=(const expression& lhs, const expression& rhs) {
  return make_constraint(lhs, rhs, relation::less_equal);
}
constraint operator>=(const expression& lhs, const expression& rhs) {
  return make_constraint(lhs, rhs, relation::greater_equal);
}
constraint operator|(constraint c, double strength) {
  c.strength = strength;
  return c;
}

// --- the tableau ----------------------------------------------------------------

namespace {

// Coefficients this close to 0 are taken as 0: they come from cancellation
// and would otherwise grow rows and pick degenerate pivots.
constexpr double epsilon = 1.0e-8;
bool near_zero(double v) { return std::fabs(v) < epsilon; }

// External symbols stand for the caller's variables and may take either sign; slack and error
// symbols must stay at 0 or above; dummies mark required equalities, and optimize does not let
// them enter the basis.
enum class symbol_kind : uint8_t { invalid, external, slack, error, dummy };

using symbol = uint32_t;  // 0 is no symbol

struct cell {
  symbol sym;
  double coefficient;
};

// constant + sum(coefficient * symbol), cells sorted by symbol.
struct row {
  array<cell> cells;
  double constant = 0.0;

  int find(symbol s) const {
    int lo = 0, hi = cells.size();
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (cells[mid].sym < s)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  }
  double coefficient_of(symbol s) const {
    int i = find(s);
    return i < cells.size() && cells[i].sym == s ? cells[i].coefficient : 0.0;
  }
  void insert(symbol s, double c) {
    int i = find(s);
    if (i < cells.size() && cells[i].sym == s) {
      cells[i].coefficient += c;
      // A cancelled cell is removed, not kept at about 0: 0.1 + 0.2 - 0.3 leaves roughly 5.6e-17,
      // and dividing by that in solve_for would blow the row up.
      if (near_zero(cells[i].coefficient)) cells.remove(i);
    } else if (!near_zero(c)) {
      cells.insert(i, cell{s, c});
    }
  }
  // this += other * c, merging the two sorted cell lists.
  void insert(const row& other, double c) {
    constant += other.constant * c;
    array<cell> merged;
    merged.reserve(cells.size() + other.cells.size());
    int i = 0, j = 0;
    while (i < cells.size() || j < other.cells.size()) {
      if (j >= other.cells.size() || (i < cells.size() && cells[i].sym < other.cells[j].sym)) {
        merged.push(cells[i++]);
      } else if (i >= cells.size() || other.cells[j].sym < cells[i].sym) {
        double v = other.cells[j].coefficient * c;
        if (!near_zero(v)) merged.push(cell{other.cells[j].sym, v});
        ++j;
      } else {
        double v = cells[i].coefficient + other.cells[j].coefficient * c;
        if (!near_zero(v)) merged.push(cell{cells[i].sym, v});
        ++i, ++j;
      }
    }
    cells.swap(merged);
  }
  void remove(symbol s) {
    int i = find(s);
    if (i < cells.size() && cells[i].sym == s) cells.remove(i);
  }
  void reverse_sign() {
    constant = -constant;
    for (cell& c : cells) c.coefficient = -c.coefficient;
  }
  // Turns `0 = this` into `s = ...` (s must be in the row).
  void solve_for(symbol s) {
    int i = find(s);
    // Divides by the negated coefficient: 0 = 10 - x + s solved for x has c = 1 and gives x = 10 +
    // s.
    double c = -1.0 / cells[i].coefficient;
    cells.remove(i);
    constant *= c;
    for (cell& e : cells) e.coefficient *= c;
  }
  // Turns `lhs = this` into `rhs = ...`.
  void solve_for(symbol lhs, symbol rhs) {
    insert(lhs, -1.0);
    solve_for(rhs);
  }
  // With y = 3 + 2x and x = 10 + s, the cell of x is removed and twice the row is added, giving y
  // = 23 + 2s.
  void substitute(symbol s, const row& r) {
    int i = find(s);
    if (i < cells.size() && cells[i].sym == s) {
      double c = cells[i].coefficient;
      cells.remove(i);
      insert(r, c);
    }
  }
};

struct tag {
  symbol marker = 0;
  symbol other = 0;
};

}  // namespace

struct solver::impl {
  array<symbol_kind> kinds{};  // by symbol; entry 0 unused
  // Owns the rows. kinds and rows grow together in make_symbol, as a symbol is the index into
  // both.
  array<row*> rows;            // by symbol: the row of a basic symbol, else null
  row objective;
  row* artificial = nullptr;
  hash_table<const void*, int> var_index{1021};
  array<variable> vars;      // by var_index
  array<symbol> var_symbol;  // by var_index
  hash_table<const void*, int> edits{61};
  int edit_count = 0;
  int pivot_budget = 0;

  impl() {
    kinds.push(symbol_kind::invalid);
    rows.push(nullptr);
  }
  ~impl() {
    for (row* r : rows) delete r;
    delete artificial;
  }

  struct snapshot {
    array<row*> rows;
    row objective;
  };
  snapshot save() const {
    snapshot out;
    out.rows.reserve(rows.size());
    // Pivots change rows in place, so each row is copied and not just its pointer.
    for (row* r : rows) out.rows.push(r ? new row(*r) : nullptr);
    out.objective = objective;
    return out;
  }
  // Puts the saved tableau back; symbols made since stay unused.
  void restore(snapshot& saved) {
    // After the swap saved.rows holds the pointers deleted here, so a snapshot is either restored
    // or dropped, not both.
    for (row* r : rows) delete r;
    rows.swap(saved.rows);
    while (rows.size() < kinds.size()) rows.push(nullptr);
    objective = saved.objective;
  }
  void drop(snapshot& saved) {
    for (row* r : saved.rows) delete r;
    saved.rows.clear();
  }

  symbol make_symbol(symbol_kind k) {
    kinds.push(k);
    rows.push(nullptr);
    return symbol(kinds.size() - 1);
  }
  symbol_kind kind(symbol s) const { return kinds[int(s)]; }
  bool is_pivotable(symbol s) const { return kind(s) == symbol_kind::slack || kind(s) == symbol_kind::error; }

  symbol symbol_of(const variable& v) {
    int i = var_index.get_index(v.id(), true);
    if (i >= vars.size()) {
      vars.push(v);
      var_symbol.push(make_symbol(symbol_kind::external));
    }
    return var_symbol[i];
  }

  row* make_row(const constraint& c, double strength, tag& t) {
    row* r = new row();
    r->constant = c.expr.constant;
    for (const term& e : c.expr.terms) {
      if (near_zero(e.coefficient) || e.var.is_null()) continue;
      symbol s = symbol_of(e.var);
      // A basic variable is replaced by its row, so the new row mentions non-basic symbols alone,
      // as the tableau requires.
      if (row* basic = rows[int(s)])
        r->insert(*basic, e.coefficient);
      else
        r->insert(s, e.coefficient);
    }
    switch (c.op) {
      case relation::less_equal:
      case relation::greater_equal: {
        // For <=, expr + slack = 0 with slack >= 0 keeps expr at or below 0. The error has the
        // opposite sign and absorbs a violation: x <= 5 at x = 8 gives 3 + slack - error = 0, met
        // by an error of 3 at a cost of 3 times the strength.
        double coefficient = c.op == relation::less_equal ? 1.0 : -1.0;
        symbol slack = make_symbol(symbol_kind::slack);
        t.marker = slack;
        r->insert(slack, coefficient);
        if (strength < required) {
          symbol err = make_symbol(symbol_kind::error);
          t.other = err;
          r->insert(err, -coefficient);
          objective.insert(err, strength);
        }
        break;
      }
      case relation::equal:
        if (strength < required) {
          symbol plus = make_symbol(symbol_kind::error);
          symbol minus = make_symbol(symbol_kind::error);
          t.marker = plus;
          t.other = minus;
          r->insert(plus, -1.0);
          r->insert(minus, 1.0);
          objective.insert(plus, strength);
          objective.insert(minus, strength);
        } else {
          symbol d = make_symbol(symbol_kind::dummy);
          t.marker = d;
          r->insert(d, 1.0);
        }
        break;
    }
    // 0 = row holds with either sign. A constant of at least 0 lets a subject with a negative
    // coefficient start at a feasible value, and the artificial variable start at 0 or above.
    if (r->constant < 0.0) r->reverse_sign();
    return r;
  }

  // External symbols come first since any value suits them. A slack or error must have a negative
  // coefficient: 0 = 10 - s gives s = 10, while 0 = 10 + s would give the forbidden s = -10.
  symbol choose_subject(const row& r, const tag& t) const {
    for (const cell& c : r.cells)
      if (kind(c.sym) == symbol_kind::external) return c.sym;
    if (t.marker && is_pivotable(t.marker) && r.coefficient_of(t.marker) < 0.0) return t.marker;
    if (t.other && is_pivotable(t.other) && r.coefficient_of(t.other) < 0.0) return t.other;
    return 0;
  }

  bool all_dummies(const row& r) const {
    for (const cell& c : r.cells)
      if (kind(c.sym) != symbol_kind::dummy) return false;
    return true;
  }

  void substitute(symbol s, const row& r) {
    for (row* each : rows)
      if (each) each->substitute(s, r);
    objective.substitute(s, r);
    if (artificial) artificial->substitute(s, r);
  }

  // Primal simplex on `obj`. False when the pivot budget ran out.
  bool optimize(row& obj) {
    for (int pivots = 0;; ++pivots) {
      symbol entering = 0;
      // Cells are sorted, so this picks the lowest symbol whose increase lowers the objective.
      // Together with the strict < below, which keeps the lowest symbol on a tie, this is Bland's
      // rule against cycling.
      for (const cell& c : obj.cells)
        if (kind(c.sym) != symbol_kind::dummy && c.coefficient < 0.0) {
          entering = c.sym;
          break;
        }
      if (!entering) return true;
      if (pivots >= pivot_budget) return false;
      symbol leaving = 0;
      double best = 0.0;
      for (int s = 1; s < rows.size(); ++s) {
        row* r = rows[s];
        if (!r || kind(symbol(s)) == symbol_kind::external) continue;
        double c = r->coefficient_of(entering);
        if (c < 0.0) {
          // The entering symbol may grow until this row's constant reaches 0: s = 6 - 2e allows 3.
          // The smallest ratio is taken, otherwise another row would go negative.
          double ratio = -r->constant / c;
          if (!leaving || ratio < best) {
            best = ratio;
            leaving = symbol(s);
          }
        }
      }
      // An objective unbounded below cannot come from errors weighted by
      // non-negative strengths; treat it like a degenerate system.
      if (!leaving) return false;
      row* r = rows[int(leaving)];
      // Taken out before substitute, which must not rewrite the row it is reading; it comes back
      // under its new basic symbol.
      rows[int(leaving)] = nullptr;
      r->solve_for(leaving, entering);
      substitute(entering, *r);
      rows[int(entering)] = r;
    }
  }

  // Adds a row that has no subject of its own through an artificial
  // variable: true when the row can hold (the artificial reaches 0).
  // *exhausted is set when an optimisation ran out of pivots.
  bool add_with_artificial(row* r, bool* exhausted) {
    symbol art = make_symbol(symbol_kind::slack);
    // Two copies of r: one makes art basic, the other is the objective to minimise, and the row
    // can hold when that reaches 0.
    rows[int(art)] = new row(*r);
    artificial = new row(*r);
    if (!optimize(*artificial)) *exhausted = true;
    bool success = near_zero(artificial->constant);
    delete artificial;
    artificial = nullptr;
    if (row* ar = rows[int(art)]) {
      rows[int(art)] = nullptr;
      if (ar->cells.size() == 0) {
        delete ar;
        return success;
      }
      symbol entering = 0;
      for (const cell& c : ar->cells)
        if (is_pivotable(c.sym)) {
          entering = c.sym;
          break;
        }
      if (!entering) {
        delete ar;
        return false;
      }
      // art is still basic, so it is swapped for a real symbol; as a non-basic symbol it counts as
      // 0 and can be erased from the rows below.
      ar->solve_for(art, entering);
      substitute(entering, *ar);
      rows[int(entering)] = ar;
    }
    for (row* each : rows)
      if (each) each->remove(art);
    objective.remove(art);
    return success;
  }
};

solver::solver() : _impl(new impl()), _pivot_budget(0) {}
solver::~solver() { delete _impl; }

solve_result solver::add_constraint(const constraint& c) {
  if (_broken) return solve_result::pivot_limit;
  impl& s = *_impl;
  // A budget of several pivots per symbol is far above what a well-posed
  // system needs; running out means the method is cycling.
  s.pivot_budget = _pivot_budget > 0 ? _pivot_budget : 1000 + 16 * s.kinds.size();
  double strength = c.strength < 0.0 ? 0.0 : (c.strength > required ? required : c.strength);
  // An unsatisfiable constraint leaves the objective as it was: only
  // non-required rows add to it, and those always find a subject.
  tag t;
  row* r = s.make_row(c, strength, t);
  symbol subject = s.choose_subject(*r, t);
  if (!subject && s.all_dummies(*r)) {
    // After x == 5, adding x == 6 leaves 1 plus dummies, a contradiction. Adding x == 5 again
    // leaves a constant of 0, and the redundant row is kept under its own dummy.
    if (!near_zero(r->constant)) {
      delete r;
      return solve_result::unsatisfiable;
    }
    subject = t.marker;
  }
  if (!subject) {
    // The artificial optimisation pivots the whole tableau; a refused row
    // must leave no trace (its slack could stay basic and keep constraining),
    // so the tableau is restored from a copy when the row cannot hold.
    impl::snapshot saved = s.save();
    bool exhausted = false;
    bool ok = s.add_with_artificial(r, &exhausted);
    delete r;
    if (!ok && !exhausted)
      s.restore(saved);
    else
      s.drop(saved);
    if (exhausted) {
      _broken = true;
      return solve_result::pivot_limit;
    }
    if (!ok) return solve_result::unsatisfiable;
  } else {
    r->solve_for(subject);
    s.substitute(subject, *r);
    s.rows[int(subject)] = r;
  }
  if (!s.optimize(s.objective)) {
    _broken = true;
    return solve_result::pivot_limit;
  }
  return solve_result::done;
}

solve_result solver::add_edit_variable(const variable& v, double strength) {
  if (_broken) return solve_result::pivot_limit;
  if (v.is_null() || strength >= required) return solve_result::bad_edit;
  // On first use of v, index 0 against a count of 0 is new; the second time 0 is below 1 and the
  // edit is refused. Bad arguments are rejected before the id is recorded.
  int i = _impl->edits.get_index(v.id(), true);
  if (i < _impl->edit_count) return solve_result::bad_edit;
  ++_impl->edit_count;
  return add_constraint((expression(v) == expression(0.0)) | strength);
}

void solver::update_variables() {
  impl& s = *_impl;
  for (int i = 0; i < s.vars.size(); ++i) {
    // Non-basic symbols are 0, so a basic variable equals its row's constant and a non-basic one
    // is 0. With x = 10 + s, x becomes 10.
    row* r = s.rows[int(s.var_symbol[i])];
    s.vars[i].set_value(r ? r->constant : 0.0);
  }
}

}  // namespace tool::cassowary
