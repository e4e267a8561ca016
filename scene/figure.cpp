#include "scene/figure.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "audio/music.h"
#include "platform/window/window.h"
#include "resources/textures.h"
#include "scene/extshape.h"
#include "settings/settingstable.h"
#include "utils/clock.h"
#include "utils/random.h"

namespace {

constexpr int32_t BeatBins = 101;     // the lowest FFT bins, 0..100, carry the beat
constexpr double PeakDecay = 0.03;    // the peak falls by this much per frame
constexpr int32_t SpeedChoices = 10;  // a new speed is one of -5..4 degrees per frame
constexpr float NearDepth = -2.0f;    // the depth swing turns past these bounds
constexpr float FarDepth = -10.0f;
constexpr float RestDepth = -6.0f;
constexpr int32_t ColorPeriods[3] = {1080, 1260, 1440};
constexpr float PointSize = 5.0f;
constexpr float SpriteHalf = 0.025f;  // a star sprite is 0.05 units wide

TFigureModule Module;

// ---- The batch that Draw hands to OpenGL -------------------------------------------------

constexpr int32_t MaxPrimitives = FigurePoints * (MaxTrace + 1);
// The settings never ask for a trace the figure cannot hold.
static_assert(TraceRange.Max == MaxTrace && TraceRange.Min == 0);
constexpr int32_t SpriteCorners = 4;
constexpr int32_t SpriteIndices = 6;  // two triangles

struct TCorner {
    float S, T;    // texture coordinate
    float DX, DY;  // offset from the sprite's centre
};

// The corners in the order the reference strip gives them.
constexpr TCorner StripCorners[SpriteCorners] = {
    {1, 1, +SpriteHalf, +SpriteHalf},
    {0, 1, -SpriteHalf, +SpriteHalf},
    {1, 0, +SpriteHalf, -SpriteHalf},
    {0, 0, -SpriteHalf, -SpriteHalf},
};
// The two triangles of the strip, with their corners in the order the strip gives them,
// so the batch is split along the same diagonal and rasterised alike.
constexpr uint32_t TriangleCorners[SpriteIndices] = {0, 1, 2, 2, 1, 3};

// Sprites share their four corners between the two triangles; the texture coordinates
// and the indexes are the same in every frame and are filled in once.
struct TBatch {
    float Vertices[MaxPrimitives * SpriteCorners][3];
    float Colors[MaxPrimitives * SpriteCorners][4];
    float TexCoords[MaxPrimitives * SpriteCorners][2];
    uint32_t Indices[MaxPrimitives * SpriteIndices];
    int32_t VertexCount;
    bool Sprites;
};

TBatch Batch;

void PrepareSpriteLayout() {
    static bool prepared = false;
    if (prepared) return;
    for (int32_t i = 0; i < MaxPrimitives * SpriteCorners; ++i) {
        Batch.TexCoords[i][0] = StripCorners[i % SpriteCorners].S;
        Batch.TexCoords[i][1] = StripCorners[i % SpriteCorners].T;
    }
    for (int32_t i = 0; i < MaxPrimitives * SpriteIndices; ++i) {
        const uint32_t sprite = static_cast<uint32_t>(i / SpriteIndices);
        Batch.Indices[i] = sprite * SpriteCorners + TriangleCorners[i % SpriteIndices];
    }
    prepared = true;
}

void AddBatchVertex(float x, float y, float z, const TColorRGBA& color) {
    const int32_t n = Batch.VertexCount++;
    Batch.Vertices[n][0] = x;
    Batch.Vertices[n][1] = y;
    Batch.Vertices[n][2] = z;
    Batch.Colors[n][0] = color.R;
    Batch.Colors[n][1] = color.G;
    Batch.Colors[n][2] = color.B;
    Batch.Colors[n][3] = color.A;
}

// A primitive drawn with alpha 0 or less changes no pixel under either blend (the colour
// is clamped to 0 and the destination kept whole), so the batch leaves it out.
void AddBatchPoint(const TTracePoint& p, const TColorRGBA& color) {
    if (color.A <= 0) return;
    AddBatchVertex(p.X, p.Y, p.Z, color);
}

void AddBatchSprite(const TTracePoint& p, const TColorRGBA& color) {
    if (color.A <= 0) return;
    for (const TCorner& c : StripCorners) AddBatchVertex(p.X + c.DX, p.Y + c.DY, p.Z, color);
}

int32_t BatchIndexCount() { return Batch.VertexCount / SpriteCorners * SpriteIndices; }

void SubmitBatch() {
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, Batch.Vertices);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, Batch.Colors);
    if (Batch.Sprites) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, Batch.TexCoords);
        glDrawElements(GL_TRIANGLES, BatchIndexCount(), GL_UNSIGNED_INT, Batch.Indices);
    } else {
        glDrawArrays(GL_POINTS, 0, Batch.VertexCount);
    }
    glPopClientAttrib();
}

// ---- One primitive at a time ---------------------------------------------------------------

void DrawPoint(const TTracePoint& p, const TColorRGBA& color) {
    glColor4fv(&color.R);
    glBegin(GL_POINTS);
    glVertex3f(p.X, p.Y, p.Z);
    glEnd();
}

void DrawSprite(const TTracePoint& p, const TColorRGBA& color) {
    glColor4fv(&color.R);
    glBegin(GL_TRIANGLE_STRIP);
    for (const TCorner& c : StripCorners) {
        glTexCoord2f(c.S, c.T);
        glVertex3f(p.X + c.DX, p.Y + c.DY, p.Z);
    }
    glEnd();
}

// A turn by the roll angle about the model's z axis, then by 90 degrees minus the
// tilt angle about x: at rest the model's z points down the screen and y at the viewer.
template <class TTurn>
TTracePoint TurnPoint(const TVertex& p, const TTurn& t) {
    const double x = p.X, y = p.Y, z = p.Z;
    const double rolled = x * t.sr + y * t.cr;
    return {static_cast<float>(x * t.cr - y * t.sr), static_cast<float>(rolled * t.st - z * t.ct),
            static_cast<float>(rolled * t.ct + z * t.st), 1.0f};
}

double DegreesToRadians(int32_t degrees) { return degrees * 2 * std::numbers::pi / 360; }

}  // namespace

TFigureModule& FigureModule() { return Module; }

TFigureArrays LastFigureArrays() {
    TFigureArrays arrays{};
    arrays.Vertices = &Batch.Vertices[0][0];
    arrays.Colors = &Batch.Colors[0][0];
    arrays.TexCoords = &Batch.TexCoords[0][0];
    arrays.Indices = Batch.Indices;
    arrays.VertexCount = Batch.VertexCount;
    arrays.IndexCount = Batch.Sprites ? BatchIndexCount() : 0;
    arrays.Sprites = Batch.Sprites;
    return arrays;
}

TVeltra::TVeltra() {
    // The module state belongs to the one figure; a new figure starts it afresh.
    Module = TFigureModule{};
    SetTrace(10);
    Color = {};
    for (int32_t& phase : ColorPhase) phase = 0;
    BuildShape();
}

void TVeltra::SetTrace(int32_t N) {
    if (N == TraceLength || N < 0 || N > MaxTrace) return;
    Module.TraceBuf.fill({});
    TraceLength = N;
}

void TVeltra::NextShape() { Life = ShapeLife; }

void TVeltra::BuildShape() {
    ReseedFromCounter();
    do {
        ShapeIndex = Random(ExtShape::ShapeCount);
    } while (ShapeIndex == LastShape);
    Module.ShapePoints.fill({});
    ExtShape::MakeShape(ShapeIndex, Module.ShapePoints);
}

void TVeltra::UpdateColor() {
    for (int32_t i = 0; i < 3; ++i) {
        if (++ColorPhase[i] > ColorPeriods[i]) ColorPhase[i] -= ColorPeriods[i];
    }
    constexpr double Pi = std::numbers::pi;
    Color.R = static_cast<float>((std::cos(ColorPhase[0] * Pi / 540) + 1) / 2);
    Color.G = static_cast<float>((std::sin(ColorPhase[1] * Pi / 630) + 1) / 2);
    Color.B = static_cast<float>((std::sin(ColorPhase[2] * Pi / 720) + 1) / 2);
    Color.A = 1.0f;
}

void TVeltra::Draw() { DrawFrame(&TVeltra::DrawBatched); }

void TVeltra::DrawReference() { DrawFrame(&TVeltra::DrawEach); }

void TVeltra::DrawFrame(TDrawPass pass) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    DetectBeat();
    const TTurn turn = TurnAngles();
    AgeShape();
    StepTransition();
    SetDrawingState();
    MoveDepth();
    glTranslatef(0, 0, Depth);
    const TColorRGBA color = FrameColor();
    (this->*pass)(turn, color);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glPopAttrib();
}

void TVeltra::Advance() {
    DetectBeat();
    const TTurn turn = TurnAngles();
    AgeShape();
    StepTransition();
    MoveDepth();
    const TColorRGBA color = FrameColor();
    TracePass(turn, color, [](const TTracePoint&, const TColorRGBA&) {});
}

void TVeltra::DetectBeat() {
    Level = 0;
    for (int32_t i = 0; i < BeatBins; ++i) {
        if (FFTData[i] > Level) Level = FFTData[i];
    }
    if (Level > Peak) {
        Module.RollSpeed = Random(SpeedChoices) - SpeedChoices / 2;
        Module.TiltSpeed = Random(SpeedChoices) - SpeedChoices / 2;
        Peak = Level;
    }
    if (Peak >= PeakDecay) Peak = static_cast<float>(Peak - PeakDecay);
}

TVeltra::TTurn TVeltra::TurnAngles() {
    if (Playing) {
        // % truncates and keeps the dividend's sign: -364 % 360 = -4.
        Module.RollAngle = (Module.RollAngle + Module.RollSpeed) % 360;
        Module.TiltAngle = (Module.TiltAngle + Module.TiltSpeed) % 360;
    } else {
        // Unwind toward the rest pose one degree per frame.
        Module.RollAngle = std::abs(Module.RollAngle);
        if (Module.RollAngle > 0) --Module.RollAngle;
        Module.TiltAngle = std::abs(Module.TiltAngle);
        if (Module.TiltAngle > 0) --Module.TiltAngle;
    }
    const double roll = DegreesToRadians(Module.RollAngle);
    const double tilt = DegreesToRadians(Module.TiltAngle);
    return {std::cos(roll), std::sin(roll), std::cos(tilt), std::sin(tilt)};
}

void TVeltra::AgeShape() {
    if (++Life < ShapeLife) return;
    Blending = true;
    LastShape = ShapeIndex;
    Module.FromPoints = Module.ShapePoints;
    BuildShape();
    Module.ToPoints = Module.ShapePoints;
}

void TVeltra::StepTransition() {
    if (!Blending) return;
    Life = 0;
    ++BlendStep;
    // Linear: step 150 gives the new shape exactly.
    const double f = (BlendStep - BlendSteps) * (-1.0 / BlendSteps);
    for (int32_t i = 0; i < FigurePoints; ++i) {
        const TVertex& from = Module.FromPoints[i];
        const TVertex& to = Module.ToPoints[i];
        TVertex& blend = Module.ShapePoints[i];
        blend.X = static_cast<float>(to.X + (from.X - to.X) * f);
        blend.Y = static_cast<float>(to.Y + (from.Y - to.Y) * f);
        blend.Z = static_cast<float>(to.Z + (from.Z - to.Z) * f);
    }
    if (BlendStep >= BlendSteps) {
        BlendStep = 0;
        Blending = false;
    }
}

void TVeltra::SetDrawingState() const {
    glEnable(GL_POINT_SMOOTH);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_COLOR_MATERIAL);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    if (!Mode) {
        // Pixels of a 96-dpi screen: a scaled screen draws the points as many times as large.
        glPointSize(PointSize * static_cast<float>(window::DisplayScale()));
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        // Additive: black texels add nothing, overlapping sprites add up toward white.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, Textures[0]);
    }
}

void TVeltra::MoveDepth() {
    if (Playing) {
        Depth += DepthSteps[DepthDir];
        if (Depth > NearDepth || Depth < FarDepth) DepthDir ^= 1;
    } else if (Depth > RestDepth) {
        // Drift back to the rest depth; a figure farther away stays where it is.
        Depth += DepthSteps[0];
    }
}

TColorRGBA TVeltra::FrameColor() {
    if (!RandomColor) return DefaultColor;
    UpdateColor();
    return Color;
}

void TVeltra::DrawBatched(const TTurn& turn, const TColorRGBA& color) {
    Batch.VertexCount = 0;
    Batch.Sprites = Mode;
    // Lambdas rather than function references, so that the compiler can inline them.
    if (Mode) {
        PrepareSpriteLayout();
        TracePass(turn, color,
                  [](const TTracePoint& p, const TColorRGBA& c) { AddBatchSprite(p, c); });
    } else {
        TracePass(turn, color,
                  [](const TTracePoint& p, const TColorRGBA& c) { AddBatchPoint(p, c); });
    }
    SubmitBatch();
}

void TVeltra::DrawEach(const TTurn& turn, const TColorRGBA& color) {
    if (Mode) {
        TracePass(turn, color, [](const TTracePoint& p, const TColorRGBA& c) { DrawSprite(p, c); });
    } else {
        TracePass(turn, color, [](const TTracePoint& p, const TColorRGBA& c) { DrawPoint(p, c); });
    }
}

// Shifts each point's trace by one slot, oldest first so that no slot is overwritten
// before it is copied, fades the slots and emits them from the oldest drawn one to the
// newest, then turns the point into slot 0 and emits it at full colour.
template <class TEmit>
void TVeltra::TracePass(const TTurn& turn, const TColorRGBA& color, TEmit&& emit) {
    const double fade = TraceLength > 0 ? 1.0 / TraceLength : 0;
    int32_t primitives = 0;
    for (int32_t i = 0; i < FigurePoints; ++i) {
        TTraceRecord& trace = Module.TraceBuf[i];
        for (int32_t j = TraceLength - 1; j >= 0; --j) {
            TTracePoint& slot = trace[j + 1];
            slot = trace[j];
            if (slot.Alpha > 0) {
                slot.Alpha = static_cast<float>(slot.Alpha - fade);
                emit(slot, TColorRGBA{color.R, color.G, color.B, slot.Alpha});
                ++primitives;
            }
        }
        trace[0] = TurnPoint(Module.ShapePoints[i], turn);
        emit(trace[0], color);
        ++primitives;
    }
    Module.PrimitiveCount = primitives;
}
