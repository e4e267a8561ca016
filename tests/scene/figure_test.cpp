/*
 * Runs the figure frame by frame and checks its shapes, beat-driven speeds, angles, depth, colour
 * and trace, and the vertex arrays it hands to OpenGL. Each test gets a new figure, and Frames
 * opens a scene frame and calls Draw, which both moves the state on by one step and paints it.
 * Part of that state sits in the TVeltra object and part in the one module that FigureModule
 * returns, so figures alive at the same time write to the same points, angles and trace. A test
 * makes a beat by writing to FFTData before a frame.
 */
#include "scene/figure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "audio/music.h"
#include "scene/extshape.h"
#include "shell/objects.h"
#include "support/gl_context.h"
#include "support/scene_gl.h"
#include "tests/scene/scene_window.h"
#include "utils/random.h"

namespace {

// Equal values (a blend may turn a -0 of the shape into +0).
bool SamePoints(const TShapePoints& a, const TShapePoints& b) {
    return std::equal(a.begin(), a.end(), b.begin(), [](const TVertex& p, const TVertex& q) {
        return p.X == q.X && p.Y == q.Y && p.Z == q.Z;
    });
}

bool AllZero(const TShapePoints& points) { return SamePoints(points, TShapePoints{}); }

TShapePoints ShapeOf(int32_t index) {
    TShapePoints points{};
    ExtShape::MakeShape(index, points);
    return points;
}

// Every case draws real frames in a test window; points mode without a trace keeps
// them cheap where the drawing itself does not matter.
class Figure : public SceneWindowTest {
protected:
    // FFTData outlives a test, so values left by a beat test are cleared first. A new figure
    // starts with Mode on and a trace of 10; both are switched off here, and a test that needs
    // them sets them again.
    void SetUp() override {
        std::fill(std::begin(FFTData), std::end(FFTData), 0.0f);
        F = std::make_unique<TVeltra>();
        F->Mode = false;
        F->SetTrace(0);
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            BeginSceneFrame();
            F->Draw();
        }
    }
    TFigureModule& M() { return FigureModule(); }

    std::unique_ptr<TVeltra> F;
};

// Each new figure overwrites the shared points, those of F included. Sixty creations give a stray
// shape 0 the chance to turn up.
TEST_F(Figure, CreateShowsAShapeOtherThan0AtFullFormWithEmptyTransitionEnds) {
    for (int i = 0; i < 60; ++i) {
        TVeltra figure;
        ASSERT_NE(figure.ShapeIndex, 0);
        EXPECT_TRUE(SamePoints(M().ShapePoints, ShapeOf(figure.ShapeIndex)));
        EXPECT_TRUE(AllZero(M().FromPoints));
        EXPECT_TRUE(AllZero(M().ToPoints));
    }
}

TEST_F(Figure, CreateSetsTheStartValues) {
    TVeltra f;
    EXPECT_TRUE(f.Mode);
    EXPECT_FALSE(f.Playing);
    EXPECT_TRUE(f.RandomColor);
    EXPECT_EQ(f.TraceLength, 10);
    EXPECT_EQ(f.Level, 0);
    EXPECT_EQ(f.Peak, 0);
    EXPECT_FALSE(f.Blending);
    EXPECT_EQ(f.Life, 0);
    EXPECT_EQ(f.BlendStep, 0);
    EXPECT_EQ(f.LastShape, 0);
    EXPECT_EQ(f.Depth, -6.0f);
    EXPECT_EQ(f.DepthDir, 1);
    EXPECT_EQ(f.Color.R + f.Color.G + f.Color.B + f.Color.A, 0);
    EXPECT_EQ(f.ColorPhase[0] + f.ColorPhase[1] + f.ColorPhase[2], 0);
    EXPECT_EQ(M().RollSpeed, 0);
    EXPECT_EQ(M().TiltSpeed, 0);
    EXPECT_EQ(M().RollAngle, 0);
    EXPECT_EQ(M().TiltAngle, 0);
}

// A cycle takes 449 frames: Life counts 1 to 299 while the shape stands, frame 300 picks the next
// shape, and steps 2 to 150 fill frames 301 to 449. Step 150 goes straight back to rest with both
// counters at 0, so the next transition starts at frame 449 + 300 = 749.
TEST_F(Figure, AShapeStands299FramesAndBlendsIntoTheNextOver150) {
    const int32_t first = F->ShapeIndex;
    const TShapePoints firstPoints = M().ShapePoints;
    for (int frame = 1; frame <= 299; ++frame) {
        Frames(1);
        ASSERT_FALSE(F->Blending) << frame;
        ASSERT_EQ(F->Life, frame);
    }
    Frames(1);  // frame 300 already shows step 1
    EXPECT_TRUE(F->Blending);
    EXPECT_EQ(F->BlendStep, 1);
    EXPECT_EQ(F->Life, 0);
    EXPECT_EQ(F->LastShape, first);
    EXPECT_NE(F->ShapeIndex, first);
    EXPECT_TRUE(SamePoints(M().FromPoints, firstPoints));
    EXPECT_TRUE(SamePoints(M().ToPoints, ShapeOf(F->ShapeIndex)));

    Frames(74);  // step 75: half way
    EXPECT_EQ(F->BlendStep, 75);
    // Step 75 of 150 weighs both ends equally: a point going from X 1 to X 3 stands at 2 here.
    for (int i = 0; i < FigurePoints; ++i) {
        const float half = (M().FromPoints[i].X + M().ToPoints[i].X) / 2;
        ASSERT_NEAR(M().ShapePoints[i].X, half, 1e-5) << i;
    }
    Frames(74);  // step 149
    EXPECT_TRUE(F->Blending);
    Frames(1);  // step 150, frame 449: the new shape exactly
    EXPECT_FALSE(F->Blending);
    EXPECT_EQ(F->BlendStep, 0);
    EXPECT_EQ(F->Life, 0);
    EXPECT_TRUE(SamePoints(M().ShapePoints, M().ToPoints));

    const int32_t second = F->ShapeIndex;
    Frames(299);
    EXPECT_FALSE(F->Blending);
    EXPECT_EQ(F->ShapeIndex, second);
    Frames(1);  // frame 749: the next cycle starts
    EXPECT_TRUE(F->Blending);
    EXPECT_EQ(F->LastShape, second);
}

// Only the shape just shown is barred from the next pick, and BuildShape knows it through
// LastShape, which the loop therefore sets first. beforeLast holds the shape two picks back, so a
// sequence such as 4, 9, 4 sets returned; its start value -1 matches no index.
TEST_F(Figure, ConsecutiveShapesDifferButAShapeCanReturnAfterOneOther) {
    bool returned = false;
    int32_t beforeLast = -1;
    for (int i = 0; i < 300; ++i) {
        F->LastShape = F->ShapeIndex;
        F->BuildShape();
        ASSERT_NE(F->ShapeIndex, F->LastShape);
        ASSERT_GE(F->ShapeIndex, 0);
        ASSERT_LT(F->ShapeIndex, ExtShape::ShapeCount);
        returned = returned || F->ShapeIndex == beforeLast;
        beforeLast = F->LastShape;
    }
    EXPECT_TRUE(returned);
}

// At Life 150 the shape would stand for another 149 frames by itself, so a transition in the very
// next one can only stem from NextShape.
TEST_F(Figure, NextShapeWhileRestingStartsATransitionInTheNextFrame) {
    Frames(449 + 150);
    ASSERT_FALSE(F->Blending);
    ASSERT_EQ(F->Life, 150);
    const int32_t shown = F->ShapeIndex;
    F->NextShape();
    EXPECT_FALSE(F->Blending);
    Frames(1);
    EXPECT_TRUE(F->Blending);
    EXPECT_EQ(F->BlendStep, 1);
    EXPECT_EQ(F->LastShape, shown);
}

// A request during a transition keeps the step count but swaps both ends: the points on show
// become the start and a new shape the target. Only steps 141 to 150 are left, so the blend ends
// after 10 frames and not 150.
TEST_F(Figure, NextShapeInStep140RetargetsAndFinishes10FramesLater) {
    F->NextShape();
    Frames(140);
    ASSERT_EQ(F->BlendStep, 140);
    const int32_t reaching = F->ShapeIndex;
    const TShapePoints blended = M().ShapePoints;
    F->NextShape();
    Frames(1);
    EXPECT_EQ(F->BlendStep, 141);  // not reset
    EXPECT_EQ(F->LastShape, reaching);
    EXPECT_NE(F->ShapeIndex, reaching);
    EXPECT_TRUE(SamePoints(M().FromPoints, blended));
    EXPECT_TRUE(SamePoints(M().ToPoints, ShapeOf(F->ShapeIndex)));
    Frames(8);
    EXPECT_TRUE(F->Blending);
    Frames(1);
    EXPECT_FALSE(F->Blending);
    EXPECT_TRUE(SamePoints(M().ShapePoints, ShapeOf(F->ShapeIndex)));
}

// Speeds that Random(10) - 5 never gives, so any pick shows.
constexpr int32_t UnpickedSpeed = 7;

// Each case lights one bin over silence, so the level is that bin's value for bins 0 to 100 and
// otherwise 0. A level strictly above the peak becomes the new peak and picks both speeds, then
// the peak falls by 0.03 in the same frame. So 0.6 against 0.5 leaves 0.57, while 0.4 leaves 0.47.
TEST_F(Figure, BeatRulePicksSpeedsOnlyForALevelAboveThePeak) {
    const struct {
        int Bin;
        float Value;
        float Peak;
        bool Picks;
        float Level;
    } cases[] = {
        {50, 0.5f, 0.5f, false, 0.5f},                                // equal to the peak
        {50, 0.4f, 0.5f, false, 0.4f},                                // below
        {50, 0.6f, 0.5f, true, 0.6f},   {0, 0.2f, 0.1f, true, 0.2f},  // the lowest bin counts
        {100, 0.2f, 0.1f, true, 0.2f},                                // and so does bin 100
        {101, 0.9f, 0.1f, false, 0.0f},                               // but not bin 101
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bin);
        std::fill(std::begin(FFTData), std::end(FFTData), 0.0f);
        FFTData[c.Bin] = c.Value;
        F->Peak = c.Peak;
        M().RollSpeed = UnpickedSpeed;
        M().TiltSpeed = -UnpickedSpeed;
        Frames(1);
        EXPECT_FLOAT_EQ(F->Level, c.Level);
        EXPECT_EQ(M().RollSpeed != UnpickedSpeed, c.Picks);
        EXPECT_EQ(M().TiltSpeed != -UnpickedSpeed, c.Picks);
        const float peak = c.Picks ? c.Value : c.Peak;
        EXPECT_NEAR(F->Peak, peak - 0.03f, 1e-6);
    }
}

// With the peak put back to 0, 0.5 is a beat in each frame. The 400 frames give 800 picks, enough
// for all ten speeds to turn up.
TEST_F(Figure, PickedSpeedsLieInMinus5To4AndCoverThatRange) {
    bool seen[10] = {};
    for (int i = 0; i < 400; ++i) {
        F->Peak = 0;
        FFTData[10] = 0.5f;
        Frames(1);
        for (int32_t speed : {M().RollSpeed, M().TiltSpeed}) {
            ASSERT_GE(speed, -5);
            ASSERT_LE(speed, 4);
            seen[speed + 5] = true;
        }
    }
    EXPECT_TRUE(std::all_of(std::begin(seen), std::end(seen), [](bool s) { return s; }));
}

TEST_F(Figure, SilenceNeverChangesTheSpeeds) {
    M().RollSpeed = UnpickedSpeed;
    M().TiltSpeed = -UnpickedSpeed;
    F->Playing = true;
    Frames(500);
    EXPECT_EQ(F->Level, 0);
    EXPECT_EQ(M().RollSpeed, UnpickedSpeed);
    EXPECT_EQ(M().TiltSpeed, -UnpickedSpeed);
}

// The fall stops once less than 0.03 is left, which keeps the peak from going negative.
TEST_F(Figure, PeakFallsBy003EachFrameUntilBelow003ThenStays) {
    F->Peak = 0.1f;
    const float expected[] = {0.07f, 0.04f, 0.01f, 0.01f, 0.01f};
    for (float peak : expected) {
        Frames(1);
        EXPECT_NEAR(F->Peak, peak, 1e-6);
    }
    F->Peak = 0.02f;
    Frames(20);
    EXPECT_EQ(F->Peak, 0.02f);
}

TEST_F(Figure, BeatsPickSpeedsWhileStopped) {
    F->Playing = false;
    M().RollSpeed = UnpickedSpeed;
    FFTData[3] = 0.3f;
    Frames(1);
    EXPECT_NE(M().RollSpeed, UnpickedSpeed);
}

// Each frame adds the speed and takes the remainder by 360, which keeps the sign: 352 + 4 + 4 =
// 360 gives 0, and -357 - 5 = -362 gives -2, not 358. The tilt runs the mirrored case at the same
// time, so both signs are covered for each row.
TEST_F(Figure, AnglesAdvanceByTheSpeedsWithATruncatingRemainder) {
    const struct {
        int32_t Start, Speed, Frames, Expected;
    } cases[] = {
        {352, 4, 1, 356}, {352, 4, 2, 0},    {352, 4, 3, 4}, {0, -5, 1, -5},
        {0, -5, 2, -10},  {0, -5, 71, -355}, {0, -5, 72, 0}, {-357, -5, 1, -2},
        {-2, 4, 1, 2},    {359, 0, 5, 359},  {0, 4, 90, 0},
    };
    F->Playing = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Start << " " << c.Speed << " " << c.Frames);
        M().RollAngle = c.Start;
        M().TiltAngle = -c.Start;
        M().RollSpeed = c.Speed;
        M().TiltSpeed = -c.Speed;
        Frames(c.Frames);
        EXPECT_EQ(M().RollAngle, c.Expected);
        EXPECT_EQ(M().TiltAngle, -c.Expected);
    }
}

// While stopped, a frame replaces an angle by its absolute value less 1, down to 0. So -90 becomes
// 89 at once, and the tilt reaches 0 and waits there while the roll still unwinds.
TEST_F(Figure, StoppedAnglesUnwindOneDegreePerFrameFromTheirAbsoluteValue) {
    F->Playing = false;
    M().RollAngle = -90;
    M().TiltAngle = 45;
    M().RollSpeed = 3;
    M().TiltSpeed = -2;
    Frames(1);
    EXPECT_EQ(M().RollAngle, 89);
    EXPECT_EQ(M().TiltAngle, 44);
    Frames(44);
    EXPECT_EQ(M().RollAngle, 45);
    EXPECT_EQ(M().TiltAngle, 0);
    Frames(45);
    EXPECT_EQ(M().RollAngle, 0);
    Frames(10);
    EXPECT_EQ(M().RollAngle, 0);
    EXPECT_EQ(M().TiltAngle, 0);
    EXPECT_EQ(M().RollSpeed, 3);  // kept, though not applied
    EXPECT_EQ(M().TiltSpeed, -2);
}

// The depth moves 0.025 a frame and turns in the frame that crosses a limit, so it oversteps by at
// most one step; 0.0251 leaves room for rounding. The near limit is about 160 frames from -6 and
// each crossing takes about 320, which puts the near turns around frames 161, 803 and 1445.
TEST_F(Figure, DepthTurnsInTheFirstFramePastMinus2OrMinus10) {
    F->Playing = true;
    int turnsNear = 0, turnsFar = 0;
    float nearest = -6, farthest = -6;
    for (int frame = 0; frame < 2000; ++frame) {
        const uint8_t dir = F->DepthDir;
        Frames(1);
        nearest = std::max(nearest, F->Depth);
        farthest = std::min(farthest, F->Depth);
        const bool past = F->Depth > -2.0f || F->Depth < -10.0f;
        ASSERT_EQ(F->DepthDir != dir, past) << frame << " " << F->Depth;
        if (past) (F->Depth > -2.0f ? turnsNear : turnsFar)++;
        if (frame == 0) {
            EXPECT_NEAR(F->Depth, -5.975f, 1e-5);  // first toward the viewer
        }
    }
    EXPECT_GE(turnsNear, 3);
    EXPECT_GE(turnsFar, 2);
    EXPECT_LE(nearest, -2.0f + 0.0251f);
    EXPECT_GE(farthest, -10.0f - 0.0251f);
}

// From -3 it takes 3 / 0.025 = 120 steps to reach -6, and rounding may cost one more. Hence the
// checks at 119 and 121 frames, and a rest position up to one step beyond -6.
TEST_F(Figure, StoppedDepthReturnsToMinus6FromNearerAndStaysWhenFarther) {
    F->Playing = false;
    F->Depth = -3.0f;
    Frames(119);
    EXPECT_GT(F->Depth, -6.0f);
    Frames(2);
    const float rest = F->Depth;
    EXPECT_LE(rest, -6.0f);
    EXPECT_GT(rest, -6.0f - 0.025f);
    Frames(50);
    EXPECT_EQ(F->Depth, rest);

    F->Depth = -8.0f;
    Frames(50);
    EXPECT_EQ(F->Depth, -8.0f);
}

void MarkTrace() {
    for (TTraceRecord& record : FigureModule().TraceBuf) {
        for (TTracePoint& slot : record) slot = {1, 2, 3, 0.5f};
    }
}

bool TraceMarked() {
    for (const TTraceRecord& record : FigureModule().TraceBuf) {
        for (const TTracePoint& slot : record) {
            if (slot.X != 1 || slot.Y != 2 || slot.Z != 3 || slot.Alpha != 0.5f) return false;
        }
    }
    return true;
}

// Not the opposite of TraceMarked: a trace cleared only in part fails both, so the test below
// notices it whichever result it expects.
bool TraceCleared() {
    for (const TTraceRecord& record : FigureModule().TraceBuf) {
        for (const TTracePoint& slot : record) {
            if (slot.X != 0 || slot.Y != 0 || slot.Z != 0 || slot.Alpha != 0) return false;
        }
    }
    return true;
}

// The cases run in order, each starting from the length the previous one left. That is why 5
// clears the first time and not the second.
TEST_F(Figure, SetTraceClearsOnlyForANewLengthIn0To20) {
    F->SetTrace(10);
    const struct {
        int32_t N;
        bool Clears;
        int32_t Length;
    } cases[] = {{10, false, 10}, {21, false, 10}, {-1, false, 10}, {5, true, 5},
                 {5, false, 5},   {0, true, 0},    {20, true, 20},  {20, false, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.N);
        MarkTrace();
        F->SetTrace(c.N);
        EXPECT_EQ(F->TraceLength, c.Length);
        EXPECT_EQ(TraceCleared(), c.Clears);
        EXPECT_EQ(TraceMarked(), !c.Clears);
    }
}

// The first frame has only the current position, and each later one adds a slot of 701 primitives
// until length + 1 slots are in use. PrimitiveCount includes slots faded to alpha 0, which the
// drawn batch leaves out.
TEST_F(Figure, AFreshTraceGrowsOneSlotPerFrame) {
    const struct {
        int32_t Length;
        int32_t Primitives[5];  // in the first five frames
    } cases[] = {
        {0, {701, 701, 701, 701, 701}},
        {1, {701, 1402, 1402, 1402, 1402}},  // the one slot is drawn with alpha 0
        {3, {701, 1402, 2103, 2804, 2804}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Length);
        // Only a change of length clears the trace, so a different length is set first.
        F->SetTrace(c.Length == 0 ? 1 : 0);
        F->SetTrace(c.Length);
        for (int32_t primitives : c.Primitives) {
            Frames(1);
            EXPECT_EQ(M().PrimitiveCount, primitives);
        }
    }
}

// Length 4 uses slots 0 to 4, with the current position in slot 0. After six frames slot 4 holds
// what slot 0 held in the second one, history[1], at alpha 0. The figure has to spin, or the slots
// would all be alike and prove nothing.
TEST_F(Figure, TraceSlotKHoldsThePositionOfKFramesAgoFadedByKOverLength) {
    F->SetTrace(4);
    F->Playing = true;
    M().RollSpeed = 3;
    M().TiltSpeed = -2;
    TTraceRecord history[6];
    for (TTraceRecord& frame : history) {
        Frames(1);
        frame = M().TraceBuf[123];
    }
    const TTraceRecord& now = history[5];
    for (int k = 0; k <= 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(now[k].X, history[5 - k][0].X);
        EXPECT_EQ(now[k].Y, history[5 - k][0].Y);
        EXPECT_EQ(now[k].Z, history[5 - k][0].Z);
        EXPECT_NEAR(now[k].Alpha, 1.0 - k / 4.0, 1e-6);
    }
}

// With both angles at 0 the figure is still turned a quarter about the X axis, so (1, 2, 3)
// becomes (1, -3, 2). The depth is not part of a trace position: Z is the point's Y alone.
TEST_F(Figure, AtRestAPointTurnsToXMinusZY) {
    ASSERT_EQ(M().RollAngle, 0);
    Frames(1);
    for (int i = 0; i < FigurePoints; ++i) {
        const TVertex& p = M().ShapePoints[i];
        const TTracePoint& q = M().TraceBuf[i][0];
        ASSERT_NEAR(q.X, p.X, 1e-6);
        ASSERT_NEAR(q.Y, -p.Z, 1e-6);
        ASSERT_NEAR(q.Z, p.Y, 1e-6);
        ASSERT_EQ(q.Alpha, 1.0f);
    }
}

// The periods of red, green and blue are 1080, 1260 and 1440 frames. A phase may reach its period
// and then goes on at 1, not 0, and each wraps on its own.
TEST_F(Figure, UpdateColorWrapsEachWaveAtItsPeriod) {
    const struct {
        int32_t Before[3];
        int32_t After[3];
    } cases[] = {
        {{0, 0, 0}, {1, 1, 1}},
        {{1079, 1259, 1439}, {1080, 1260, 1440}},
        {{1080, 1260, 1440}, {1, 1, 1}},
        {{1080, 5, 1439}, {1, 6, 1440}},
    };
    for (const auto& c : cases) {
        std::copy(std::begin(c.Before), std::end(c.Before), F->ColorPhase);
        F->UpdateColor();
        EXPECT_TRUE(std::equal(std::begin(c.After), std::end(c.After), F->ColorPhase));
        EXPECT_EQ(F->Color.A, 1.0f);
    }
    // Each phase is set one short, since UpdateColor steps first and computes afterwards: 540 of
    // 1080 is half a wave, 315 of 1260 a quarter and 1080 of 1440 three quarters.
    F->ColorPhase[0] = 539;   // red: (cos(pi) + 1) / 2 = 0
    F->ColorPhase[1] = 314;   // green: (sin(pi / 2) + 1) / 2 = 1
    F->ColorPhase[2] = 1079;  // blue: (sin(3 pi / 2) + 1) / 2 = 0
    F->UpdateColor();
    EXPECT_NEAR(F->Color.R, 0.0, 1e-6);
    EXPECT_NEAR(F->Color.G, 1.0, 1e-6);
    EXPECT_NEAR(F->Color.B, 0.0, 1e-6);
}

// The fixed colour only replaces what is drawn; Color and the phases keep their last values, so
// the cycle goes on from 10 to 11.
TEST_F(Figure, ColourCyclePausesWhileRandomColorIsOffAndResumesWhereItStopped) {
    Frames(10);
    EXPECT_EQ(F->ColorPhase[0], 10);
    const TColorRGBA cycled = F->Color;
    F->RandomColor = false;
    Frames(50);
    EXPECT_EQ(F->ColorPhase[0], 10);
    EXPECT_EQ(F->ColorPhase[2], 10);
    EXPECT_EQ(F->Color.R, cycled.R);
    // The points are drawn in the fixed pale blue meanwhile.
    const TFigureArrays arrays = LastFigureArrays();
    EXPECT_EQ(arrays.Colors[0], DefaultColor.R);
    EXPECT_EQ(arrays.Colors[2], DefaultColor.B);
    EXPECT_EQ(arrays.Colors[3], 1.0f);
    F->RandomColor = true;
    Frames(1);
    EXPECT_EQ(F->ColorPhase[1], 11);
}

// Slots with alpha 0 are left out of the batch. With length 4, six frames fill five slots, of
// which 4 * 701 = 2804 primitives remain; as sprites they take 11216 vertices and 16824 indices.
// After 3 frames with length 3 the slot that would have alpha 0 is not filled yet.
TEST_F(Figure, ABatchHoldsTheVisiblePrimitivesAsPointsOrFourCornerSprites) {
    const struct {
        bool Mode;
        int32_t Trace;
        int32_t Frames;
        int32_t Drawn;  // primitives with an alpha above 0
    } cases[] = {
        {false, 3, 3, 3 * 701},
        {true, 4, 6, 4 * 701},  // the oldest slot fades to exactly 0 as it is drawn
        {true, 2, 3, 2 * 701},
        {true, 1, 3, 701},  // the one trace slot is always drawn with alpha 0
        {false, 1, 3, 701},
        {true, 0, 1, 701},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Mode << " " << c.Trace);
        F->Mode = c.Mode;
        F->SetTrace(c.Trace == 0 ? 1 : 0);
        F->SetTrace(c.Trace);
        Frames(c.Frames);
        const TFigureArrays arrays = LastFigureArrays();
        EXPECT_EQ(arrays.Sprites, c.Mode);
        EXPECT_EQ(arrays.VertexCount, c.Drawn * (c.Mode ? 4 : 1));
        EXPECT_EQ(arrays.IndexCount, c.Mode ? c.Drawn * 6 : 0);
        for (int32_t v = 0; v < arrays.VertexCount; ++v)
            ASSERT_GT(arrays.Colors[4 * v + 3], 0) << v;
    }
}

// Corners run right top, left top, right bottom, left bottom, and the texture coordinates follow
// that order. Triangles 0 1 2 and 2 1 3 share the edge from 1 to 2, and the next sprite repeats
// the pattern with 4 added.
TEST_F(Figure, ASpriteIsTwoTrianglesOverItsFourCornersWithTheWholeTexture) {
    F->Mode = true;
    Frames(1);
    const TFigureArrays arrays = LastFigureArrays();
    const uint32_t first[] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    EXPECT_TRUE(std::equal(std::begin(first), std::end(first), arrays.Indices));
    const float texCoords[] = {1, 1, 0, 1, 1, 0, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(texCoords), std::end(texCoords), arrays.TexCoords));
    const TTracePoint& centre = M().TraceBuf[0][0];
    const float offsets[4][2] = {
        {+0.025f, +0.025f}, {-0.025f, +0.025f}, {+0.025f, -0.025f}, {-0.025f, -0.025f}};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(arrays.Vertices[3 * c + 0], centre.X + offsets[c][0]);
        EXPECT_EQ(arrays.Vertices[3 * c + 1], centre.Y + offsets[c][1]);
        EXPECT_EQ(arrays.Vertices[3 * c + 2], centre.Z);
    }
}

// Both halves of a figure's state; copying the object alone would leave the shared module where
// the last run took it.
struct TFigureSnapshot {
    TVeltra Object;
    TFigureModule Module;
};

void ExpectSameState(const TVeltra& a, const TVeltra& b) {
    EXPECT_EQ(std::memcmp(&a.Color, &b.Color, sizeof(a.Color)), 0);
    EXPECT_TRUE(std::equal(std::begin(a.ColorPhase), std::end(a.ColorPhase), b.ColorPhase));
    EXPECT_EQ(a.Level, b.Level);
    EXPECT_EQ(a.Peak, b.Peak);
    EXPECT_EQ(a.Blending, b.Blending);
    EXPECT_EQ(a.Life, b.Life);
    EXPECT_EQ(a.BlendStep, b.BlendStep);
    EXPECT_EQ(a.ShapeIndex, b.ShapeIndex);
    EXPECT_EQ(a.Depth, b.Depth);
    EXPECT_EQ(a.DepthDir, b.DepthDir);
}

void ExpectSameModule(const TFigureModule& a, const TFigureModule& b) {
    EXPECT_TRUE(SamePoints(a.ShapePoints, b.ShapePoints));
    EXPECT_EQ(std::memcmp(a.TraceBuf.data(), b.TraceBuf.data(), sizeof(a.TraceBuf)), 0);
    EXPECT_EQ(a.RollSpeed, b.RollSpeed);
    EXPECT_EQ(a.TiltSpeed, b.TiltSpeed);
    EXPECT_EQ(a.RollAngle, b.RollAngle);
    EXPECT_EQ(a.TiltAngle, b.TiltAngle);
    EXPECT_EQ(a.PrimitiveCount, b.PrimitiveCount);
}

// Each way runs 40 frames from one saved start, one seed and one series of beats, so a difference
// can only come from the way itself. The blend ends at step 41, still under way. The RollSpeed
// check shows that beats did pick speeds, so the comparison is not an empty one.
TEST_F(Figure, DrawReferenceAndAdvanceUpdateTheFigureAlike) {
    F->Mode = true;
    F->SetTrace(6);
    F->Playing = true;
    F->NextShape();
    Frames(1);  // the transition runs through the frames below, with no new shape built
    // The module state is a quarter of a megabyte: keep the copies off the stack.
    const auto start = std::make_unique<TFigureSnapshot>(TFigureSnapshot{*F, M()});
    auto run = [&](void (TVeltra::*frame)()) {
        *F = start->Object;
        M() = start->Module;
        Randomize(42);
        for (int i = 0; i < 40; ++i) {
            // The value climbs from 0 to 0.4 and drops again. It beats the peak for i = 1 to 8;
            // the peak then falls from 0.37 to 0.22 and is next beaten by 0.25 at i = 14.
            FFTData[7] = (i % 9) * 0.05f;  // beats every few frames
            BeginSceneFrame();
            ((*F).*frame)();
        }
        return std::make_unique<TFigureSnapshot>(TFigureSnapshot{*F, M()});
    };
    const auto drawn = run(&TVeltra::Draw);
    const auto reference = run(&TVeltra::DrawReference);
    const auto advanced = run(&TVeltra::Advance);
    ASSERT_TRUE(drawn->Object.Blending);
    EXPECT_NE(drawn->Module.RollSpeed, start->Module.RollSpeed);
    ExpectSameState(drawn->Object, reference->Object);
    ExpectSameState(drawn->Object, advanced->Object);
    ExpectSameModule(drawn->Module, reference->Module);
    ExpectSameModule(drawn->Module, advanced->Module);
}

}  // namespace
