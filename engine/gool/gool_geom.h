// Geometry primitives: points, sizes, ranges and rectangles over a
// coordinate type (32-bit integers for device and layout pixels, 32-bit
// floats for drawing coordinates, 16-bit integers for compact records).
//
// All of them are trivially copyable aggregates of two or four scalars,
// passed by value, with inline operations that never allocate. Nothing is
// range-checked: integer coordinates wrap as their type does.
//
// A rectangle is two corners p1 = (x1, y1) top-left and p2 = (x2, y2)
// bottom-right, the bottom-right one exclusive: (0, 0, 10, 10) covers the
// columns 0..9. Nothing keeps the corners ordered; a rectangle whose x or y
// range is empty (start >= end) is empty, while its width and height are
// absolute differences - decide emptiness with empty(), never the width.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/tool/tl_assert.h"

namespace gool::geom {

namespace detail {
// Arithmetic that wraps for integer coordinates (in unsigned arithmetic, so
// that an overflow is defined) and is plain for floats.
template <class T> constexpr T add(T a, T b) {
  if constexpr (std::is_integral_v<T>) {
    using U = std::make_unsigned_t<T>;
    return T(U(U(a) + U(b)));
  } else {
    return a + b;
  }
}
template <class T> constexpr T sub(T a, T b) {
  if constexpr (std::is_integral_v<T>) {
    using U = std::make_unsigned_t<T>;
    return T(U(U(a) - U(b)));
  } else {
    return a - b;
  }
}
template <class T> constexpr T neg(T a) { return sub(T(0), a); }
template <class T> constexpr T abs_diff(T a, T b) {
  const T d = sub(a, b);
  return d < T(0) ? neg(d) : d;
}
// (a + b) / 2, truncating toward zero for integers.
template <class T> constexpr T mid(T a, T b) { return add(a, b) / T(2); }

// A conversion between coordinate types loses nothing (and may be
// implicit) when it widens an integer or turns an integer into a float.
template <class T, class U>
inline constexpr bool lossless = std::is_same_v<T, U> || (std::is_floating_point_v<T> && std::is_integral_v<U>) ||
                                 (std::is_integral_v<T> && std::is_integral_v<U> && sizeof(T) >= sizeof(U)) ||
                                 (std::is_floating_point_v<T> && std::is_floating_point_v<U> && sizeof(T) >= sizeof(U));

// Floats to integers truncate toward zero; a narrower integer keeps the low
// bits; a wider one is sign-extended.
template <class T, class U> constexpr T convert(U v) { return static_cast<T>(v); }
}  // namespace detail

template <class T> struct point_t {
  T x, y;

  constexpr point_t() : x(0), y(0) {}
  constexpr point_t(T px, T py) : x(px), y(py) {}
  template <class U> constexpr explicit(!detail::lossless<T, U>) point_t(const point_t<U>& o)
      : x(detail::convert<T>(o.x)), y(detail::convert<T>(o.y)) {}

  constexpr point_t& operator+=(const point_t& o) {
    x = detail::add(x, o.x);
    y = detail::add(y, o.y);
    return *this;
  }
  constexpr point_t& operator-=(const point_t& o) {
    x = detail::sub(x, o.x);
    y = detail::sub(y, o.y);
    return *this;
  }
  constexpr point_t operator-() const { return point_t(detail::neg(x), detail::neg(y)); }
  constexpr bool operator==(const point_t& o) const { return x == o.x && y == o.y; }
  constexpr bool operator!=(const point_t& o) const { return !(*this == o); }
};

template <class T> constexpr point_t<T> operator+(point_t<T> a, const point_t<T>& b) { return a += b; }
template <class T> constexpr point_t<T> operator-(point_t<T> a, const point_t<T>& b) { return a -= b; }

// An extent (x the width, y the height); also offsets and resolutions.
template <class T> struct size_t {
  T x, y;

  constexpr size_t() : x(0), y(0) {}
  constexpr size_t(T sx, T sy) : x(sx), y(sy) {}
  // Both coordinates v.
  constexpr explicit size_t(T v) : x(v), y(v) {}
  template <class U> constexpr explicit(!detail::lossless<T, U>) size_t(const size_t<U>& o)
      : x(detail::convert<T>(o.x)), y(detail::convert<T>(o.y)) {}

  // True when either coordinate is zero or negative.
  constexpr bool empty() const { return x <= T(0) || y <= T(0); }

  constexpr size_t& operator+=(const size_t& o) {
    x = detail::add(x, o.x);
    y = detail::add(y, o.y);
    return *this;
  }
  constexpr size_t& operator-=(const size_t& o) {
    x = detail::sub(x, o.x);
    y = detail::sub(y, o.y);
    return *this;
  }
  constexpr size_t operator-() const { return size_t(detail::neg(x), detail::neg(y)); }
  constexpr bool operator==(const size_t& o) const { return x == o.x && y == o.y; }
  constexpr bool operator!=(const size_t& o) const { return !(*this == o); }
};

template <class T> constexpr size_t<T> operator+(size_t<T> a, const size_t<T>& b) { return a += b; }
template <class T> constexpr size_t<T> operator-(size_t<T> a, const size_t<T>& b) { return a -= b; }

// The half-open interval [start, end) on one axis.
template <class T> struct range_t {
  T start, end;

  constexpr range_t() : start(0), end(0) {}
  constexpr range_t(T s, T e) : start(s), end(e) {}

  constexpr bool empty() const { return start >= end; }
  constexpr T length() const { return start < end ? detail::sub(end, start) : T(0); }
};

template <class T> struct rect_t {
  point_t<T> p1;  // top-left
  point_t<T> p2;  // bottom-right, exclusive

  constexpr rect_t() {}
  constexpr rect_t(T x1, T y1, T x2, T y2) : p1(x1, y1), p2(x2, y2) {}
  constexpr rect_t(point_t<T> origin, size_t<T> sz)
      : p1(origin), p2(detail::add(origin.x, sz.x), detail::add(origin.y, sz.y)) {}
  constexpr explicit rect_t(size_t<T> sz) : p1(), p2(sz.x, sz.y) {}
  constexpr rect_t(range_t<T> xr, range_t<T> yr) : p1(xr.start, yr.start), p2(xr.end, yr.end) {}
  template <class U> constexpr explicit(!detail::lossless<T, U>) rect_t(const rect_t<U>& o)
      : p1(point_t<T>(o.p1)), p2(point_t<T>(o.p2)) {}

  constexpr T left() const { return p1.x; }
  constexpr T top() const { return p1.y; }
  constexpr T right() const { return p2.x; }
  constexpr T bottom() const { return p2.y; }

  constexpr range_t<T> x_range() const { return range_t<T>(p1.x, p2.x); }
  constexpr range_t<T> y_range() const { return range_t<T>(p1.y, p2.y); }

  constexpr T width() const { return detail::abs_diff(p2.x, p1.x); }
  constexpr T height() const { return detail::abs_diff(p2.y, p1.y); }
  constexpr size_t<T> size() const { return size_t<T>(width(), height()); }

  constexpr bool empty() const { return x_range().empty() || y_range().empty(); }
  constexpr bool contains(const point_t<T>& p) const { return p1.x <= p.x && p.x < p2.x && p1.y <= p.y && p.y < p2.y; }

  constexpr rect_t& operator&=(const rect_t& o);
  // Union: an empty rectangle becomes the other one (even an empty one); an
  // empty other one changes nothing; otherwise the bounding box of both.
  constexpr rect_t& operator|=(const rect_t& o);

  constexpr rect_t& operator+=(const point_t<T>& d) {
    p1 += d;
    p2 += d;
    return *this;
  }
  constexpr rect_t& operator-=(const point_t<T>& d) {
    p1 -= d;
    p2 -= d;
    return *this;
  }

  // Grows by d.x left and right and by d.y top and bottom.
  constexpr void inflate(const size_t<T>& d) {
    p1 -= point_t<T>(d.x, d.y);
    p2 += point_t<T>(d.x, d.y);
  }
  constexpr void inflate(T d) { inflate(size_t<T>(d)); }
  // Grows by margins (x1 left, y1 top, x2 right, y2 bottom).
  constexpr void inflate(const rect_t& m) {
    p1 -= m.p1;
    p2 += m.p2;
  }
  constexpr void deflate(const rect_t& m) {
    p1 += m.p1;
    p2 -= m.p2;
  }

  // Moves the rectangle so that its top-left corner is p, keeping its extent.
  constexpr void pos(const point_t<T>& p) {
    p2 += p - p1;
    p1 = p;
  }

  // The anchor point of a numeric-keypad code: 7 8 9 along the top, 4 5 6
  // through the middle, 1 2 3 along the bottom; (0, 0) for any other code.
  constexpr point_t<T> point_of(int n) const {
    T x, y;
    switch (n) {
      case 1:
      case 4:
      case 7: x = p1.x; break;
      case 2:
      case 5:
      case 8: x = detail::mid(p1.x, p2.x); break;
      case 3:
      case 6:
      case 9: x = p2.x; break;
      default: return point_t<T>();
    }
    switch (n) {
      case 7:
      case 8:
      case 9: y = p1.y; break;
      case 4:
      case 5:
      case 6: y = detail::mid(p1.y, p2.y); break;
      default: y = p2.y; break;
    }
    return point_t<T>(x, y);
  }

  // Moves the rectangle, keeping its size, so that its anchor n lies at p.
  // A code outside 1..9 is reported and leaves the rectangle where it is.
  constexpr void set_pos(int n, const point_t<T>& p) {
    const T w = width(), h = height();
    const T w2 = w / T(2), h2 = h / T(2);
    T x, y;
    switch (n) {
      case 1:
      case 4:
      case 7: x = p.x; break;
      case 2:
      case 5:
      case 8: x = detail::sub(p.x, w2); break;
      case 3:
      case 6:
      case 9: x = detail::sub(p.x, w); break;
      default: TOOL_ASSERT(false); return;
    }
    switch (n) {
      case 7:
      case 8:
      case 9: y = p.y; break;
      case 4:
      case 5:
      case 6: y = detail::sub(p.y, h2); break;
      default: y = detail::sub(p.y, h); break;
    }
    pos(point_t<T>(x, y));
  }

  // Brings the rectangle inside the area: a side longer than the area's is
  // first cut to it (keeping the left or top edge), then the rectangle
  // moves by the least amount that puts it inside.
  constexpr void push_into(const rect_t& area) {
    if (width() > area.width()) p2.x = detail::add(p1.x, area.width());
    if (height() > area.height()) p2.y = detail::add(p1.y, area.height());
    point_t<T> d;
    if (p2.x > area.p2.x) d.x = area.p2.x - p2.x;
    if (p1.x + d.x < area.p1.x) d.x = area.p1.x - p1.x;
    if (p2.y > area.p2.y) d.y = area.p2.y - p2.y;
    if (p1.y + d.y < area.p1.y) d.y = area.p1.y - p1.y;
    *this += d;
  }

  constexpr bool operator==(const rect_t& o) const { return p1 == o.p1 && p2 == o.p2; }
  constexpr bool operator!=(const rect_t& o) const { return !(*this == o); }
};

// Intersection, axis by axis; not normalised, so disjoint rectangles give an
// empty rectangle whose start lies beyond its end.
template <class T> constexpr rect_t<T> operator&(const rect_t<T>& a, const rect_t<T>& b) {
  const range_t<T> xr(a.p1.x > b.p1.x ? a.p1.x : b.p1.x, a.p2.x < b.p2.x ? a.p2.x : b.p2.x);
  const range_t<T> yr(a.p1.y > b.p1.y ? a.p1.y : b.p1.y, a.p2.y < b.p2.y ? a.p2.y : b.p2.y);
  return rect_t<T>(xr, yr);
}

// Bounding box of both corners' extremes; emptiness is not looked at.
template <class T> constexpr rect_t<T> operator|(const rect_t<T>& a, const rect_t<T>& b) {
  const range_t<T> xr(a.p1.x < b.p1.x ? a.p1.x : b.p1.x, a.p2.x > b.p2.x ? a.p2.x : b.p2.x);
  const range_t<T> yr(a.p1.y < b.p1.y ? a.p1.y : b.p1.y, a.p2.y > b.p2.y ? a.p2.y : b.p2.y);
  return rect_t<T>(xr, yr);
}

template <class T> constexpr rect_t<T>& rect_t<T>::operator&=(const rect_t& o) {
  *this = *this & o;
  return *this;
}

template <class T> constexpr rect_t<T>& rect_t<T>::operator|=(const rect_t& o) {
  if (empty())
    *this = o;
  else if (!o.empty())
    *this = *this | o;
  return *this;
}

template <class T> constexpr rect_t<T> operator+(rect_t<T> r, const point_t<T>& d) { return r += d; }

static_assert(std::is_trivially_copyable_v<rect_t<int>> && sizeof(rect_t<int>) == 16);
static_assert(std::is_trivially_copyable_v<point_t<float>> && sizeof(point_t<int16_t>) == 4);

}  // namespace gool::geom
