#include "platform/d2d/pl_d2d_geometry_combine.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace platform::d2d {

namespace {

struct edge {
  dpoint top, bottom;  // top.y < bottom.y
  int dir;             // +1 when the polygon runs down this edge
  int owner;           // 0 for the first operand, 1 for the second
};

// x of the edge at y, exact at its ends so neighbouring bands agree.
double x_at(const edge& e, double y) {
  if (y == e.top.y) return e.top.x;
  if (y == e.bottom.y) return e.bottom.x;
  return e.top.x + (e.bottom.x - e.top.x) * ((y - e.top.y) / (e.bottom.y - e.top.y));
}

void collect(const filled_area& a, int owner, std::vector<edge>& out) {
  if (!a.polygons) return;
  for (const polygon& p : *a.polygons) {
    const size_t n = p.size();
    if (n < 3) continue;
    for (size_t i = 0; i < n; ++i) {
      const dpoint u = p[i], v = p[(i + 1) % n];
      if (!std::isfinite(u.x) || !std::isfinite(u.y) || !std::isfinite(v.x) || !std::isfinite(v.y)) continue;
      if (u.y == v.y) continue;  // horizontal edges change no winding
      if (u.y < v.y)
        out.push_back(edge{u, v, 1, owner});
      else
        out.push_back(edge{v, u, -1, owner});
    }
  }
}

// The y of a proper crossing of the two edges, if there is one strictly
// inside both.
bool crossing_y(const edge& a, const edge& b, double& y) {
  const double rx = a.bottom.x - a.top.x, ry = a.bottom.y - a.top.y;
  const double sx = b.bottom.x - b.top.x, sy = b.bottom.y - b.top.y;
  const double den = rx * sy - ry * sx;
  if (den == 0) return false;
  const double qx = b.top.x - a.top.x, qy = b.top.y - a.top.y;
  const double t = (qx * sy - qy * sx) / den, u = (qx * ry - qy * rx) / den;
  if (!(t > 0 && t < 1 && u > 0 && u < 1)) return false;
  y = a.top.y + t * ry;
  return y > std::max(a.top.y, b.top.y) && y < std::min(a.bottom.y, b.bottom.y);
}

bool inside(int w, fill_rule r) { return r == fill_rule::EVEN_ODD ? (w & 1) != 0 : w != 0; }

bool result_inside(bool a, bool b, combine_op op) {
  switch (op) {
    case combine_op::UNION: return a || b;
    case combine_op::INTERSECT: return a && b;
    case combine_op::XOR: return a != b;
    case combine_op::EXCLUDE: return a && !b;
  }
  return false;
}

struct span {
  int left, right;  // edge indices
};

struct piece {
  dpoint from, to;
  bool used = false;
};

// Whether b continues a -> b -> c straight on.
bool straight(dpoint a, dpoint b, dpoint c) {
  const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
  const double cross = ux * vy - uy * vx;
  const double scale = std::sqrt((ux * ux + uy * uy) * (vx * vx + vy * vy));
  return std::fabs(cross) <= 1e-9 * scale;
}

void tidy(polygon& p) {
  // Repeated points, then points on a straight run (or spikes back along
  // it), until nothing changes.
  bool changed = true;
  while (changed && p.size() >= 3) {
    changed = false;
    polygon q;
    q.reserve(p.size());
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i) {
      const dpoint prev = q.empty() ? p[(i + n - 1) % n] : q.back();
      const dpoint cur = p[i], next = p[(i + 1) % n];
      const double dx = cur.x - prev.x, dy = cur.y - prev.y;
      if (dx * dx + dy * dy <= 1e-18 || straight(prev, cur, next)) {
        changed = true;
        continue;
      }
      q.push_back(cur);
    }
    p.swap(q);
  }
}

}  // namespace

double signed_area(const polygon& p) {
  double a = 0;
  const size_t n = p.size();
  for (size_t i = 0; i < n; ++i) {
    const dpoint u = p[i], v = p[(i + 1) % n];
    a += u.x * v.y - v.x * u.y;
  }
  return a / 2;
}

std::vector<polygon> combine_areas(const filled_area& a, const filled_area& b, combine_op op) {
  std::vector<edge> edges;
  collect(a, 0, edges);
  collect(b, 1, edges);
  if (edges.empty()) return {};

  // Band boundaries: every end and every crossing. Values a hair apart
  // (mirrored vertices rounded differently) would make bands too thin to
  // sort edges in, so they are made one, and edge ends move onto them; an
  // edge left horizontal by that drops out.
  std::vector<double> ys;
  for (const edge& e : edges) {
    ys.push_back(e.top.y);
    ys.push_back(e.bottom.y);
  }
  std::sort(edges.begin(), edges.end(), [](const edge& l, const edge& r) { return l.top.y < r.top.y; });
  for (size_t i = 0; i < edges.size(); ++i) {
    const edge& e = edges[i];
    const double lo = std::min(e.top.x, e.bottom.x), hi = std::max(e.top.x, e.bottom.x);
    for (size_t j = i + 1; j < edges.size(); ++j) {
      const edge& f = edges[j];
      if (f.top.y >= e.bottom.y) break;
      if (std::max(f.top.x, f.bottom.x) < lo || std::min(f.top.x, f.bottom.x) > hi) continue;
      double y;
      if (crossing_y(e, f, y)) ys.push_back(y);
    }
  }
  std::sort(ys.begin(), ys.end());
  {
    std::vector<double> merged;
    for (double y : ys)
      if (merged.empty() || y - merged.back() > 1e-9 * (1 + std::fabs(y))) merged.push_back(y);
    ys.swap(merged);
  }
  auto snap = [&ys](double y) {
    auto it = std::upper_bound(ys.begin(), ys.end(), y);
    if (it == ys.begin()) return *it;
    const double below = *(it - 1);
    return it == ys.end() || y - below <= *it - y ? below : *it;
  };
  for (edge& e : edges) {
    e.top.y = snap(e.top.y);
    e.bottom.y = snap(e.bottom.y);
  }
  edges.erase(std::remove_if(edges.begin(), edges.end(), [](const edge& e) { return !(e.top.y < e.bottom.y); }),
              edges.end());
  std::stable_sort(edges.begin(), edges.end(), [](const edge& l, const edge& r) { return l.top.y < r.top.y; });

  // The spans inside the result, band by band. Edges join the active list
  // at the band their top starts and leave after the band their bottom ends.
  std::vector<std::vector<span>> bands(ys.size() > 0 ? ys.size() - 1 : 0);
  std::vector<size_t> active;
  size_t next = 0;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    const double y0 = ys[k], y1 = ys[k + 1], mid = (y0 + y1) / 2;
    active.erase(std::remove_if(active.begin(), active.end(), [&](size_t i) { return edges[i].bottom.y <= y0; }),
                 active.end());
    for (; next < edges.size() && edges[next].top.y <= y0; ++next)
      if (edges[next].bottom.y > y0) active.push_back(next);
    std::sort(active.begin(), active.end(), [&](size_t l, size_t r) {
      const double xl = x_at(edges[l], mid), xr = x_at(edges[r], mid);
      if (xl != xr) return xl < xr;
      return x_at(edges[l], y1) < x_at(edges[r], y1);
    });
    int w[2] = {0, 0};
    int open = -1;
    for (size_t i = 0; i < active.size(); ++i) {
      const edge& e = edges[active[i]];
      w[e.owner] += e.dir;
      const bool in = result_inside(inside(w[0], a.rule), inside(w[1], b.rule), op);
      if (in && open < 0)
        open = int(i);
      else if (!in && open >= 0) {
        bands[k].push_back(span{int(active[size_t(open)]), int(active[i])});
        open = -1;
      }
    }
  }

  // The boundary: right sides down, left sides up, and along each band
  // boundary the difference of what the band below and the band above
  // cover (tops left to right, bottoms right to left), so loops run
  // clockwise around the area. Spans count with the sign of their width
  // there: edges that cross on the boundary itself may leave a span turned
  // over by a hair, and counting it so keeps every corner with as many
  // pieces in as out.
  std::vector<piece> pieces;
  for (size_t k = 0; k < bands.size(); ++k)
    for (const span& s : bands[k]) {
      const edge &l = edges[size_t(s.left)], &r = edges[size_t(s.right)];
      pieces.push_back(piece{{x_at(r, ys[k]), ys[k]}, {x_at(r, ys[k + 1]), ys[k + 1]}});
      pieces.push_back(piece{{x_at(l, ys[k + 1]), ys[k + 1]}, {x_at(l, ys[k]), ys[k]}});
    }
  std::vector<std::pair<double, int>> events;
  for (size_t k = 0; k < ys.size(); ++k) {
    const double y = ys[k];
    events.clear();
    // +1 where the cover below starts or the cover above ends.
    auto add = [&](const std::vector<span>& band, int sign) {
      for (const span& s : band) {
        const double xl = x_at(edges[size_t(s.left)], y), xr = x_at(edges[size_t(s.right)], y);
        if (xl == xr) continue;
        events.push_back({xl, sign});
        events.push_back({xr, -sign});
      }
    };
    if (k > 0) add(bands[k - 1], -1);
    if (k < bands.size()) add(bands[k], 1);
    if (events.empty()) continue;
    std::sort(events.begin(), events.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
    int diff = 0;
    for (size_t i = 0; i < events.size();) {
      const double x = events[i].first;
      for (; i < events.size() && events[i].first == x; ++i) diff += events[i].second;
      if (diff == 0 || i == events.size()) continue;
      const double to = events[i].first;
      for (int n = 0; n < std::abs(diff); ++n)
        pieces.push_back(diff > 0 ? piece{{x, y}, {to, y}} : piece{{to, y}, {x, y}});
    }
  }

  // Joined into loops: each corner has as many pieces in as out, so
  // following pieces comes back to the start. Ends that rounding moved
  // apart by a hair are joined to the nearest start on the same line.
  std::map<double, std::vector<size_t>> starts;  // by y, then sorted by x
  for (size_t i = 0; i < pieces.size(); ++i) starts[pieces[i].from.y].push_back(i);
  for (auto& [y, list] : starts)
    std::sort(list.begin(), list.end(), [&](size_t l, size_t r) { return pieces[l].from.x < pieces[r].from.x; });
  auto from_point = [&](dpoint p) -> piece* {
    auto row = starts.find(p.y);
    if (row == starts.end()) return nullptr;
    std::vector<size_t>& list = row->second;
    auto it = std::lower_bound(list.begin(), list.end(), p.x, [&](size_t i, double x) { return pieces[i].from.x < x; });
    for (auto j = it; j != list.end() && pieces[*j].from.x == p.x; ++j)
      if (!pieces[*j].used) return &pieces[*j];
    const double eps = 1e-9 * (1 + std::fabs(p.x));
    piece* best = nullptr;
    double best_d = eps;
    for (auto j = it; j != list.end() && pieces[*j].from.x <= p.x + eps; ++j)
      if (!pieces[*j].used && pieces[*j].from.x - p.x <= best_d) {
        best_d = pieces[*j].from.x - p.x;
        best = &pieces[*j];
      }
    for (auto j = it; j != list.begin();) {
      --j;
      if (pieces[*j].from.x < p.x - eps) break;
      if (!pieces[*j].used && p.x - pieces[*j].from.x <= best_d) {
        best_d = p.x - pieces[*j].from.x;
        best = &pieces[*j];
      }
    }
    return best;
  };
  std::vector<polygon> out;
  for (piece& first : pieces) {
    if (first.used) continue;
    first.used = true;
    polygon loop{first.from};
    dpoint at = first.to;
    while (!(at == first.from)) {
      piece* p = from_point(at);
      if (!p) break;
      p->used = true;
      loop.push_back(p->from);
      at = p->to;
    }
    tidy(loop);
    if (loop.size() >= 3 && std::fabs(signed_area(loop)) > 1e-12) out.push_back(std::move(loop));
  }
  return out;
}

}  // namespace platform::d2d
