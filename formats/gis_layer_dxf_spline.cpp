// Splines of the DXF reader: NURBS evaluation, flattening and fit-point interpolation.
#include "formats/gis_layer_dxf_spline.h"

#include <algorithm>
#include <cmath>

namespace dxfread {

namespace {

using P3 = TGIS_Point3D;

// Highest degree taken from a file; CAD programs write 1 to 3, rarely up to 11.
constexpr int kMaxDegree = 15;
// Points of one flattened spline at most: refinement stops there (crafted files).
constexpr size_t kMaxPoints = size_t(1) << 20;

struct H {
    double x = 0, y = 0, z = 0, w = 0;
};

// The knot span of u: the last k in [p, n - 1] with t[k] <= u and t[k] < t[k + 1].
int findSpan(int p, const std::vector<double>& t, int n, double u) {
    if (u >= t[size_t(n)]) {
        int k = n - 1;
        while (k > p && t[size_t(k)] >= t[size_t(n)])
            --k;
        return k;
    }
    const auto it = std::upper_bound(t.begin() + p, t.begin() + n, u);
    return std::max(p, int(it - t.begin()) - 1);
}

// The p + 1 basis functions of degree p that are not zero on span k, at u.
void basis(int k, double u, int p, const std::vector<double>& t, double* N) {
    double left[kMaxDegree + 1], right[kMaxDegree + 1];
    N[0] = 1;
    for (int j = 1; j <= p; ++j) {
        left[j] = u - t[size_t(k + 1 - j)];
        right[j] = t[size_t(k + j)] - u;
        double saved = 0;
        for (int r = 0; r < j; ++r) {
            const double d = right[r + 1] + left[j - r];
            const double tmp = d != 0 ? N[r] / d : 0;
            N[r] = saved + right[r + 1] * tmp;
            saved = left[j - r] * tmp;
        }
        N[j] = saved;
    }
}

H evaluate(int p, const std::vector<double>& t, const std::vector<H>& c, double u) {
    const int n = int(c.size());
    const int k = findSpan(p, t, n, u);
    double N[kMaxDegree + 1];
    basis(k, u, p, t, N);
    H r;
    for (int j = 0; j <= p; ++j) {
        const H& q = c[size_t(k - p + j)];
        r.x += N[j] * q.x, r.y += N[j] * q.y, r.z += N[j] * q.z, r.w += N[j] * q.w;
    }
    return r;
}

// Control points in homogeneous form: (w x, w y, w z, w).
std::vector<H> homogeneous(const Nurbs& s) {
    std::vector<H> c;
    c.reserve(s.control.size());
    for (size_t i = 0; i < s.control.size(); ++i) {
        const double w = s.weights.empty() ? 1.0 : s.weights[i];
        const P3& q = s.control[i];
        c.push_back(H{q.X * w, q.Y * w, q.Z * w, w});
    }
    return c;
}

double clampParameter(const Nurbs& s, double u) {
    const double a = s.knots[size_t(s.degree)], b = s.knots[s.control.size()];
    return std::clamp(u, a, b);
}

P3 project(const H& h) {
    return P3{h.x / h.w, h.y / h.w, h.z / h.w, 0};
}

double distanceToSegment(const P3& p, const P3& a, const P3& b) {
    const double dx = b.X - a.X, dy = b.Y - a.Y, dz = b.Z - a.Z;
    const double len2 = dx * dx + dy * dy + dz * dz;
    double t = len2 > 0 ? ((p.X - a.X) * dx + (p.Y - a.Y) * dy + (p.Z - a.Z) * dz) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.X - a.X - t * dx, p.Y - a.Y - t * dy, p.Z - a.Z - t * dz);
}

// Solves a tridiagonal system in place (Thomas); rhs holds the solution after it.
bool solveTridiagonal(std::vector<double>& a, std::vector<double>& b, std::vector<double>& c,
                      std::vector<P3>& rhs) {
    const size_t n = b.size();
    for (size_t i = 1; i < n; ++i) {
        if (b[i - 1] == 0)
            return false;
        const double m = a[i] / b[i - 1];
        b[i] -= m * c[i - 1];
        rhs[i].X -= m * rhs[i - 1].X, rhs[i].Y -= m * rhs[i - 1].Y, rhs[i].Z -= m * rhs[i - 1].Z;
    }
    if (b[n - 1] == 0)
        return false;
    for (size_t i = n; i-- > 0;) {
        P3& r = rhs[i];
        if (i + 1 < n)
            r.X -= c[i] * rhs[i + 1].X, r.Y -= c[i] * rhs[i + 1].Y, r.Z -= c[i] * rhs[i + 1].Z;
        r.X /= b[i], r.Y /= b[i], r.Z /= b[i];
    }
    return true;
}

P3 scaled(const P3& v, double f) {
    return P3{v.X * f, v.Y * f, v.Z * f, 0};
}
P3 plus(const P3& a, const P3& b) {
    return P3{a.X + b.X, a.Y + b.Y, a.Z + b.Z, 0};
}
P3 minus(const P3& a, const P3& b) {
    return P3{a.X - b.X, a.Y - b.Y, a.Z - b.Z, 0};
}
P3 cross3(const P3& a, const P3& b) {
    return P3{a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X, 0};
}
double length(const P3& v) {
    return std::hypot(v.X, v.Y, v.Z);
}

} // namespace

bool settleNurbs(Nurbs& s) {
    const int n = int(s.control.size());
    if (n < 2)
        return false;
    s.degree = std::clamp(s.degree, 1, std::min(n - 1, kMaxDegree));
    const int p = s.degree;
    bool knotsFit = s.knots.size() == size_t(n + p + 1) && s.knots[size_t(p)] < s.knots[size_t(n)];
    for (size_t i = 1; knotsFit && i < s.knots.size(); ++i)
        knotsFit = s.knots[i - 1] <= s.knots[i];
    if (!knotsFit) {
        s.knots.clear();
        for (int i = 0; i < n + p + 1; ++i)
            s.knots.push_back(double(std::clamp(i - p, 0, n - p)));
    }
    bool weightsFit = s.weights.size() == size_t(n);
    for (double w : s.weights)
        weightsFit = weightsFit && w > 0 && std::isfinite(w);
    if (!weightsFit)
        s.weights.clear();
    return true;
}

P3 nurbsPoint(const Nurbs& s, double u) {
    return project(evaluate(s.degree, s.knots, homogeneous(s), clampParameter(s, u)));
}

P3 nurbsDerivative(const Nurbs& s, double u) {
    // The derivative of the homogeneous curve A is a spline of degree p - 1 on the inner knots;
    // the curve's derivative is (A' - w' C) / w.
    const int p = s.degree;
    u = clampParameter(s, u);
    const std::vector<H> c = homogeneous(s);
    const H a = evaluate(p, s.knots, c, u);
    if (p < 1)
        return P3{};
    std::vector<H> d;
    for (size_t i = 0; i + 1 < c.size(); ++i) {
        const double span = s.knots[i + size_t(p) + 1] - s.knots[i + 1];
        const double f = span > 0 ? p / span : 0;
        d.push_back(H{f * (c[i + 1].x - c[i].x), f * (c[i + 1].y - c[i].y), f * (c[i + 1].z - c[i].z),
                      f * (c[i + 1].w - c[i].w)});
    }
    const std::vector<double> inner(s.knots.begin() + 1, s.knots.end() - 1);
    const H da = evaluate(p - 1, inner, d, u);
    const P3 pt = project(a);
    return P3{(da.x - da.w * pt.X) / a.w, (da.y - da.w * pt.Y) / a.w, (da.z - da.w * pt.Z) / a.w, 0};
}

void flattenNurbs(std::vector<P3>& out, const Nurbs& s) {
    const int p = s.degree;
    const int n = int(s.control.size());
    const std::vector<H> c = homogeneous(s);
    double lo[3] = {s.control[0].X, s.control[0].Y, s.control[0].Z}, hi[3] = {lo[0], lo[1], lo[2]};
    for (const P3& q : s.control) {
        const double v[3] = {q.X, q.Y, q.Z};
        for (int k = 0; k < 3; ++k)
            lo[k] = std::min(lo[k], v[k]), hi[k] = std::max(hi[k], v[k]);
    }
    const double tolerance = 1e-5 * std::hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]);
    const size_t first = out.size();
    auto at = [&](double u) { return project(evaluate(p, s.knots, c, u)); };
    out.push_back(at(s.knots[size_t(p)]));
    struct Piece {
        double a, b;
        P3 pb;
        int depth;
    };
    std::vector<Piece> stack;
    for (int k = p; k < n; ++k) {
        const double t0 = s.knots[size_t(k)], t1 = s.knots[size_t(k + 1)];
        if (!(t0 < t1))
            continue;
        // Four pieces a span to begin with, so that an S-bend whose middle lies on its chord is
        // seen; the pieces are pushed last first and so come off in order.
        constexpr int kStart = 4;
        for (int i = kStart; i > 0; --i) {
            const double b = i == kStart ? t1 : t0 + (t1 - t0) * i / kStart;
            stack.push_back(Piece{t0 + (t1 - t0) * (i - 1) / kStart, b, at(b), 0});
        }
        while (!stack.empty()) {
            const Piece q = stack.back();
            stack.pop_back();
            const double m = (q.a + q.b) / 2;
            const P3 pm = at(m);
            const bool fine = q.depth >= 20 || out.size() - first >= kMaxPoints || !(q.a < m && m < q.b) ||
                              !(distanceToSegment(pm, out.back(), q.pb) > tolerance);
            if (fine) {
                out.push_back(q.pb);
                continue;
            }
            stack.push_back(Piece{m, q.b, q.pb, q.depth + 1});
            stack.push_back(Piece{q.a, m, pm, q.depth + 1});
        }
    }
}

Nurbs interpolateFitPoints(const std::vector<P3>& fitPoints, std::optional<P3> startTangent,
                           std::optional<P3> endTangent) {
    std::vector<P3> q;
    for (const P3& f : fitPoints)
        if (q.empty() || length(minus(f, q.back())) > 0)
            q.push_back(f);
    Nurbs s;
    if (q.size() < 3) {
        s.degree = 1;
        s.control = q;
        return s;
    }
    // Chord-length parameters u[0] = 0 ... u[n] = 1.
    const size_t n = q.size() - 1;
    std::vector<double> u(n + 1, 0);
    for (size_t i = 1; i <= n; ++i)
        u[i] = u[i - 1] + length(minus(q[i], q[i - 1]));
    const double total = u[n];
    for (double& v : u)
        v /= total;
    u[n] = 1;
    // End derivatives with respect to u: the tangent's direction at the speed of the chord length.
    // A tangent that is not given is estimated as Akima's five-point rule does at an end, with
    // the two chords beyond it extrapolated.
    auto estimate = [](const P3& p0, const P3& p1, const P3& p2) {
        const P3 q0 = minus(p1, p0), q1 = minus(p2, p1);
        const P3 qm1 = minus(scaled(q0, 2), q1);
        const P3 qm2 = minus(scaled(qm1, 2), q0);
        const double a = length(cross3(q1, q0)), b = length(cross3(qm1, qm2));
        const double f = a + b > 0 ? a / (a + b) : 0.5;
        return plus(scaled(qm1, f), scaled(q0, 1 - f));
    };
    auto derivative = [&](const std::optional<P3>& given, const P3& estimated) {
        const P3 t = given && length(*given) > 0 ? *given : estimated;
        return length(t) > 0 ? scaled(t, total / length(t)) : t;
    };
    const P3 D0 = derivative(startTangent, estimate(q[0], q[1], q[2]));
    const P3 Dn = derivative(endTangent, scaled(estimate(q[n], q[n - 1], q[n - 2]), -1));
    // Knots 0 0 0 0 u1 ... u(n-1) 1 1 1 1 and n + 3 control points: the two next to the ends
    // follow from the end derivatives, the others from interpolation at u1 ... u(n-1).
    s.degree = 3;
    s.knots = {0, 0, 0, 0};
    for (size_t i = 1; i < n; ++i)
        s.knots.push_back(u[i]);
    s.knots.insert(s.knots.end(), {1, 1, 1, 1});
    s.control.assign(n + 3, P3{});
    s.control[0] = q[0];
    s.control[1] = plus(q[0], scaled(D0, u[1] / 3));
    s.control[n + 1] = plus(q[n], scaled(Dn, -(1 - u[n - 1]) / 3));
    s.control[n + 2] = q[n];
    std::vector<double> a(n - 1), b(n - 1), c(n - 1);
    std::vector<P3> rhs(n - 1);
    for (size_t k = 1; k < n; ++k) {
        double N[4];
        // u[k] is knot k + 3: of the four functions there the last is 0, the others weigh control
        // points k, k + 1 and k + 2.
        basis(int(k) + 3, u[k], 3, s.knots, N);
        const size_t r = k - 1;
        a[r] = N[0];
        b[r] = N[1];
        c[r] = N[2];
        rhs[r] = q[k];
        if (k == 1)
            rhs[r] = plus(rhs[r], scaled(s.control[1], -a[r]));
        if (k == n - 1)
            rhs[r] = plus(rhs[r], scaled(s.control[n + 1], -c[r]));
    }
    if (!solveTridiagonal(a, b, c, rhs)) {
        s.degree = 1;
        s.knots.clear();
        s.control = q;
        return s;
    }
    for (size_t k = 0; k + 1 < n; ++k)
        s.control[k + 2] = rhs[k];
    return s;
}

void splinePoints(std::vector<P3>& out, Nurbs nurbs, const std::vector<P3>& fit,
                  std::optional<P3> startTangent, std::optional<P3> endTangent) {
    if (nurbs.control.size() < 2 && fit.size() >= 2)
        nurbs = interpolateFitPoints(fit, startTangent, endTangent);
    if (settleNurbs(nurbs))
        flattenNurbs(out, nurbs);
    else if (!nurbs.control.empty())
        out.push_back(nurbs.control.front());
    else if (!fit.empty())
        out.push_back(fit.front());
}

} // namespace dxfread
