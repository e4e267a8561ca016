// The sixteen point shapes of the figure: parametric surfaces and curves (0..12) and
// polyhedra whose edges are filled with evenly spaced points (13..15).
#pragma once

#include <cstdint>

#include "scene/types.h"

namespace ExtShape {

constexpr int32_t ShapeCount = 16;

// The work buffer the polyhedra are built in, and how many points it holds so far.
extern TShapePoints WorkPoints;
extern int32_t WorkCount;

// Appends the N points that divide the segment A-B into N + 1 equal parts to
// WorkPoints (the end points themselves are not appended). N <= 0 appends nothing.
void AddEdgePoints(const TVertex& A, const TVertex& B, int32_t N);

// Each writes its shape from entry 0 of Points on and leaves every other entry as it
// was, so a zero-filled buffer comes back as the shape's points followed by zeros.
void MakeIcosahedron(TShapePoints& Points);           // shape 15, 282 points
void MakeTruncatedIcosahedron(TShapePoints& Points);  // shape 13, 240 points
void MakeSaddleRings(TShapePoints& Points);           // shape 14, 300 points

// Writes shape Index (0..15) into Points as above and returns the number of points
// written.
int32_t MakeShape(int32_t Index, TShapePoints& Points);

}  // namespace ExtShape
