// The figure: one of the sixteen shapes, held and then blended into the next, spun by
// the beats of the music, swung in depth and drawn with a fading trace behind each point.
#pragma once

#include <array>
#include <cstdint>

#include "scene/types.h"

// The remembered positions of one figure point: slot 0 is this frame's, slot k that
// of k frames ago.
using TTraceRecord = std::array<TTracePoint, MaxTrace + 1>;
using TTraceBuf = std::array<TTraceRecord, MaxPoints>;

constexpr TColorRGBA DefaultColor{0.392f, 0.392f, 1.0f, 1.0f};
constexpr float DepthSteps[2] = {-0.025f, +0.025f};

constexpr int32_t ShapeLife = 300;   // Life at which the next transition starts
constexpr int32_t BlendSteps = 150;  // frames of a transition

class TVeltra {
public:
    // Create: the first shape is shown at once, with a trace of 10.
    TVeltra();

    // Clears the trace and takes N as its length when N differs from TraceLength and
    // lies in 0..MaxTrace; anything else changes nothing.
    void SetTrace(int32_t N);
    // Makes the next Draw start a transition.
    void NextShape();
    // Builds a random shape other than LastShape into the drawn points.
    void BuildShape();
    // Advances the three colour waves by one frame.
    void UpdateColor();
    // One frame: beat, spin, shape life, transition, depth, colour, trace and drawing.
    // The primitives go to OpenGL in a few vertex-array calls.
    void Draw();
    // The same frame as Draw, with one begin/end pair per primitive. The picture is the
    // same; it is kept as the reference that Draw is measured and checked against.
    void DrawReference();
    // The same frame as Draw without any OpenGL call, for measuring the update alone.
    void Advance();

    TColorRGBA Color{};
    int32_t ColorPhase[3] = {};
    bool Mode = true;  // false = points, true = star sprites
    bool Playing = false;
    bool RandomColor = true;
    int32_t TraceLength = 0;
    float Level = 0;
    float Peak = 0;
    bool Blending = false;
    int32_t Life = 0;
    int32_t BlendStep = 0;
    int32_t ShapeIndex = 0;
    int32_t LastShape = 0;
    float Depth = -6.0f;
    uint8_t DepthDir = 1;

private:
    // cos and sin of the two rotation angles of this frame.
    struct TTurn {
        double cr, sr, ct, st;
    };

    void DetectBeat();
    TTurn TurnAngles();
    void AgeShape();
    void StepTransition();
    void SetDrawingState() const;
    void MoveDepth();
    TColorRGBA FrameColor();
    void DrawBatched(const TTurn& turn, const TColorRGBA& color);
    void DrawEach(const TTurn& turn, const TColorRGBA& color);
    // One frame's update with the points drawn by Pass.
    using TDrawPass = void (TVeltra::*)(const TTurn& turn, const TColorRGBA& color);
    void DrawFrame(TDrawPass pass);
    template <class TEmit>
    void TracePass(const TTurn& turn, const TColorRGBA& color, TEmit&& emit);
};

// The figure's module-level state: one figure exists and owns it.
struct TFigureModule {
    TShapePoints ShapePoints{};  // what is drawn: the shape, or the blend of a transition
    TShapePoints FromPoints{};   // the two ends of the running transition
    TShapePoints ToPoints{};
    TTraceBuf TraceBuf{};
    int32_t RollSpeed = 0;  // degrees per frame
    int32_t TiltSpeed = 0;
    int32_t RollAngle = 0;  // degrees, within -359..359 while playing
    int32_t TiltAngle = 0;
    // Primitives of the last frame: one per point and per trace slot with an alpha above 0
    // before it faded (the batch leaves out those that faded to 0 or less).
    int32_t PrimitiveCount = 0;
};

// The figure's module state, for tests and benchmarks that read or prepare it.
TFigureModule& FigureModule();

// The arrays the last Draw handed to OpenGL: per vertex 3 position and 4 colour floats,
// and for sprites 2 texture-coordinate floats. Points are drawn as VertexCount points;
// a sprite is four corners drawn as two triangles through IndexCount indexes. For the
// benchmark's bare-drawing baseline and for tests.
struct TFigureArrays {
    const float* Vertices;
    const float* Colors;
    const float* TexCoords;
    const uint32_t* Indices;
    int32_t VertexCount;
    int32_t IndexCount;
    bool Sprites;
};
TFigureArrays LastFigureArrays();
