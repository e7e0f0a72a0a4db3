// Point, Size and Rect under the Graphics constructor: the shared
// conversions with every message, constructor forms, members, the forms
// chosen by argument count, keypad positions, the operator sets and the
// array reader's length check.
#include "engine/xdomjs/values/xgeometry.h"

#include <gtest/gtest.h>

#include "tests/support/xdomjs_fixture.h"

namespace {

using dravin_test::script_case;

// The googletest framework builds a new fixture object for each test, so script globals that one
// test declares cannot reach another. Within a test the tables share one host, and some rows use
// variables that an earlier row declared.
class GeometryTest : public ::testing::Test {
 protected:
  // The script setup sits here and not in a constructor because ASSERT_EQ returns from the
  // function when it fails, which C++ does not allow in a constructor. A fatal failure here also
  // makes googletest skip the test body, so no table runs without its helpers.
  void SetUp() override {
    // This must come before the script below, which reads Point, Size and Rect off Graphics at
    // once.
    dravin_test::install_value_classes(host.context, true);
    // R prints the four edges, not a width and height, so R0, built from x 10, y 20, width 30 and
    // height 40, prints as 10,20,40,60. P and R turn null into text, since intersection can answer
    // null; S has no such case and would throw on it. The closing 1 is the value of the whole
    // script, so the check also notices a helper script that throws halfway.
    ASSERT_EQ(host.eval("var Point = Graphics.Point, Size = Graphics.Size, Rect = Graphics.Rect;"
                        "function P(p) { return p === null ? 'null' : p.x + ',' + p.y; }"
                        "function S(s) { return s.width + 'x' + s.height; }"
                        "function R(r) { return r === null ? 'null' : [r.x, r.y, r.right, r.bottom].join(); }"
                        "var R0 = new Rect(10, 20, 30, 40);"
                        "1"),
              "1");
  }
  // As a member it is built before SetUp runs and lives until the fixture object is destroyed, so
  // SetUp and the test body see the same context.
  dravin_test::test_host host;
};

// Several rows borrow a prototype method or getter through call, which puts the receiver, and not
// just an argument, through the conversion. A prototype object itself is refused as a receiver,
// although it carries the members.
TEST_F(GeometryTest, Conversions) {
  // An array of four holds edges, while four numbers in an argument list are a position and a
  // size. So normalize on [10, 20, 30, 50] keeps 10,20,30,50, but an empty Rect united with 1, 2,
  // 3, 4 reaches right 1 + 3 = 4 and bottom 2 + 4 = 6. An error thrown by an element's valueOf is
  // replaced by "number expected". The last row needs the variable big from the row before it, so
  // the two must stay together and in order.
  const script_case cases[] = {
      // point: Point, Size, number, array of 2
      {"P(Point.prototype.inscribe.call(new Size(7, 8), [0, 0, 100, 100]))", "7,8"},
      {"P(new Point(1, 2) + 5)", "6,7"},
      {"P(new Point(1, 2) + [1, 2, 3].length)", "4,5"},
      {"new Point(1, 2).distance([1, 2, 3])", "throw: TypeError: Cannot coerce the value to point"},
      {"new Point(1, 2).distance(true)", "throw: TypeError: Cannot coerce the value to point"},
      {"new Point(1, 2).distance('3')", "throw: TypeError: Cannot coerce the value to point"},
      {"new Point(0, 0).distance([3, {valueOf() { throw 1; }}])", "throw: TypeError: number expected"},
      // size: a Point is not a size
      {"new Size(1, 1) + new Point(1, 1)", "throw: TypeError: Cannot coerce the value to size"},
      {"R(Rect.make(0, 0, 1, 1).inflate([2, 3]))", "-2,-3,3,4"},
      {"Rect.make(0, 0, 1, 1).inflate([1, 2, 3])", "throw: TypeError: Cannot coerce the value to size"},
      // rect: Rect, array of 4, Point; a Size is not a rect
      {"new Rect(new Size(1, 1)).union(new Size(2, 2))", "throw: TypeError: Cannot coerce the value to rect"},
      {"R(Rect.prototype.normalize.call([10, 20, 30, 50]))", "10,20,30,50"},
      {"Object.getOwnPropertyDescriptor(Rect.prototype, 'width').get.call([0, 0, 4, 3])", "4"},
      {"Object.getOwnPropertyDescriptor(Rect.prototype, 'width').get.call(Rect.prototype)",
       "throw: TypeError: Cannot coerce the value to rect"},
      {"Object.getOwnPropertyDescriptor(Point.prototype, 'length').get.call([3, 4])", "5"},
      {"Object.getOwnPropertyDescriptor(Point.prototype, 'length').get.call(Point.prototype)",
       "throw: TypeError: Cannot coerce the value to point"},
      {"Object.getOwnPropertyDescriptor(Size.prototype, 'x').get.call(4)", "4"},
      // argument lists: (point, number) is a point and a size; three is none
      {"R0.overlaps(new Point(1, 2), 5)", "false"},
      {"R(R0.union(new Point(1, 2), 5))", "1,2,40,60"},
      {"R(R0.union(1, 2, 3, 4))", "1,2,40,60"},
      {"R(new Rect().union(1, 2, 3, 4))", "0,0,4,6"},
      {"R0.union(1, 2, 3)", "throw: TypeError: Cannot coerce paremters to rect"},
      {"R0.union(1, 2, 3, 4, 5)", "throw: TypeError: Cannot coerce paremters to rect"},
      // the length is compared before any element is read
      {"var big = []; big.length = 4294967295; new Point(1, 1).distance(big)",
       "throw: TypeError: Cannot coerce the value to point"},
      {"R0.contains(big)", "throw: TypeError: Cannot coerce the value to rect"},
  };
  // The name carries no namespace and no using declaration: it is found through the dravin_test
  // types of its arguments.
  run_script_cases(host, cases);
}

// The constructors and the conversions differ on purpose in these rows: two strings make a Point,
// yet a string is no point as an operand of ==, and a lone array must have four elements to
// construct a Point or Size.
TEST_F(GeometryTest, PointAndSize) {
  // Nearest points on a segment stop at its ends: from (-3,4) to the segment (0,0)-(10,0) the
  // answer is (0,0) at the root of 9 + 16, which is 5. Inscribing (5,5) in the reversed rectangle
  // gives 0,0, which fits a clamp to left and top first (10,10) and to right and bottom last.
  // Equality accepts a gap of 1e-8 beside zero, where a relative tolerance would not, and refuses
  // 2^-23, about 1.2e-7. A Size with a NaN side is not empty, while one with a negative side is.
  const script_case cases[] = {
      {"P(new Point())", "0,0"},
      {"P(Point(1, 2)) + ' ' + (Object.getPrototypeOf(Point(1, 2)) === Point.prototype)", "1,2 true"},
      {"new Point(3, 4).length + ' ' + new Point(3, 4)", "5 [3.000000,4.000000]"},
      {"P(new Point([1, 2, 3, 4]))", "1,2"},
      {"new Point([1, 2])", "throw: TypeError: Cannot coerce the value to rect"},
      {"new Point(5)", "throw: TypeError: rectangle or size"},
      {"new Point(1, 2, 3)", "throw: TypeError: wrong constructor parameters"},
      {"P(new Point(new Size(7, 8)))", "7,8"},
      {"P(new Point(new Rect(new Point(2, 3), new Point(9, 9))))", "2,3"},
      {"P(new Point('3', '4'))", "3,4"},
      {"P(new Point(undefined, undefined))", "NaN,NaN"},
      {"P(Point.make(3)) + ' ' + P(Point.make())", "3,0 0,0"},
      {"new Point(0, 0).distance(3, 4) + ' ' + new Point(3, 4).distance()", "5 5"},
      {"new Point(1, 2).dot(3, 4)", "11"},
      {"P(new Point(15, -2).inscribe(0, 0, 10, 10))", "10,0"},
      {"P(new Point(5, 5).inscribe(Rect.makeLTRB(new Point(10, 10), new Point(0, 0))))", "0,0"},
      {"var d = new Point(5, 5).distanceToLineSegment(new Point(0, 0), new Point(10, 0)); d[0] + ' ' + P(d[1])",
       "5 5,0"},
      {"var d = new Point(-3, 4).distanceToLineSegment([0, 0], 10, 0); d[0] + ' ' + P(d[1])", "5 0,0"},
      {"var d = new Point(13, 4).distanceToLineSegment([0, 0], [10, 0]); d[0] + ' ' + P(d[1])", "5 10,0"},
      {"var d = new Point(3, 4).distanceToLineSegment([0, 0], [0, 0]); d[0] + ' ' + P(d[1])", "5 0,0"},
      {"String(-new Point(0, 0)) + ' ' + Object.is((-new Point(0, 0)).x, -0)", "[-0.000000,-0.000000] true"},
      {"P(+new Point(1, 2))", "1,2"},
      // the tolerance is absolute and strict
      {"new Point(0, 0) == new Point(1e-8, 0)", "true"},
      {"new Point(1, 1) == new Point(1 + Math.pow(2, -23), 1)", "false"},
      {"new Point(1, 1) != new Point(1 + 1e-9, 1)", "false"},
      {"new Point(1, 1) === new Point(1, 1)", "false"},
      {"var n = new Point(NaN, 0); n == n", "false"},
      {"P(new Point(1, 2) + 2) + ' ' + P(2 - new Point(1, 2))", "3,4 1,0"},
      {"P(new Point(1, 2) * 2) + ' ' + P(2 * new Point(1, 2))", "2,4 2,4"},
      {"P(new Point(1, 2) / 0)", "Infinity,Infinity"},
      {"P(new Point(1, 2) + new Size(3, 4))", "4,6"},
      // arrays carry no operator set: ordinary language rules
      {"new Point(1, 2) + [1, 2]", "[1.000000,2.000000]1,2"},
      {"[1, 2] + new Point(1, 2)", "1,2[1.000000,2.000000]"},
      {"new Point(1, 2) * [1, 2]", "NaN"},
      // "+" with a string is the language's concatenation
      {"new Point(1, 2) + 'a'", "[1.000000,2.000000]a"},
      {"new Point(1, 2) == 'a'", "throw: TypeError: Cannot coerce the value to point"},
      {"new Point(1, 2) % 2", "throw: TypeError: operator %: no function defined"},
      {"S(new Size()) + ' ' + new Size().isEmpty()", "0x0 true"},
      {"var s = new Size(3, 4); [s.length, s.width, s.height, s.x, s.y, String(s)].join(' ')",
       "5 3 4 3 4 [3.000000,4.000000]"},
      {"S(new Size(new Rect(new Point(10, 10), new Point(0, 5))))", "10x5"},
      {"S(new Size([0, 0, 4, 3]))", "4x3"},
      {"new Size([4, 3])", "throw: TypeError: Cannot coerce the value to rect"},
      {"new Size(5)", "throw: TypeError: rectangle or size"},
      {"var s = new Size(new Point(2, -1)); S(s) + ' ' + s.isEmpty() + ' ' + S(s.normalize())", "2x-1 true 2x0"},
      {"new Size(NaN, 5).isEmpty()", "false"},
      {"S(Size.make(7))", "7x0"},
      {"S(new Size(2, 3) * 2) + ' ' + S(2 / new Size(2, 4))", "4x6 1x0.5"},
      {"String(-new Size(0, 0))", "[-0.000000,-0.000000]"},
      {"S(Size(1, 2))", "1x2"},
  };
  // Rows declare d and s again and again in the shared global scope. That works with var; a second
  // let or const of the same name there would be a syntax error.
  run_script_cases(host, cases);
}

// With plain numbers the constructor reads x, y, width, height, while Rect.make reads left, top,
// right, bottom, so the same 10, 20, 30, 40 has width 30 in one and 20 in the other. The
// constructor refuses three or five numbers; make fills a missing one with 0 and ignores the
// fifth.
TEST_F(GeometryTest, RectConstructionAndMembers) {
  // A second argument given as an array follows the first: after an array it is the far corner
  // (1,2,3,4), after a Point it is a size (1,2,4,6). The row with 0.1 shows that coordinates are
  // kept in single precision. In inflate(1, 2) the 1 moves left and top out and the 2 moves right
  // and bottom: 10-1, 20-1, 40+2, 60+2. Inscribing shifts a rectangle that fits, keeping its 10 by
  // 10 size, and cuts one that is too large. An empty Rect still counts in a union, as the point
  // 0,0.
  const script_case cases[] = {
      {"[R0.x, R0.y, R0.width, R0.height, R0.right, R0.bottom, R0.left, R0.top].join()", "10,20,30,40,40,60,10,20"},
      {"String(R0)", "[10.000000,20.000000,30.000000,40.000000]"},
      {"new Rect(0.1, 0, 0, 0).x", "0.10000000149011612"},
      {"R(Rect.make(10, 20, 30, 40)) + ' ' + Rect.make(10, 20, 30, 40).width", "10,20,30,40 20"},
      {"Rect.makeXYWH(10, 20, 30, 40) == R0", "true"},
      {"R(Rect.make(1, 2, 3)) + ' ' + R(Rect.make(1, 2, 3, 4, 5))", "1,2,3,0 1,2,3,4"},
      {"var z = new Rect(); z.isEmpty() + ' ' + z", "true [0.000000,0.000000,0.000000,0.000000]"},
      {"new Rect(1, 2, 3)", "throw: TypeError: wrong constructor parameters"},
      {"new Rect(1, 2, 3, 4, 5)", "throw: TypeError: wrong constructor parameters"},
      {"new Rect([5, 5])", "throw: TypeError: Cannot coerce the value to rect"},
      {"new Rect('a')", "throw: TypeError: rectangle or size"},
      {"R(new Rect([1, 2], [3, 4]))", "1,2,3,4"},
      {"R(new Rect(new Point(1, 2), [3, 4]))", "1,2,4,6"},
      {"R(new Rect(new Point(1, 2), new Size(3, 4)))", "1,2,4,6"},
      {"new Rect(new Point(1, 2), 5)", "throw: TypeError: point,size or point,point"},
      {"R(new Rect(new Size(4, 3)))", "0,0,4,3"},
      {"var p = new Rect(new Point(3, 4)); R(p) + ' ' + p.isEmpty()", "3,4,3,4 true"},
      {"R(Rect(1, 2, 3, 4))", "1,2,4,6"},
      {"Rect.makeLTRB(new Point(1, 1), 5)", "throw: TypeError: point or size"},
      {"Rect.make(new Point(1, 1))", "throw: TypeError: point or size"},
      {"R(Rect.makeLTRB(new Point(5, 5), new Point(1, 1)))", "5,5,1,1"},
      {"R(Rect.make(new Point(5, 5), [2, 3]))", "5,5,7,8"},
      // a reversed rectangle
      {"var v = Rect.makeLTRB(new Point(30, 50), new Point(10, 20));"
       "[v.width, v.height, v.isEmpty(), v.contains(new Point(20, 30)), R(v.normalize())].join(' ')",
       "20 30 true false 10,20,30,50"},
      {"S(R0.size) + ' ' + P(R0.origin) + ' ' + P(R0.start) + ' ' + P(R0.corner) + ' ' + P(R0.end)",
       "30x40 10,20 10,20 40,60 40,60"},
      {"R(R0.inflate(2))", "8,18,42,62"},
      {"R(R0.deflate(new Size(1, 2)))", "11,22,39,58"},
      {"R(R0.inflate(1, 2))", "9,19,42,62"},
      // three arguments reach the two-argument form: a = (1, 1), b = (2, 3)
      {"R(R0.inflate(1, 2, 3))", "9,19,42,63"},
      {"R(R0.inflate())", "10,20,40,60"},
      {"R(Rect.makeLTRB(new Point(0, 0), new Point(50, 50)).inscribe(10, 10, 20, 20))", "10,10,30,30"},
      {"R(Rect.makeLTRB(new Point(40, 40), new Point(50, 50)).inscribe(0, 0, 30, 30))", "20,20,30,30"},
      {"R(Rect.make(10, 10, 20, 20).union(new Rect()))", "0,0,20,20"},
      {"R0.pointOf(Symbol())", "throw: TypeError: int expected"},
      {"String(R0.distance(Symbol()))", "throw: TypeError: Cannot coerce the value to point"},
  };
  // The rows on R0 hold only because its methods answer new rectangles: after inflate(2) gave
  // 8,18,42,62, deflate by 1 and 2 still starts from 10,20,40,60 and gives 11,22,39,58.
  run_script_cases(host, cases);
}

// Codes follow a numeric keypad: 7, 8, 9 lie on the top edge, 4, 5, 6 across the middle and 1, 2,
// 3 on the bottom edge. For pointOf, the codes 0, 10 and 100 answer the top left corner, as 7
// does.
TEST_F(GeometryTest, KeypadCodes) {
  // For code 5 the centre of the 10 by 20 rectangle is (5,10), so moving it to (100,100) puts the
  // corner at 95,90 and the far edges at 105,110. A missing or undefined code acts as 7, but null
  // acts as 0. In moveTo(100, 100) the second number is the code, not a y coordinate, so the
  // rectangle stays.
  const script_case cases[] = {
      {"var k = Rect.make(0, 0, 10, 20); [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 100].map(c => P(k.pointOf(c))).join(' ')",
       "0,0 0,20 5,20 10,20 0,10 5,10 10,10 0,0 5,0 10,0 0,0 0,0"},
      // moveTo puts the code's point on p; 0, 100 and null leave it where it is
      {"var k = Rect.make(0, 0, 10, 20), p = new Point(100, 100);"
       "[1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 100].map(c => R(k.moveTo(p, c))).join(' ')",
       "100,80,110,100 95,80,105,100 90,80,100,100 100,90,110,110 95,90,105,110 90,90,100,110 "
       "100,100,110,120 95,100,105,120 90,100,100,120 0,0,10,20 0,0,10,20"},
      {"R(Rect.make(0, 0, 10, 20).moveTo(new Point(100, 100)))", "100,100,110,120"},
      {"R(Rect.make(0, 0, 10, 20).moveTo(new Point(100, 100), undefined))", "100,100,110,120"},
      {"R(Rect.make(0, 0, 10, 20).moveTo(new Point(100, 100), null))", "0,0,10,20"},
      {"R(Rect.make(0, 0, 10, 20).moveTo(100, 100))", "0,0,10,20"},
  };
  // The second table row also shows that moveTo leaves k alone: codes 0 and 100 come last and
  // still answer 0,0,10,20 after nine moves.
  run_script_cases(host, cases);
}

// The first row declares A, which nearly all later rows use, so it has to stay first.
TEST_F(GeometryTest, RectTests) {
  // Edges belong to the rectangle, so A and B, which share only x = 10, overlap and A contains its
  // corner (10,10). Their intersection is still null, because the shared part has no width. The
  // === rows would fail if a copy of the point came back. Arrays given to contains are read only
  // as rectangles, so [5, 5] is refused though it is a valid point elsewhere. Distance is 0 inside
  // and on the edge; from (13,14) it is 3 across and 4 down, hence 5.
  const script_case cases[] = {
      {"var A = Rect.make(0, 0, 10, 10), B = Rect.make(10, 0, 20, 10);"
       "[A.overlaps(B), R(A.intersection(B)), R(A & B), R(A.union(B))].join(' ')",
       "true null null 0,0,20,10"},
      {"R(A.intersection(Rect.make(5, 5, 20, 20)))", "5,5,10,10"},
      {"R(A.intersection([5, 5, 20, 20]))", "5,5,10,10"},
      // a point inside comes back as the very same object
      {"var q = new Point(3, 3); A.intersection(q) === q", "true"},
      {"var q = new Point(3, 3); (A & q) === q", "true"},
      {"A.intersection(new Point(30, 3))", "null"},
      {"A.intersection('x')", "throw: TypeError: incompatible operand"},
      {"A.intersection()", "throw: TypeError: incompatible operand"},
      {"A.contains(new Point(10, 10)) + ' ' + A.contains(A) + ' ' + A.contains([2, 2, 4, 4])", "true true true"},
      {"A.contains([5, 5])", "throw: TypeError: Cannot coerce the value to rect"},
      {"A.contains(5)", "throw: TypeError: rectangle or point"},
      {"A.contains(new Point(NaN, 1))", "false"},
      // a rectangle of no size at a point overlaps what contains the point
      {"new Rect(new Point(5, 5)).overlaps(A)", "true"},
      {"[A.distance(5, 5), A.distance(10, 5), A.distance(15, 5), A.distance(13, 14)].join()", "0,0,5,5"},
  };
  run_script_cases(host, cases);
}

// Arithmetic works on the edges: adding 5 shifts all four and keeps the size, while multiplying by
// 2 scales position and size together, from 10,20,40,60 to 20,40,80,120.
TEST_F(GeometryTest, RectOperators) {
  // The shift rows compare the text that R returns, so they do not depend on the overloaded ==.
  // The row with 1e-6 is equal because single precision steps near 60 are about 3.8e-6, so the sum
  // rounds back to 60. Dividing by 0 gives Infinity here since no edge of R0 is zero; 0 / 0 would
  // be NaN.
  const script_case cases[] = {
      {"R(R0 + 5)", "15,25,45,65"},
      {"R(R0 - new Point(10, 20))", "0,0,30,40"},
      {"R(R0 * 2)", "20,40,80,120"},
      {"R(R0 / 0)", "Infinity,Infinity,Infinity,Infinity"},
      {"R(R0 >> 2) == R(R0.inflate(2))", "true"},
      {"R(R0 << 2) == R(R0.deflate(2))", "true"},
      {"R(R0 | new Point(0, 0))", "0,0,40,60"},
      {"R0 == Rect.makeXYWH(10, 20, 30, 40)", "true"},
      {"R0 == Rect.make(10, 20, 40, 60 + 1e-6)", "true"},
      {"R0 == Rect.make(10, 20, 40, 61)", "false"},
      // the right operand converts first, as a point
      {"2 * R0", "throw: TypeError: Cannot coerce the value to point"},
      {"-R0", "throw: TypeError: no overloaded operator neg"},
      {"+R0", "throw: TypeError: no overloaded operator pos"},
  };
  run_script_cases(host, cases);
}

// The Graphics constructor carries the classes in order, each fixed (not
// writable or enumerable); its own objects carry no drawing context.
TEST_F(GeometryTest, GraphicsCarriesTheClasses) {
  // Own string keys that are not indexes come back in creation order, so the first row pins the
  // order in which the classes were added, and a new capitalised member changes it. The filter
  // drops built-in names such as length and prototype. Unlike Point, Size and Rect, Graphics
  // refuses a call without new. The width getter has no setter: join writes undefined as nothing,
  // which leaves the trailing comma in "true,true,".
  const script_case cases[] = {
      {"Object.getOwnPropertyNames(Graphics).filter(n => /^[A-Z]/.test(n)).join()",
       "Image,Color,Path,Text,TextMetrics,Brush,Rect,Point,Size"},
      {"['Color', 'Rect', 'Point', 'Size'].map(n => { var d = Object.getOwnPropertyDescriptor(Graphics, n);"
       "  return [d.writable, d.enumerable, d.configurable].join(); }).join(' ')",
       "false,false,true false,false,true false,false,true false,false,true"},
      {"var d = Object.getOwnPropertyDescriptor(globalThis, 'Graphics'); [d.writable, d.enumerable, "
       "d.configurable].join()",
       "false,false,true"},
      {"var d = Object.getOwnPropertyDescriptor(globalThis, 'Color'); [d.writable, d.enumerable, "
       "d.configurable].join()",
       "false,false,true"},
      {"Graphics()", "throw: TypeError: must be called with new"},
      {"Object.prototype.toString.call(new Graphics())", "[object Graphics2D]"},
      {"var d = Object.getOwnPropertyDescriptor(Rect.prototype, 'width'); [d.enumerable, d.configurable, d.set].join()",
       "true,true,"},
      {"var d = Object.getOwnPropertyDescriptor(Point.prototype, Symbol.operatorSet);"
       "[d.writable, d.enumerable, d.configurable].join()",
       "false,false,false"},
  };
  run_script_cases(host, cases);
}

}  // namespace
