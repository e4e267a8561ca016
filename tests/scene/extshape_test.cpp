/*
 * Builds point-cloud shapes by index and checks their counts, positions and structure. MakeShape
 * writes a shape's points to the front of a caller's buffer and returns how many there are; tests
 * prefill that buffer with zeros or with a sentinel to see which entries were touched.
 * AddEdgePoints instead appends to the shared WorkPoints at WorkCount, so its test sets both
 * first. For the polyhedra, edges are reconstructed from the points and then counted and measured.
 */
#include "scene/extshape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace {

using namespace ExtShape;

struct TShapeSize {
    int32_t Index;
    int32_t Points;
};

constexpr TShapeSize ShapeSizes[] = {
    {0, 496}, {1, 544}, {2, 240},  {3, 240},  {4, 550},  {5, 496},  {6, 462},  {7, 424},
    {8, 699}, {9, 640}, {10, 550}, {11, 600}, {12, 575}, {13, 240}, {14, 300}, {15, 282},
};

// Lies far from the shapes' points, so an entry that still equals it was not written.
constexpr TVertex Sentinel{99, 99, 99};

// Exact comparison, for values that must be copied or left alone; computed positions go through
// Near.
bool Same(const TVertex& a, const TVertex& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }

double Distance(const TVertex& a, const TVertex& b) {
    return std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y) +
                     (a.Z - b.Z) * (a.Z - b.Z));
}

bool Near(const TVertex& a, const TVertex& b, double tolerance = 1e-5) {
    return Distance(a, b) < tolerance;
}

// The buffer starts zeroed, so entries past the shape's last point read as the origin and whole
// buffers can be compared byte by byte.
TShapePoints Shape(int32_t index) {
    TShapePoints points{};
    MakeShape(index, points);
    return points;
}

// Index of the vertex among the first count points of shape that lies at p, or -1.
int FindVertex(const TShapePoints& shape, int count, const TVertex& p, double tolerance) {
    for (int i = 0; i < count; ++i) {
        if (Near(shape[i], p, tolerance)) return i;
    }
    return -1;
}

// Pairs holds the smaller vertex index first, so an edge listed twice or reversed counts once,
// while Lengths and Degree take every matched edge. A vertex that no edge reaches has no key in
// Degree, which makes the size of that map a check in itself. Unmatched counts edges whose ends
// hit no vertex or the same one twice.
struct TEdges {
    std::set<std::pair<int, int>> Pairs;
    std::vector<double> Lengths;
    std::map<int, int> Degree;
    int Unmatched = 0;
};

// Recovers each edge's end points from its evenly spaced points: the first point lies
// at 1/(n+1) of the edge and the last at n/(n+1).
TEdges RecoverEdges(const TShapePoints& shape, int vertices, int edges, int perEdge) {
    TEdges result;
    for (int e = 0; e < edges; ++e) {
        const TVertex& first = shape[vertices + e * perEdge];
        const TVertex& last = shape[vertices + e * perEdge + perEdge - 1];
        const double n = perEdge;
        // With the near point at 1/(n+1) and the far one at n/(n+1), n * near - far cancels the
        // direction and leaves (n - 1) times the end point. For n = 2 on an edge from 0 to 3 the
        // points are 1 and 2: (2 * 1 - 2) / 1 = 0 and (2 * 2 - 1) / 1 = 3.
        auto endPoint = [&](const TVertex& near, const TVertex& far) {
            return TVertex{static_cast<float>((n * near.X - far.X) / (n - 1)),
                           static_cast<float>((n * near.Y - far.Y) / (n - 1)),
                           static_cast<float>((n * near.Z - far.Z) / (n - 1))};
        };
        // The extrapolation magnifies float rounding, hence a tolerance well above the default of
        // Near.
        const int a = FindVertex(shape, vertices, endPoint(first, last), 1e-3);
        const int b = FindVertex(shape, vertices, endPoint(last, first), 1e-3);
        if (a < 0 || b < 0 || a == b) {
            ++result.Unmatched;
            continue;
        }
        result.Pairs.insert({std::min(a, b), std::max(a, b)});
        result.Lengths.push_back(Distance(shape[a], shape[b]));
        ++result.Degree[a];
        ++result.Degree[b];
    }
    return result;
}

int DistinctPoints(const TShapePoints& shape, int count) {
    int distinct = 0;
    for (int i = 0; i < count; ++i) {
        // Searches only the points before i, so the first of a group of coinciding points is
        // counted and its repeats are not. The first point always counts, as its search range is
        // empty.
        if (FindVertex(shape, i, shape[i], 1e-4) < 0) ++distinct;
    }
    return distinct;
}

TEST(Shapes, EveryShapeWritesExactlyItsPointsAndNothingElse) {
    for (const TShapeSize& size : ShapeSizes) {
        SCOPED_TRACE(size.Index);
        TShapePoints points;
        points.fill(Sentinel);
        EXPECT_EQ(MakeShape(size.Index, points), size.Points);
        // The first sentinel standing at size.Points proves there is no gap before it; the check
        // after it proves nothing was written further on.
        const auto firstUntouched = std::find_if(
            points.begin(), points.end(), [](const TVertex& v) { return Same(v, Sentinel); });
        EXPECT_EQ(firstUntouched - points.begin(), size.Points);
        EXPECT_TRUE(std::all_of(firstUntouched, points.end(),
                                [](const TVertex& v) { return Same(v, Sentinel); }));
    }
}

TEST(Shapes, EntriesAfterTheLastPointStayAtTheOrigin) {
    for (const TShapeSize& size : ShapeSizes) {
        SCOPED_TRACE(size.Index);
        const TShapePoints points = Shape(size.Index);
        for (int i = size.Points; i < MaxPoints; ++i) EXPECT_TRUE(Same(points[i], TVertex{})) << i;
    }
}

TEST(Shapes, NoShapeHasMoreThan699Points) {
    for (const TShapeSize& size : ShapeSizes) EXPECT_LE(size.Points, 699);
    const TShapePoints helix = Shape(8);
    // Entry 698 is the last of the helix's 699, so a value off the origin shows that the maximum
    // is really reached.
    EXPECT_FALSE(Same(helix[698], TVertex{}));
}

TEST(Shapes, TheSameIndexAlwaysGivesTheSameBuffer) {
    for (int32_t index = 0; index < ShapeCount; ++index) {
        const TShapePoints first = Shape(index);
        const TShapePoints second = Shape(index);
        // Compares all bytes, unused entries included, so anything carried over from the first
        // call would show.
        EXPECT_EQ(std::memcmp(first.data(), second.data(), sizeof(first)), 0) << index;
    }
}

TEST(Shapes, DifferentIndexesGiveDifferentShapes) {
    for (int32_t a = 0; a < ShapeCount; ++a) {
        for (int32_t b = a + 1; b < ShapeCount; ++b) {
            const TShapePoints pa = Shape(a), pb = Shape(b);
            // Point counts alone cannot tell shapes apart: 0 and 5 both have 496, and 2, 3 and 13
            // have 240.
            EXPECT_NE(std::memcmp(pa.data(), pb.data(), sizeof(pa)), 0) << a << " " << b;
        }
    }
}

struct TEdgeCase {
    TVertex A, B;
    int32_t N;
    std::vector<TVertex> Appended;
};

// N points cut the edge into N + 1 equal parts, and the ends A and B are not appended. From 0 to 3
// with N = 2 that gives 1 and 2; with N = 1 it gives the midpoint. Zero or a negative N appends
// nothing.
TEST(Shapes, AddEdgePointsAppendsTheInnerDivisionPointsOnly) {
    const TEdgeCase cases[] = {
        {{0, 0, 0}, {3, 0, 0}, 2, {{1, 0, 0}, {2, 0, 0}}},
        {{-1, 2, 4}, {1, 0, 8}, 1, {{0, 1, 6}}},
        {{0, 0, 0},
         {0, 10, -10},
         9,
         {{0, 1, -1},
          {0, 2, -2},
          {0, 3, -3},
          {0, 4, -4},
          {0, 5, -5},
          {0, 6, -6},
          {0, 7, -7},
          {0, 8, -8},
          {0, 9, -9}}},
        {{0, 0, 0}, {3, 0, 0}, 0, {}},
        {{0, 0, 0}, {3, 0, 0}, -4, {}},
    };
    for (const TEdgeCase& c : cases) {
        SCOPED_TRACE(c.N);
        WorkPoints.fill(Sentinel);
        // Starting at 5 shows that points go after existing ones. The sentinels at index 4 and at
        // the new WorkCount guard both sides of the appended run.
        WorkCount = 5;
        AddEdgePoints(c.A, c.B, c.N);
        // Must hold before going on, because WorkCount serves as an index below.
        ASSERT_EQ(WorkCount, 5 + static_cast<int32_t>(c.Appended.size()));
        for (size_t k = 0; k < c.Appended.size(); ++k) {
            EXPECT_TRUE(Near(WorkPoints[5 + k], c.Appended[k])) << k;
        }
        EXPECT_TRUE(Same(WorkPoints[4], Sentinel));
        EXPECT_TRUE(Same(WorkPoints[WorkCount], Sentinel));
    }
}

struct TSamplePoint {
    int32_t Shape;
    int32_t Index;
    TVertex Expected;
};

// One or more points per surface, one from each of its parts, worked out from the loop
// indexes given alongside, so that a wrong constant, loop range or part order shows.
TEST(Shapes, SamplePointsLieWhereTheirFormulasPutThem) {
    // The first row shows the working: shape 0 has 16 points for each a, so a = 1, b = 1 is index
    // 16 + 1 = 17. Both angles step by 12 degrees on a radius of 1.5, so Y = 1.5 cos 12° =
    // 1.467221 and X = 1.5 sin 12° cos 12° = 0.305052.
    const TSamplePoint samples[] = {
        {0, 17, {0.305052f, 1.467221f, 0.064841f}},     // a = 1, b = 1
        {0, 495, {0.0f, -1.5f, 0.0f}},                  // a = 30, b = 15: the south pole
        {1, 35, {1.601925f, 0.154509f, 0.641314f}},     // a = 2, b = 3
        {2, 41, {0.457186f, -0.791870f, -1.492120f}},   // a = -6, b = 5
        {3, 144, {1.537658f, 0.499615f, 0.669696f}},    // a = 2, b = 4
        {4, 34, {0.75f, -0.730908f, 1.25f}},            // sheet a = 3, b = 5
        {4, 293, {0.137260f, 0.280330f, 0.512260f}},    // ball a = 5, b = 3
        {5, 66, {1.25f, 0.501848f, 0.557359f}},         // a = 4, b = 2
        {6, 35, {0.345491f, 0.809017f, 0.475528f}},     // planet a = 3, b = 2
        {6, 280, {-1.425021f, 0.0f, 0.380709f}},        // ring a = 4, b = 5
        {7, 0, {1.4f, 1.4f, 1.4f}},                     // cube a = b = c = 0
        {7, 247, {0.559017f, 0.309017f, 0.769421f}},    // sphere a = 3, b = 4
        {8, 33, {-0.211603f, -0.291246f, -1.19f}},      // ladder a = -7, b = 2
        {8, 238, {-0.275f, -0.303109f, -0.87f}},        // first strand d = -5, h = 1, k = 1
        {8, 493, {0.275f, 0.303109f, -0.87f}},          // second strand, the same indexes
        {9, 277, {0.876944f, 0.457320f, 0.973945f}},    // a = 17, b = 5
        {10, 337, {-0.386151f, -0.431976f, 0.0f}},      // a = 30, b = 7
        {11, 20, {0.5f, 0.5f, -1.046447f}},             // lower dish a = 3, b = 3
        {11, 224, {0.265368f, 0.990368f, -0.601041f}},  // body a = 5, b = 9
        {11, 512, {-0.183013f, 0.683013f, 1.046447f}},  // upper dish a = 7, b = 9
        {12, 31, {0.512652f, 0.887940f, -0.846447f}},   // bowl a = 4, b = 3
        {12, 243, {0.0f, 0.041717f, 0.36f}},            // stem a = 6, b = 2
        {12, 494, {-0.097057f, 0.168108f, 0.658519f}},  // foot a = 8, b = 11
    };
    for (const TSamplePoint& sample : samples) {
        SCOPED_TRACE(testing::Message() << sample.Shape << " " << sample.Index);
        const TVertex p = Shape(sample.Shape)[sample.Index];
        EXPECT_NEAR(p.X, sample.Expected.X, 1e-5);
        EXPECT_NEAR(p.Y, sample.Expected.Y, 1e-5);
        EXPECT_NEAR(p.Z, sample.Expected.Z, 1e-5);
    }
}

TEST(Shapes, SphereInCubeHasFacePointsAndCornersButNoOtherEdgePoints) {
    const TShapePoints shape = Shape(7);
    // The lattice runs from 1.4 in steps of 0.4, eight positions to a side. Each face keeps its
    // inner 6 x 6 points, so 6 * 36 plus 8 corners make 224.
    constexpr int CubePoints = 224;
    auto onBorder = [](float c) { return std::fabs(std::fabs(c) - 1.4f) < 1e-5f; };
    int corners = 0;
    for (int i = 0; i < CubePoints; ++i) {
        // Counts the coordinates lying on the cube's border: 1 is inside a face, 2 on an edge, 3 a
        // corner. Neither 2 nor 0, a point within the cube, may occur.
        const int borders = onBorder(shape[i].X) + onBorder(shape[i].Y) + onBorder(shape[i].Z);
        EXPECT_TRUE(borders == 1 || borders == 3) << i;
        corners += borders == 3;
    }
    EXPECT_EQ(corners, 8);
    EXPECT_EQ(DistinctPoints(shape, CubePoints), CubePoints);
    // Lattice indexes (0, 0, 0) and (0, 0, 3).
    EXPECT_GE(FindVertex(shape, CubePoints, {1.4f, 1.4f, 1.4f}, 1e-5), 0);
    EXPECT_LT(FindVertex(shape, CubePoints, {0.2f, 1.4f, 1.4f}, 1e-5), 0);
    // The sphere leaves out its north pole and repeats the south pole 20 times.
    int southPoles = 0;
    for (int i = CubePoints; i < 424; ++i) {
        EXPECT_FALSE(Near(shape[i], {0, 1, 0})) << i;
        southPoles += Near(shape[i], {0, -1, 0});
    }
    EXPECT_EQ(southPoles, 20);
}

TEST(Shapes, WideTorusRepeatsItsRingsOn240Positions) {
    const TShapePoints shape = Shape(9);
    EXPECT_EQ(DistinctPoints(shape, 640), 240);
    for (int ring = 0; ring < 15; ++ring) {
        for (int b = 0; b < 16; ++b) {
            const TVertex& p = shape[ring * 16 + b];
            int copies = 0;
            for (int i = 0; i < 640; ++i) copies += Near(shape[i], p);
            // 640 points are 40 rings of 16 laid on 15 ring positions. 40 = 2 * 15 + 10, so the
            // first ten positions are used three times and the other five twice; copies includes
            // the point itself.
            EXPECT_EQ(copies, ring < 10 ? 3 : 2) << ring << " " << b;
        }
    }
}

TEST(Shapes, TruncatedIcosahedronHas60VerticesOfThreeEqualEdges) {
    const TShapePoints shape = Shape(13);
    EXPECT_EQ(DistinctPoints(shape, 60), 60);
    // 60 vertices with three edges each share 60 * 3 / 2 = 90 edges, and 60 + 90 * 2 gives the
    // shape's 240 points.
    const TEdges edges = RecoverEdges(shape, 60, 90, 2);
    EXPECT_EQ(edges.Unmatched, 0);
    EXPECT_EQ(edges.Pairs.size(), 90u);
    // Stops the test when no edge was matched, since the iterators taken from Lengths below would
    // then have nothing to point at.
    ASSERT_EQ(edges.Degree.size(), 60u);
    for (const auto& [vertex, degree] : edges.Degree) EXPECT_EQ(degree, 3) << vertex;
    const auto [shortest, longest] =
        std::minmax_element(edges.Lengths.begin(), edges.Lengths.end());
    EXPECT_NEAR(*shortest, 0.43, 0.01);
    EXPECT_LT(*longest - *shortest, 0.005 * *shortest);
    for (int i = 0; i < 60; ++i) {
        EXPECT_NEAR(Distance(shape[i], {}), 1.066, 0.01) << i;
    }
}

TEST(Shapes, TruncatedIcosahedronLiesInEightLayers) {
    const TShapePoints shape = Shape(13);
    const struct {
        float Z;
        int Vertices;
    } layers[] = {{1.0f, 5},     {0.774f, 5},   {0.548f, 10}, {0.183f, 10},
                  {-0.183f, 10}, {-0.548f, 10}, {-0.774f, 5}, {-1.0f, 5}};
    // The layers lie at least 0.2 apart, far more than the 0.005 band, so no vertex is counted
    // twice. The expected counts add up to 60, which leaves no vertex outside them.
    for (const auto& layer : layers) {
        int count = 0;
        for (int i = 0; i < 60; ++i) count += std::fabs(shape[i].Z - layer.Z) < 0.005f;
        EXPECT_EQ(count, layer.Vertices) << layer.Z;
    }
}

TEST(Shapes, IcosahedronHas12VerticesOfFiveEqualEdges) {
    const TShapePoints shape = Shape(15);
    EXPECT_EQ(DistinctPoints(shape, 12), 12);
    // Five edges at each of 12 vertices make 12 * 5 / 2 = 30, and 12 + 30 * 9 gives 282 points.
    const TEdges edges = RecoverEdges(shape, 12, 30, 9);
    EXPECT_EQ(edges.Unmatched, 0);
    EXPECT_EQ(edges.Pairs.size(), 30u);
    ASSERT_EQ(edges.Degree.size(), 12u);
    for (const auto& [vertex, degree] : edges.Degree) EXPECT_EQ(degree, 5) << vertex;
    for (double length : edges.Lengths) EXPECT_NEAR(length, 1.176, 0.001);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(Distance(shape[i], {}), std::sqrt(5.0) / 2, 1e-5);
}

TEST(Shapes, SaddleRingsAreOneCurveWithItsCoordinatesTurnedCyclically) {
    const TShapePoints shape = Shape(14);
    for (int i = 0; i < 100; ++i) {
        const TVertex& p = shape[3 * i];
        // The three loops are interleaved, one point of each per step. A point (1, 2, 3) on the
        // first must be followed by (2, 3, 1) and (3, 1, 2), equal to the last bit because only
        // the order of the coordinates changes.
        EXPECT_TRUE(Same(shape[3 * i + 1], TVertex{p.Y, p.Z, p.X})) << i;
        EXPECT_TRUE(Same(shape[3 * i + 2], TVertex{p.Z, p.X, p.Y})) << i;
    }
    // Three turns in 100 steps visit 100 distinct positions on each loop.
    TShapePoints firstLoop{};
    for (int i = 0; i < 100; ++i) firstLoop[i] = shape[3 * i];
    EXPECT_EQ(DistinctPoints(firstLoop, 100), 100);
}

// Calls the makers directly, without MakeShape, to show that they leave the rest of the caller's
// buffer alone themselves and that WorkCount still holds the shape's size when they return.
TEST(Shapes, PolyhedraKeepTheBufferBeyondTheirPoints) {
    const struct {
        void (*Make)(TShapePoints&);
        int32_t Points;
    } makers[] = {{MakeTruncatedIcosahedron, 240}, {MakeSaddleRings, 300}, {MakeIcosahedron, 282}};
    for (const auto& maker : makers) {
        TShapePoints points;
        points.fill(Sentinel);
        maker.Make(points);
        EXPECT_EQ(WorkCount, maker.Points);
        for (int i = maker.Points; i < MaxPoints; ++i) EXPECT_TRUE(Same(points[i], Sentinel)) << i;
    }
}

}  // namespace
