/*
 * Builds small systems of linear constraints by hand, solves them and compares the resulting
 * variable values, then replays a stored corpus of larger systems. A constraint goes in through
 * add_constraint, whose result code shows at once whether it was accepted; a strength joined with
 * | makes it a preference, and without one it must hold. Solved values reach the variables through
 * update_variables, so that call stands between the last constraint and the reads. Refusing a
 * contradiction leaves the solver usable, while running out of pivots ends it.
 */
#include "engine/tool/tl_constraint_solver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/grid_systems.h"
#include "tests/support/report_recorder.h"

namespace {

using namespace tool::cassowary;

// --- hand systems ----------------------------------------------------------------

TEST(ConstraintSolver, RequiredBeatsWeak) {
  solver s;
  variable x = variable::make();
  ASSERT_EQ(s.add_constraint((expression(x) == 10.0) | 1.0), solve_result::done);
  ASSERT_EQ(s.add_constraint(expression(x) >= 30.0), solve_result::done);
  s.update_variables();
  EXPECT_DOUBLE_EQ(x.value(), 30.0);
}

// The solver minimises the sum of strength times error, so of two conflicting preferences the
// heavier is met in full, with no compromise in between. In the first row x = 100 costs 0.6 * 60 =
// 36 and x = 40 costs 0.9 * 60 = 54, so 100 wins.
TEST(ConstraintSolver, HeavierStrengthWins) {
  const struct {
    double a, b, expect;
  } rows[] = {
      {0.9, 0.6, 100.0},  // x == 100 at 0.9 against x == 40 at 0.6
      {0.6, 0.9, 40.0},
      {0.5, 0.5 * 3, 40.0},
  };
  for (const auto& r : rows) {
    solver s;
    variable x = variable::make();
    ASSERT_EQ(s.add_constraint((expression(x) == 100.0) | r.a), solve_result::done);
    ASSERT_EQ(s.add_constraint((expression(x) == 40.0) | r.b), solve_result::done);
    s.update_variables();
    EXPECT_DOUBLE_EQ(x.value(), r.expect) << r.a << " " << r.b;
  }
}

// Strengths are one weighted sum: two weak pulls outweigh one a bit stronger.
TEST(ConstraintSolver, WeightsAddUp) {
  solver s;
  variable x = variable::make(), y = variable::make();
  // The required equality moves x and y together, so both pulls to 10 act on one number. Staying
  // at 0 costs 10 + 10 = 20, going to 10 costs 1.5 * 10 = 15.
  ASSERT_EQ(s.add_constraint(expression(x) == expression(y)), solve_result::done);
  ASSERT_EQ(s.add_constraint((expression(x) == 0.0) | 1.5), solve_result::done);
  ASSERT_EQ(s.add_constraint((expression(x) == 10.0) | 1.0), solve_result::done);
  ASSERT_EQ(s.add_constraint((expression(y) == 10.0) | 1.0), solve_result::done);
  s.update_variables();
  EXPECT_DOUBLE_EQ(x.value(), 10.0);
  EXPECT_DOUBLE_EQ(y.value(), 10.0);
}

TEST(ConstraintSolver, UnsatisfiableIsRefusedAndTheSolverGoesOn) {
  solver s;
  variable x = variable::make(), y = variable::make();
  ASSERT_EQ(s.add_constraint(expression(x) + y == 100.0), solve_result::done);
  ASSERT_EQ(s.add_constraint(expression(x) >= 30.0), solve_result::done);
  // With x + y = 100 and x >= 30, y can reach 70 at most, so a minimum of 80 has no solution; x ==
  // 20 breaks the minimum of x directly.
  EXPECT_EQ(s.add_constraint(expression(y) >= 80.0), solve_result::unsatisfiable);
  EXPECT_EQ(s.add_constraint(expression(x) == 20.0), solve_result::unsatisfiable);
  EXPECT_TRUE(s.is_usable());
  // The refused constraints left nothing behind.
  ASSERT_EQ(s.add_constraint((expression(y) == 50.0) | 1.0), solve_result::done);
  s.update_variables();
  EXPECT_DOUBLE_EQ(x.value(), 50.0);
  EXPECT_DOUBLE_EQ(y.value(), 50.0);
  // A contradiction between constants alone.
  EXPECT_EQ(s.add_constraint(expression(1.0) == 2.0), solve_result::unsatisfiable);
  EXPECT_EQ(s.add_constraint(expression(1.0) == 1.0), solve_result::done);
}

TEST(ConstraintSolver, EditVariablesPullTowardZero) {
  solver s;
  variable u = variable::make(), a = variable::make(), b = variable::make();
  ASSERT_EQ(s.add_edit_variable(u, 1.0), solve_result::done);
  ASSERT_EQ(s.add_edit_variable(a, 1.0), solve_result::done);
  ASSERT_EQ(s.add_edit_variable(b, 1.0), solve_result::done);
  s.update_variables();
  EXPECT_EQ(u.value(), 0.0);
  // Weights tie a and b to u; the required total pushes against the pulls.
  ASSERT_EQ(s.add_constraint((1000.0 * u == expression(a)) | 0.6), solve_result::done);
  ASSERT_EQ(s.add_constraint((2000.0 * u == expression(b)) | 0.6), solve_result::done);
  // The ties ask for a : b = 1000 : 2000, so 300 splits into 100 and 200 with u = 0.1. The pull on
  // u hardly matters: lowering u by d saves d but stretches the ties by 1000 d and 2000 d.
  ASSERT_EQ(s.add_constraint(expression(a) + b == 300.0), solve_result::done);
  s.update_variables();
  EXPECT_NEAR(a.value(), 100.0, 1e-9);
  EXPECT_NEAR(b.value(), 200.0, 1e-9);
  // The tolerance is tighter because u is a thousandth of a.
  EXPECT_NEAR(u.value(), 0.1, 1e-12);
}

// Three edits are refused: a default-constructed variable, a required strength, and a variable
// that is already registered. The accepted call in between shows that the refused one did not
// register v.
TEST(ConstraintSolver, BadEditVariables) {
  solver s;
  variable v = variable::make();
  EXPECT_EQ(s.add_edit_variable(variable(), 1.0), solve_result::bad_edit);
  EXPECT_EQ(s.add_edit_variable(v, required), solve_result::bad_edit);
  EXPECT_EQ(s.add_edit_variable(v, 1.0), solve_result::done);
  EXPECT_EQ(s.add_edit_variable(v, 1.0), solve_result::bad_edit);
}

// Values belong to the variables: they outlive the solver and a second
// solver starts from its own tableau.
TEST(ConstraintSolver, VariablesOutliveTheSolver) {
  variable x = variable::make();
  {
    solver s;
    ASSERT_EQ(s.add_constraint(expression(x) == 7.0), solve_result::done);
    s.update_variables();
  }
  EXPECT_EQ(x.value(), 7.0);
  solver t;
  // x still holds 7 here, which would contradict this limit if the new solver took stored values
  // as facts.
  ASSERT_EQ(t.add_constraint(expression(x) <= 3.0), solve_result::done);
  ASSERT_EQ(t.add_constraint((expression(x) == 1.0) | 1.0), solve_result::done);
  t.update_variables();
  EXPECT_EQ(x.value(), 1.0);
}

// A budget too small for one optimisation makes the solver give up for good
// rather than go on pivoting; the default budget solves the same system.
TEST(ConstraintSolver, PivotBudgetBoundsTheWork) {
  for (int budget : {2, 0}) {
    solver s;
    variable u = variable::make();
    ASSERT_EQ(s.add_edit_variable(u, 1.0), solve_result::done);
    expression total;
    std::vector<variable> parts;
    for (int i = 0; i < 8; ++i) {
      variable v = variable::make();
      parts.push_back(v);
      total = total + v;
      ASSERT_EQ(s.add_edit_variable(v, 1.0), solve_result::done);
      ASSERT_EQ(s.add_constraint((expression(v) >= 10.0 * i) | 0.9), solve_result::done);
      ASSERT_EQ(s.add_constraint((1000.0 * (i + 1) * u == expression(v)) | 0.6), solve_result::done);
    }
    // The budget is set after the setup constraints, so the small one is first felt when the total
    // is added. A value of 0 selects the default.
    s.set_pivot_budget(budget);
    // The weights 1 to 8 sum to 36, so a share is 3600 / 36 = 100 and part i becomes 100 * (i +
    // 1), well above its minimum of 10 * i.
    solve_result r = s.add_constraint(total == 3600.0);
    if (budget == 2) {
      EXPECT_EQ(r, solve_result::pivot_limit);
      EXPECT_FALSE(s.is_usable());
      // Giving up is permanent: even a trivial constraint now gets the same answer.
      EXPECT_EQ(s.add_constraint(expression(u) == 1.0), solve_result::pivot_limit);
    } else {
      ASSERT_EQ(r, solve_result::done);
      s.update_variables();
      double sum = 0;
      for (int i = 0; i < 8; ++i) sum += parts[i].value();
      EXPECT_NEAR(sum, 3600.0, 1e-9);
      EXPECT_NEAR(parts[7].value(), 8 * parts[0].value(), 1e-6);
    }
  }
}

// --- against the peer ----------------------------------------------------------------

// Every value of the stored peer solutions (tools/grid_systems) within 1e-6,
// and the same spanning minimums refused.
TEST(ConstraintSolver, MatchesThePeerOnGridSystems) {
  if (dravin_test::source_dir().empty()) GTEST_SKIP() << "DRAVIN_SOURCE_DIR is not set";
  auto systems = dravin_test::read_grid_systems(
      dravin_test::read_text_file(dravin_test::source_dir() + "/tests/tool/data/grid_systems.txt"));
  // Guards against an empty or truncated corpus, with which the loop below would pass without
  // checking much.
  ASSERT_GT(systems.size(), 100u);
  int with_refusals = 0;
  for (size_t n = 0; n < systems.size(); ++n) {
    const auto& sys = systems[n];
    std::vector<int> refused;
    std::vector<double> values;
    ASSERT_TRUE(dravin_test::solve_grid_system(sys, refused, values)) << "system " << n;
    EXPECT_EQ(refused, sys.refused) << "system " << n;
    // This must stop the test on a mismatch, since the loop below indexes both vectors by the same
    // i.
    ASSERT_EQ(values.size(), sys.values.size()) << "system " << n;
    for (size_t i = 0; i < values.size(); ++i)
      EXPECT_NEAR(values[i], sys.values[i], 1e-6) << "system " << n << " value " << i;
    with_refusals += !sys.refused.empty();
  }
  // The corpus exercises refused spanning minimums too.
  EXPECT_GT(with_refusals, 0);
}

}  // namespace
