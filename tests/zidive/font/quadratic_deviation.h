// How far the quadratic pieces a cubic of an outline becomes stray from it,
// for the outline tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "zidive/font/pdffontprogramoutline.h"

namespace PDF::Testing {

inline CFontProgram::CPoint Bezier(const CFontProgram::CPoint p[4], double t) {
    const double u = 1 - t;
    return {u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x,
            u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y};
}

// The distance from point to the cubic, sampled finely.
inline double DistanceToCubic(const CFontProgram::CPoint p[4], CFontProgram::CPoint point) {
    double best = INFINITY;
    for (int i = 0; i <= 10000; ++i) {
        const CFontProgram::CPoint b = Bezier(p, i / 10000.0);
        best = std::min(best, std::hypot(b.x - point.x, b.y - point.y));
    }
    return best;
}

// How far the quadratic pieces CubicToQuadratic makes of a cubic stray from
// it: each piece against the stretch of the cubic between its ends, the
// larger of the two one-sided distances, the points of each curve sampled
// and projected onto the other.
class CQuadraticDeviation {
    using CPath = CFontProgram::CPath;
    using CPoint = CFontProgram::CPoint;

public:
    explicit CQuadraticDeviation(const CPoint cubic[4]) : m_cubic(cubic) {
        CPoint dst[CPath::kMaxQuadraticPoints + 1];
        unsigned char types[CPath::kMaxQuadraticPoints + 1];
        const int n = CPath::CubicToQuadratic(cubic, dst, types);
        CPoint start = cubic[0];
        double from = 0;
        for (int i = 1; i <= n; ++i) {
            const bool curved = types[i] == CPath::kQuadratic;
            const CPoint end = dst[curved ? i + 1 : i];
            const CPoint control = curved ? dst[i] : CPoint{(start.x + end.x) / 2, (start.y + end.y) / 2};
            const double to = i + (curved ? 1 : 0) == n ? 1 : m_cubic.Nearest(end);
            m_pieces.push_back({CCurve(start, control, end), from, to});
            start = end;
            from = to;
            if (curved) ++i;
        }
    }

    // The deviation, or a value no larger than bound when it does not exceed
    // bound.
    double Measure(double bound) const {
        double largest = 0;
        for (const CPiece& piece : m_pieces) {
            if (piece.to < piece.from) return INFINITY;
            // Matching the points of equal parameter bounds the distance from
            // above; most pieces end there.
            if (Matched(piece) <= bound) continue;
            largest = std::max({largest, OneSided(piece.quadratic, 0, 1, m_cubic, piece.from, piece.to),
                                OneSided(m_cubic, piece.from, piece.to, piece.quadratic, 0, 1)});
        }
        return largest;
    }

private:
    static constexpr int kSamples = 64;
    static constexpr int kCoarse = 16;

    // A polynomial curve of degree 2 or 3 in power form.
    class CCurve {
    public:
        explicit CCurve(const CPoint p[4])
            : m_c{p[0], 3 * (p[1] - p[0]), 3 * (p[0] - 2 * p[1] + p[2]), p[3] - p[0] + 3 * (p[1] - p[2])} {}
        CCurve(CPoint start, CPoint control, CPoint end)
            : m_c{start, 2 * (control - start), start - 2 * control + end, {}} {}
        CPoint At(double t) const { return t * (t * (t * m_c[3] + m_c[2]) + m_c[1]) + m_c[0]; }
        CPoint First(double t) const { return t * (3 * t * m_c[3] + 2 * m_c[2]) + m_c[1]; }
        CPoint Second(double t) const { return 6 * t * m_c[3] + 2 * m_c[2]; }
        // Newton's method from t towards the parameter of the point nearest
        // to p, kept within [low, high].
        double Project(CPoint p, double low, double high, double t) const {
            for (int i = 0; i < 8; ++i) {
                const CPoint d = At(t) - p, first = First(t);
                const double slope = Dot(first, first) + Dot(d, Second(t));
                if (slope <= 0) break;
                t = std::clamp(t - Dot(d, first) / slope, low, high);
            }
            return t;
        }
        // The distance from p to the curve on [low, high], searched from
        // start and from the nearest of a few samples.
        double Distance(CPoint p, double low, double high, double start) const {
            double sample = low;
            for (int i = 1; i <= kCoarse; ++i) {
                const double t = low + (high - low) * i / kCoarse;
                if (Length(At(t) - p) < Length(At(sample) - p)) sample = t;
            }
            return std::min(Length(At(Project(p, low, high, start)) - p),
                            Length(At(Project(p, low, high, sample)) - p));
        }
        // The parameter of the point nearest to p, searched from the nearest
        // sample.
        double Nearest(CPoint p) const {
            double best = 0;
            for (int i = 1; i <= kSamples; ++i) {
                const double t = static_cast<double>(i) / kSamples;
                if (Length(At(t) - p) < Length(At(best) - p)) best = t;
            }
            return Project(p, 0, 1, best);
        }

    private:
        CPoint m_c[4];
    };
    struct CPiece {
        CCurve quadratic;
        double from, to;  // the stretch of the cubic it replaces
    };

    static double Dot(CPoint a, CPoint b) { return a.x * b.x + a.y * b.y; }
    static double Length(CPoint a) { return std::hypot(a.x, a.y); }
    static double Lerp(double a, double b, double u) { return a + u * (b - a); }

    // The largest distance from a point of one curve on [a0, a1] to the
    // other on [b0, b1].
    static double OneSided(const CCurve& a, double a0, double a1, const CCurve& b, double b0, double b1) {
        double largest = 0;
        for (int i = 0; i <= kSamples; ++i) {
            const double u = static_cast<double>(i) / kSamples;
            largest = std::max(largest, b.Distance(a.At(Lerp(a0, a1, u)), b0, b1, Lerp(b0, b1, u)));
        }
        return largest;
    }
    double Matched(const CPiece& piece) const {
        double largest = 0;
        for (int i = 0; i <= kSamples; ++i) {
            const double u = static_cast<double>(i) / kSamples;
            largest =
                std::max(largest, Length(piece.quadratic.At(u) - m_cubic.At(Lerp(piece.from, piece.to, u))));
        }
        return largest;
    }

    CCurve m_cubic;
    std::vector<CPiece> m_pieces;
};

}  // namespace PDF::Testing
