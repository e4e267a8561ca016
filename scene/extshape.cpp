/*
 * Works out the points of sixteen shapes, picked by number in MakeShape, which fills the caller's
 * buffer and returns how many points it made. Thirteen shapes are formulas that write straight
 * into that buffer through TPointWriter. The three polyhedra are built in the shared WorkPoints
 * instead: BeginWork, a series of Emit and FillEdge calls, then EndWork to copy the result back.
 * The icosahedron and its truncated form read earlier points back by index, so the order of their
 * emits fixes the vertex numbers that later steps rely on. Because the work buffer is shared, only
 * one polyhedron can be under construction at a time.
 */
#include "scene/extshape.h"

#include <cassert>
#include <cmath>
#include <iterator>
#include <numbers>

namespace ExtShape {

TShapePoints WorkPoints{};
// Points emitted since BeginWork, and so the index the next one gets. EndWork leaves it standing
// because MakeShape returns it; shapes 0..12 do not change it.
int32_t WorkCount = 0;

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double TwoPi = 2 * std::numbers::pi;

// Points are worked out in double and stored as single.
struct TPoint {
    double X;
    double Y;
    double Z;
};

TPoint operator+(const TPoint& a, const TPoint& b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
TPoint operator-(const TPoint& a, const TPoint& b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
TPoint operator*(const TPoint& a, double f) { return {a.X * f, a.Y * f, a.Z * f}; }

TPoint ToPoint(const TVertex& v) { return {v.X, v.Y, v.Z}; }
TVertex ToVertex(const TPoint& p) {
    return {static_cast<float>(p.X), static_cast<float>(p.Y), static_cast<float>(p.Z)};
}

// The shapes 0..12 write straight into the caller's buffer with a running index.
class TPointWriter {
public:
    explicit TPointWriter(TShapePoints& points) : Points(points) {}
    void Emit(double x, double y, double z) {
        assert(Count < MaxPoints && "a shape never has more points than the buffer holds");
        Points[Count++] = ToVertex({x, y, z});
    }
    int32_t Written() const { return Count; }

private:
    TShapePoints& Points;
    int32_t Count = 0;
};

// ---- The polyhedra's work buffer -----------------------------------------------------

void Emit(const TPoint& p) {
    assert(WorkCount < MaxPoints && "a shape never has more points than the buffer holds");
    WorkPoints[WorkCount++] = ToVertex(p);
}

// AddEdgePoints for end points worked out in double; they are stored as single first,
// as the edge's end points are.
void FillEdge(const TPoint& a, const TPoint& b, int32_t n) {
    ExtShape::AddEdgePoints(ToVertex(a), ToVertex(b), n);
}

// Returns a copy, so the value stays good while later emits append. Coordinates come back rounded
// to single precision.
TPoint V(int32_t index) { return ToPoint(WorkPoints[index]); }

// Copies the caller's points in first because EndWork copies the whole buffer back: entries past
// the new shape's count thus keep their old values, as they do with TPointWriter.
void BeginWork(const TShapePoints& points) {
    WorkPoints = points;
    WorkCount = 0;
}

void EndWork(TShapePoints& points) { points = WorkPoints; }

// ---- Shapes 0..12 ------------------------------------------------------------------

void MakeSphere(TPointWriter& w) {
    // Both ranges are inclusive, 12 degrees a step: a = 30 lands on the meridian of a = 0, and
    // each pole is emitted 31 times. The repeats belong to the returned count, 31 x 16 = 496.
    for (int a = 0; a <= 30; ++a) {
        for (int b = 0; b <= 15; ++b) {
            const double u = b * TwoPi / 30, v = a * TwoPi / 30;
            w.Emit(1.5 * std::sin(u) * std::cos(v), 1.5 * std::cos(u),
                   1.5 * std::sin(u) * std::sin(v));
        }
    }
}

void MakeTorus(TPointWriter& w) {
    for (int a = 0; a <= 33; ++a) {
        for (int b = 0; b <= 15; ++b) {
            const double u = b * TwoPi / 15, v = a * TwoPi / 33;
            w.Emit(0.5 * (2.5 + std::sin(u)) * std::cos(v), 0.5 * std::cos(u),
                   0.5 * (2.5 + std::sin(u)) * std::sin(v));
        }
    }
}

// Latitude circles from band aFirst to aLast, perBand points each, radius 1.75.
void MakeBandedSphere(TPointWriter& w, int aFirst, int aLast, int perBand) {
    const int bands = aLast - aFirst + 1;
    for (int a = aFirst; a <= aLast; ++a) {
        // The half step keeps the circles off the poles and symmetric about the equator: for
        // -9..10 there are 20 bands of 9 degrees, so latitudes run from -85.5 to 85.5. The range
        // must therefore be of the form 1-n..n.
        const double s = std::sin((a - 0.5) * Pi / bands);
        // The latitude stays within 90 degrees either way, so its cosine is the non-negative root.
        const double c = std::sqrt(1 - s * s);
        for (int b = 0; b < perBand; ++b) {
            const double t = b * TwoPi / perBand;
            w.Emit(1.75 * c * std::sin(t), 1.75 * c * std::cos(t), 1.75 * s);
        }
    }
}

void MakeBandedSphere20(TPointWriter& w) { MakeBandedSphere(w, -9, 10, 12); }
void MakeBandedSphere12(TPointWriter& w) { MakeBandedSphere(w, -5, 6, 20); }

// A 15 x 15 height field, 0.25 apart, whose height falls from 0.75 at the centre to a trough about
// 6.3 grid steps out. The second pair of loops adds a ball whose top, at 0.5, stays under the
// central crest.
void MakeRippleWithBall(TPointWriter& w) {
    for (int a = 1; a <= 15; ++a) {
        for (int b = 1; b <= 15; ++b) {
            const double dx = 8 - b, dz = 8 - a;
            w.Emit(0.25 * dx, 0.75 * std::cos(std::sqrt(dx * dx + dz * dz) / 2), 0.25 * dz);
        }
    }
    for (int a = 0; a <= 24; ++a) {
        for (int b = 0; b <= 12; ++b) {
            const double u = b * TwoPi / 24, v = a * TwoPi / 24;
            w.Emit(0.75 * std::sin(u) * std::cos(v), 0.75 * std::cos(u) - 0.25,
                   0.75 * std::sin(u) * std::sin(v));
        }
    }
}

void MakeCylinder(TPointWriter& w) {
    for (int a = 0; a <= 30; ++a) {
        for (int b = 0; b <= 15; ++b) {
            const double t = a * TwoPi / 30;
            w.Emit(0.25 * (7 - b), 0.75 * std::cos(t), 0.75 * std::sin(t));
        }
    }
}

void MakeRingedPlanet(TPointWriter& w) {
    for (int a = 0; a <= 20; ++a) {
        for (int b = 0; b <= 10; ++b) {
            const double u = b * TwoPi / 20, v = a * TwoPi / 20;
            w.Emit(std::sin(u) * std::cos(v), std::cos(u), std::sin(u) * std::sin(v));
        }
    }
    for (int a = 0; a <= 20; ++a) {
        for (int b = 0; b <= 10; ++b) {
            // Each of the 11 circles is turned by a further 2 radians.
            const double t = a * TwoPi / 20 + 2.0 * b;
            // Radii grow from 1.2 to 1.75, which leaves a gap around the planet of radius 1.
            const double r = 0.02 * (60 + 2.75 * b);
            w.Emit(r * std::sin(t), 0, r * std::cos(t));
        }
    }
}

void MakeSphereInCube(TPointWriter& w) {
    for (int a = 0; a <= 7; ++a) {
        for (int b = 0; b <= 7; ++b) {
            for (int c = 0; c <= 7; ++c) {
                // An odd number of indexes on the border: face points and corners,
                // but not the rest of the cube's edges.
                const bool odd = (a == 0) ^ (b == 0) ^ (c == 0) ^ (a == 7) ^ (b == 7) ^ (c == 7);
                if (odd) w.Emit(0.4 * (3.5 - c), 0.4 * (3.5 - b), 0.4 * (3.5 - a));
            }
        }
    }
    // Starting at 1 avoids a doubled seam and leaves out the pole at y = 1; b = 10 still puts 20
    // points on the opposite pole.
    for (int a = 1; a <= 20; ++a) {
        for (int b = 1; b <= 10; ++b) {
            const double u = b * TwoPi / 20, v = a * TwoPi / 20;
            w.Emit(std::sin(u) * std::cos(v), std::cos(u), std::sin(u) * std::sin(v));
        }
    }
}

// A strand of 17 beads, 24 degrees and 0.2 in z apart, with 15 points to a bead. The sign s puts
// the bead centres on one side of the axis or the other, so the calls with +1 and -1 give opposite
// strands.
void MakeHelixStrand(TPointWriter& w, double s) {
    for (int d = -8; d <= 8; ++d) {
        for (int h = 0; h <= 4; ++h) {
            for (int k = 0; k <= 2; ++k) {
                const double p = k * TwoPi / 4, q = h * TwoPi / 4, c = d * TwoPi / 15;
                w.Emit((0.13 * std::sin(p) * std::cos(q) + 0.55 * s) * std::cos(c),
                       (0.13 * std::cos(p) + 0.35 * s) * std::sin(c),
                       0.13 * std::sin(p) * std::sin(q) + 0.2 * d);
            }
        }
    }
}

void MakeDoubleHelix(TPointWriter& w) {
    // The rungs: 21 bars of nine points through the axis, each turned 18 degrees further than the
    // last. With both strands this shape has 189 + 2 x 255 = 699 points, more than any other here,
    // so it sets the least size of the buffer.
    for (int a = -10; a <= 10; ++a) {
        for (int b = -4; b <= 4; ++b) {
            const double t = a * TwoPi / 20;
            w.Emit(0.18 * b * std::cos(t), 0.18 * b * std::sin(t), 0.17 * a);
        }
    }
    MakeHelixStrand(w, +1);
    MakeHelixStrand(w, -1);
}

void MakeWideTorus(TPointWriter& w) {
    for (int a = 0; a <= 39; ++a) {
        for (int b = 0; b <= 15; ++b) {
            // 24 degrees per ring: the rings repeat every 15.
            const double u = b * TwoPi / 16, v = a * 16 * TwoPi / 240;
            w.Emit(1.5 * (1 + 0.33 * std::cos(u)) * std::cos(v), 1.5 * 0.33 * std::sin(u),
                   1.5 * (1 + 0.33 * std::cos(u)) * std::sin(v));
        }
    }
}

void MakeSpring(TPointWriter& w) {
    for (int a = 0; a <= 49; ++a) {
        for (int b = 0; b <= 10; ++b) {
            // Twenty rings make a turn, during which the tube's centre moves 20 x 0.06 = 1.2 along
            // y. That exceeds the tube's width of 0.66, so neighbouring turns stay apart.
            const double u = b * TwoPi / 10, v = a * TwoPi / 20;
            w.Emit((0.7 + 0.33 * std::sin(u)) * std::cos(v), 0.33 * std::cos(u) + 0.06 * (24.5 - a),
                   (0.7 + 0.33 * std::sin(u)) * std::sin(v));
        }
    }
}

// Rings of an ellipsoid around z for b = bFirst..bLast, 15 degrees apart in both angles.
void MakeEllipsoidRings(TPointWriter& w, int bFirst, int bLast, double radius, double height,
                        double centre) {
    // b = 0 is the pole at centre + height, 6 the equator and 12 the other pole, so the b range
    // selects a cap, a half or the whole ellipsoid.
    for (int a = 0; a <= 24; ++a) {
        for (int b = bFirst; b <= bLast; ++b) {
            const double u = b * TwoPi / 24, v = a * TwoPi / 24;
            w.Emit(radius * std::sin(u) * std::cos(v), radius * std::sin(u) * std::sin(v),
                   height * std::cos(u) + centre);
        }
    }
}

void MakeLantern(TPointWriter& w) {
    // The two end caps curve towards the body and stop one ring short of their poles, which leaves
    // them open where they meet it.
    MakeEllipsoidRings(w, 1, 6, 1.0, 0.5, -1.4);
    MakeEllipsoidRings(w, 0, 12, 1.45, 0.85, 0.0);
    MakeEllipsoidRings(w, 7, 11, 1.0, 0.5, 1.4);
}

void MakeGoblet(TPointWriter& w) {
    MakeEllipsoidRings(w, 0, 6, 1.45, 0.5, -1.2);
    for (int a = 0; a <= 24; ++a) {
        for (int b = 0; b <= 10; ++b) {
            const double v = a * TwoPi / 24;
            // The radius factor goes 1, -1, 1 along the stem, giving it thick ends, a thick middle
            // and two waists. A negative factor only turns a ring by half a turn, which is 12 of
            // its 24 steps, so the ring looks the same.
            const double r = std::cos(b * Pi / 5);
            w.Emit(0.135 * r * std::cos(v), 0.135 * r * std::sin(v), 0.12 * (5 - b));
        }
    }
    MakeEllipsoidRings(w, 7, 11, 0.75, 0.25, 0.9);
}

// ---- Truncated icosahedron -----------------------------------------------------------

TPoint OnCircle(double radius, int i, double z) {
    const double t = i * TwoPi / 5;
    return {radius * std::cos(t), radius * std::sin(t), z};
}

// Steps 1-4: the top pentagon, the ring below it and the upper ten-vertex belt.
void PlaceUpperVertices() {
    for (int i = 0; i < 5; ++i) Emit(OnCircle(0.3665, i, 1.0));
    for (int i = 0; i < 5; ++i) Emit(OnCircle(0.7337, i, 0.774156));
    // Each side of a pentagon of radius 1.1 gives its two third points: side i yields V[10 + 2i]
    // and V[11 + 2i], and the corners themselves are not emitted.
    for (int i = 0; i < 5; ++i) {
        FillEdge(OnCircle(1.1, i, 0.548312), OnCircle(1.1, (i + 1) % 5, 0.548312), 2);
    }
}

// Step 5: V[20..29], found by extending the edges around V[5..9].
void PlaceUpperMiddleVertices() {
    // About 2.618. Two sides of a regular pentagon that meet in a corner, stretched by this factor
    // from there, end on the line through the opposite side.
    const double g = 2 * std::cos(Pi / 5) + 1;
    for (int i = 0; i < 5; ++i) {
        const TPoint b = V(5 + i);
        // The belt neighbours of V[5 + i] lie on either side of corner i; for i = 0 the one before
        // is the belt's last vertex, V[19].
        const TPoint p = i == 0 ? V(19) : V(9 + 2 * i);
        const TPoint q = V(10 + 2 * i);
        const TPoint l0 = b + (p - b) * g;
        const TPoint l1 = b + (q - b) * g;
        // The opposite side begins and ends 0.382 (1 / 2.618) of the way in from the two tips,
        // which gives the pentagon's two missing vertices.
        Emit(l0 + (l1 - l0) * 0.382);
        Emit(l1 - (l1 - l0) * 0.382);
    }
}

// Steps 6 and 7: each ten-vertex belt reflects the one two layers above through the
// layer between them.
void PlaceReflectedBelt(int above, int between, int shift) {
    TPoint r[10];
    for (int i = 0; i < 10; ++i) {
        // Doubling a hexagon's slanted edge reaches the line of its far side. The doubled ends are
        // three edge lengths apart there, so the third points taken below are the two missing
        // vertices.
        r[i] = V(above + i) + (V(between + (i + shift) % 10) - V(above + i)) * 2;
    }
    for (int i = 0; i < 5; ++i) FillEdge(r[2 * i], r[2 * i + 1], 2);
}

// Step 8: V[50..54], midpoints of extended edges.
void PlaceLowerRing() {
    // About 1.618, the height of a regular pentagon over the rise of the sides next to its base.
    // Both sides stretched by it end level with the apex, which is their midpoint.
    const double h = 2 * std::sin(Pi / 10) + 1;
    for (int i = 0; i < 5; ++i) {
        const TPoint l0 = V(30 + 2 * i) + (V(41 + 2 * i) - V(30 + 2 * i)) * h;
        // For i = 4 the index 42 + 2i would be 50, which is already a vertex of the ring being
        // made, so the belt wraps to V[40] instead.
        const TPoint l1 = i < 4 ? V(31 + 2 * i) + (V(42 + 2 * i) - V(31 + 2 * i)) * h
                                : V(39) + (V(40) - V(39)) * h;
        FillEdge(l0, l1, 1);
    }
}

// Step 9: V[55..59], the bottom pentagon.
void PlaceBottomPentagon() {
    TPoint r[10];
    for (int i = 0; i < 10; ++i) {
        // Belt vertices share ring neighbours in pairs: 41 and 42 go with 50, 43 and 44 with 51,
        // and 49 and 40 with 54.
        const TPoint t = i == 0 ? V(54) : V(49 + (i + 1) / 2);
        r[i] = V(40 + i) + (t - V(40 + i)) * 2;
    }
    // Only the first third point is emitted; the second is the next hexagon's first, so FillEdge
    // would store each pentagon vertex twice.
    for (int i = 0; i < 5; ++i) Emit(r[2 * i] + (r[2 * i + 1] - r[2 * i]) * (1.0 / 3));
}

// Step 10: two points on each of the 90 edges, 18 edges per turn of i.
void FillTruncatedIcosahedronEdges() {
    for (int i = 0; i < 5; ++i) {
        // Indexes into V[0..59], so all vertices must be placed before this runs. A belt's ten
        // links to the next layer take two rows of five, with the modulo closing the ring: for i =
        // 4 the row starting at 15 joins V[19] to V[20].
        const int pairs[18][2] = {
            {i, (i + 1) % 5},
            {i, i + 5},
            {i + 5, 10 + 2 * i},
            {i + 5, i > 0 ? 9 + 2 * i : 19},
            {10 + 2 * i, 11 + 2 * i},
            {10 + i, 21 + i},
            {15 + i, 20 + (i + 6) % 10},
            {20 + 2 * i, 21 + 2 * i},
            {20 + i, 30 + (i + 9) % 10},
            {25 + i, 34 + i},
            {30 + 2 * i, 31 + 2 * i},
            {30 + i, 41 + i},
            {35 + i, 40 + (i + 6) % 10},
            {40 + 2 * i, 41 + 2 * i},
            {40 + i, 50 + ((i + 9) % 10) / 2},
            {45 + i, 52 + i / 2},
            {50 + i, 55 + (i + 1) % 5},
            {55 + i, 55 + (i + 1) % 5},
        };
        for (const auto& pair : pairs) FillEdge(V(pair[0]), V(pair[1]), 2);
    }
}

}  // namespace

// Appends N evenly spaced points strictly between A and B to the work buffer; N = 2 gives those at
// 1/3 and 2/3, N = 0 none. The ends are left out because edges share them as vertices.
void AddEdgePoints(const TVertex& A, const TVertex& B, int32_t N) {
    const TPoint a = ToPoint(A), b = ToPoint(B);
    for (int32_t k = 1; k <= N; ++k) Emit(a + (b - a) * (static_cast<double>(k) / (N + 1)));
}

void MakeIcosahedron(TShapePoints& Points) {
    BeginWork(Points);
    for (int k = 0; k < 5; ++k) {
        const double alpha = k * TwoPi / 5;
        // Even indexes form the upper pentagon and odd ones the lower, turned by 36 degrees.
        // Radius 1 at height 0.5 lies sqrt(5)/2 from the centre, the same as the two tips V[10]
        // and V[11].
        Emit({std::sin(alpha), std::cos(alpha), 0.5});
        Emit({std::sin(alpha + Pi / 5), std::cos(alpha + Pi / 5), -0.5});
    }
    Emit({0, 0, std::sqrt(5.0) / 2});
    Emit({0, 0, -std::sqrt(5.0) / 2});
    // Per vertex: the zigzag edge to the other pentagon, the edge within its own, and the edge to
    // its tip (even to V[10], odd to V[11]). That covers the 30 edges once each, for 12 + 270 =
    // 282 points.
    for (int i = 0; i < 10; ++i) {
        FillEdge(V(i), V((i + 1) % 10), 9);
        FillEdge(V(i), V((i + 2) % 10), 9);
        FillEdge(V(i), V(10 + i % 2), 9);
    }
    EndWork(Points);
}

void MakeTruncatedIcosahedron(TShapePoints& Points) {
    BeginWork(Points);
    PlaceUpperVertices();
    PlaceUpperMiddleVertices();
    PlaceReflectedBelt(10, 20, 1);
    PlaceReflectedBelt(20, 30, 9);
    PlaceLowerRing();
    PlaceBottomPentagon();
    FillTruncatedIcosahedronEdges();
    EndWork(Points);
}

void MakeSaddleRings(TShapePoints& Points) {
    BeginWork(Points);
    for (int i = 0; i < 100; ++i) {
        // Since 3 and 100 share no factor, the three turns never land on the same place, and each
        // ring gets 100 separate points.
        const double t = i * 6 * Pi / 100;  // three full turns
        const double s = std::sin(2 * t);
        Emit({std::sin(t), std::cos(t), s});
        Emit({std::cos(t), s, std::sin(t)});
        Emit({s, std::sin(t), std::cos(t)});
    }
    EndWork(Points);
}

int32_t MakeShape(int32_t Index, TShapePoints& Points) {
    assert(Index >= 0 && Index < ShapeCount && "shapes are numbered 0..15");
    // Where assert is compiled out, a number out of range gives 0 points and leaves the caller's
    // buffer as it was.
    if (Index < 0 || Index >= ShapeCount) return 0;
    // Shapes 0..12 are surfaces and curves, 13..15 the polyhedra.
    using TSurface = void (*)(TPointWriter&);
    // The position in this table is the shape's number, and the polyhedra are numbered on from its
    // end: 13 is Polyhedra[0], 15 is Polyhedra[2]. An entry added here moves them up, and
    // ShapeCount must stay the sum of both tables.
    static constexpr TSurface Surfaces[] = {
        MakeSphere,   MakeTorus,        MakeBandedSphere20, MakeBandedSphere12, MakeRippleWithBall,
        MakeCylinder, MakeRingedPlanet, MakeSphereInCube,   MakeDoubleHelix,    MakeWideTorus,
        MakeSpring,   MakeLantern,      MakeGoblet,
    };
    using TPolyhedron = void (*)(TShapePoints&);
    static constexpr TPolyhedron Polyhedra[] = {MakeTruncatedIcosahedron, MakeSaddleRings,
                                                MakeIcosahedron};
    constexpr int32_t SurfaceCount = std::size(Surfaces);
    if (Index >= SurfaceCount) {
        Polyhedra[Index - SurfaceCount](Points);
        return WorkCount;
    }
    TPointWriter w(Points);
    Surfaces[Index](w);
    return w.Written();
}

}  // namespace ExtShape
