// Unit literals through the script compiler.
#include "engine/xdomjs/values/xunit_literal.h"

#include <gtest/gtest.h>

#include "tests/support/xdomjs_page.h"

namespace {

using dravin_test::page;

TEST(UnitLiterals, CompileToValueObjects) {
  page p("<html><body></body></html>");
  const struct {
    const char* src;
    const char* expected;
  } cases[] = {
      {"const l = 10px; l instanceof Length && l.toString()", "10px"},
      {"[1.5em, 50vw, 100vmin, 3fr, 3fx].map(l => l instanceof Length).join()", "true,true,true,true,true"},
      // the longer unit is tried first: pct is percent, pc picas
      {"10pct.toString() + ' ' + 10pc.toString()", "10% 10pc"},
      // mm is a length, ms a duration
      {"(10mm instanceof Length) + ' ' + (10ms instanceof Duration)", "true true"},
      {"const d = 2.5s; d.valueOf() + d.units", "2500s"},
      {"0.0004s.valueOf() + ':' + 1e3ms.valueOf()", "0:1000"},
      // beyond 32 bits the duration is 0, not the largest count
      {"1e10ms.valueOf()", "0"},
      // equal single-precision radians from both tables
      {"(90deg.valueOf() === 100grad.valueOf()) + ' ' + 90deg.units + ' ' + 100grad.units", "true deg grad"},
      {"(0.5turn.valueOf() === 2 * 90deg.valueOf()) + ' ' + 1rad.valueOf()", "true 1"},
      // the number reader keeps its own suffixes
      {"typeof 10n", "bigint"},
      // letters after a unit are the number reader's to refuse
      {"try { eval('10pxa') } catch (e) { e.name + ': ' + e.message }", "SyntaxError: invalid number literal"},
      {"try { eval('10q') } catch (e) { e.message }", "invalid number literal"},
      // "%" is no letter: the remainder operator
      {"50%7", "1"},
  };
  for (const auto& c : cases) EXPECT_EQ(p.eval(c.src), c.expected) << c.src;
}

TEST(UnitLiterals, LengthUnitsMatchByPrefixInOrder) {
  const struct {
    const char* text;
    int used;
    html::unit_type unit;
  } cases[] = {
      {"px", 2, html::unit_type::px},
      {"pxa", 2, html::unit_type::px},  // nothing is asked of what follows
      {"pct", 3, html::unit_type::pr},
      {"pc", 2, html::unit_type::pc},
      {"vmax", 4, html::unit_type::pr_view_max},
      {"rem", 3, html::unit_type::rem},
      {"PX", 0, html::unit_type::undefined},  // case-sensitive
      {"p", 0, html::unit_type::undefined},   // the text ends inside a unit
  };
  for (const auto& c : cases) {
    html::unit_type u = html::unit_type::undefined;
    EXPECT_EQ(dvjs::parse_length_unit(tool::slice<char>(c.text, uint32_t(strlen(c.text))), u), c.used) << c.text;
    EXPECT_EQ(u, c.unit) << c.text;
  }
}

}  // namespace
