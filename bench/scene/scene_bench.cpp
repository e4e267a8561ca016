// Frame cost of the scene at 880x600 on the test display in the worst case (star sprites,
// trace 20, a transition running, stars on): batched drawing against one call per
// primitive and against bare drawing of the same triangles, and the CPU cost of the
// figure's and the stars' update alone. Prints "figure value goal" lines.
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "scene/extshape.h"
#include "scene/figure.h"
#include "scene/stars.h"
#include "settings/commons.h"
#include "tests/scene/scene_gl.h"
#include "tests/support/gl_context.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Rounds = 11;
constexpr int FramesPerRound = 40;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median over the rounds of the mean time of one call of each variant, in
// microseconds. The variants take turns within every round, so that a machine busy
// with something else in between weighs on all of them alike.
std::vector<double> MedianMicroseconds(int calls,
                                       const std::vector<std::function<void()>>& variants) {
    std::vector<std::vector<double>> rounds(variants.size());
    for (int r = 0; r < Rounds; ++r) {
        for (size_t v = 0; v < variants.size(); ++v) {
            const auto start = Clock::now();
            for (int i = 0; i < calls; ++i) variants[v]();
            const std::chrono::duration<double, std::micro> spent = Clock::now() - start;
            rounds[v].push_back(spent.count() / calls);
        }
    }
    std::vector<double> medians;
    for (const auto& variant : rounds) medians.push_back(Median(variant));
    return medians;
}

// The worst case: a spinning figure of sprites with a full trace of 20, in a transition
// held at step 11, at the rest depth so that every variant fills the same area.
void KeepWorstCase(TVeltra& figure) {
    figure.Blending = true;
    figure.BlendStep = 10;
    figure.Life = 0;
    figure.Depth = -6.0f;
}

void PrepareFigure(TVeltra& figure) {
    figure.Mode = true;
    figure.SetTrace(MaxTrace);
    figure.Playing = true;
    FigureModule().RollSpeed = 3;
    FigureModule().TiltSpeed = -4;
    // A fixed transition, from the shape with the most points to one with many points
    // left at the centre, so that every run measures the same picture.
    ExtShape::MakeShape(8, FigureModule().FromPoints);
    ExtShape::MakeShape(13, FigureModule().ToPoints);
}

// The figure's last batch drawn in the figure's state, with no update at all.
void DrawBareTriangles(float depth) {
    const TFigureArrays arrays = LastFigureArrays();
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnable(GL_COLOR_MATERIAL);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, Textures[0]);
    glTranslatef(0, 0, depth);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, arrays.Vertices);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, arrays.Colors);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, arrays.TexCoords);
    glDrawElements(GL_TRIANGLES, arrays.IndexCount, GL_UNSIGNED_INT, arrays.Indices);
    glPopClientAttrib();
    glPopAttrib();
}

void Line(const char* figure, double value, const char* goal) {
    std::printf("%-56s %10.3f   %s\n", figure, value, goal);
}

}  // namespace

int main() {
    GLTestContext window;
    PrepareSceneState(window.Width, window.Height);
    MakeStarTexture();
    std::fill(std::begin(FFTData), std::end(FFTData), 0.0f);

    TVeltra figure;
    TStars stars;
    PrepareFigure(figure);
    for (int i = 0; i < 3 * MaxTrace; ++i) {  // fill the trace
        KeepWorstCase(figure);
        BeginSceneFrame();
        stars.Draw();
        figure.Draw();
    }
    glFinish();

    auto frame = [&](void (TVeltra::*draw)(), bool withStars) {
        return [&, draw, withStars] {
            KeepWorstCase(figure);
            BeginSceneFrame();
            if (withStars) stars.Draw();
            (figure.*draw)();
            glFinish();
        };
    };
    auto bareFrame = [&] {
        BeginSceneFrame();
        DrawBareTriangles(figure.Depth);  // where the last figure frame was drawn
        glFinish();
    };
    auto starsFrame = [&] {
        BeginSceneFrame();
        stars.Draw();
        glFinish();
    };
    struct TFrameCosts {
        double Batched, Reference, BatchedFigure, ReferenceFigure, Bare, Stars;
    };
    auto measureFrames = [&] {
        const std::vector<double> m = MedianMicroseconds(
            FramesPerRound, {frame(&TVeltra::Draw, true), frame(&TVeltra::DrawReference, true),
                             frame(&TVeltra::Draw, false), frame(&TVeltra::DrawReference, false),
                             bareFrame, starsFrame});
        return TFrameCosts{m[0], m[1], m[2], m[3], m[4], m[5]};
    };
    const TFrameCosts whole = measureFrames();
    // With every pixel but one cut away, what is left is the cost of handing the
    // primitives over and of the driver's vertex work: the part that batching changes.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    const TFrameCosts handOver = measureFrames();
    glDisable(GL_SCISSOR_TEST);
    auto figureUpdate = [&] {
        KeepWorstCase(figure);
        figure.Advance();
    };
    auto starsUpdate = [&] { stars.AdvanceStars(); };
    const std::vector<double> updates = MedianMicroseconds(2000, {figureUpdate, starsUpdate});

    std::printf(
        "scene at %dx%d, star sprites, trace %d, transition running, depth -6, %d "
        "primitives\n",
        window.Width, window.Height, MaxTrace, FigureModule().PrimitiveCount);
    std::printf("%-56s %10s   %s\n", "figure", "value", "goal");
    Line("frame, batched, stars on (ms)", whole.Batched / 1000, "-");
    Line("frame, one call per primitive, stars on (ms)", whole.Reference / 1000, "-");
    Line("per-primitive / batched", whole.Reference / whole.Batched, ">= 1.6");
    Line("figure batched, no stars (ms)", whole.BatchedFigure / 1000, "-");
    Line("figure per primitive, no stars (ms)", whole.ReferenceFigure / 1000, "-");
    Line("figure alone: per-primitive / batched", whole.ReferenceFigure / whole.BatchedFigure,
         ">= 1.6");
    Line("same triangles from a prepared array (ms)", whole.Bare / 1000, "-");
    Line("figure batched / prepared array", whole.BatchedFigure / whole.Bare, "<= 1.15");
    Line("stars alone, one call per star (ms)", whole.Stars / 1000, "-");
    Line("hand-over only: frame, batched, stars on (ms)", handOver.Batched / 1000, "-");
    Line("hand-over only: frame, per primitive, stars on (ms)", handOver.Reference / 1000, "-");
    Line("hand-over only: per-primitive / batched", handOver.Reference / handOver.Batched,
         ">= 1.6");
    Line("hand-over only: figure batched, no stars (ms)", handOver.BatchedFigure / 1000, "-");
    Line("hand-over only: figure per primitive, no stars (ms)", handOver.ReferenceFigure / 1000,
         "-");
    Line("hand-over only: figure alone: per-primitive / batched",
         handOver.ReferenceFigure / handOver.BatchedFigure, ">= 1.6");
    Line("hand-over only: same triangles, prepared array (ms)", handOver.Bare / 1000, "-");
    Line("hand-over only: figure batched / prepared array", handOver.BatchedFigure / handOver.Bare,
         "<= 1.15");
    Line("hand-over only: stars alone (ms)", handOver.Stars / 1000, "-");
    Line("figure update without drawing (us)", updates[0], "-");
    Line("stars update without drawing (us)", updates[1], "-");
    return 0;
}
