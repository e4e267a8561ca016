// Frame cost of the scene at 880x600 on the test display in the worst case (star sprites,
// trace 20, a transition running, stars on): batched drawing against one call per
// primitive and against bare drawing of the same triangles, and the CPU cost of the
// figure's and the stars' update alone. Prints "figure value goal verdict" lines.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "audio/music.h"
#include "bench/support/table.h"
#include "resources/textures.h"
#include "scene/extshape.h"
#include "scene/figure.h"
#include "scene/stars.h"
#include "shell/mainwindow.h"
#include "support/gl_context.h"
#include "support/scene_gl.h"

namespace {

constexpr int Rounds = 11;
constexpr int FramesPerRound = 40;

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

}  // namespace

int main() {
    GLTestContext window;
    ResizeScene(window.Width, window.Height);
    if (!InitOpenGL()) return 1;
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
            // The per-primitive frame draws the stars one call per star as well.
            if (withStars && draw == &TVeltra::Draw) stars.Draw();
            if (withStars && draw != &TVeltra::Draw) stars.DrawReference();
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
    auto starsReferenceFrame = [&] {
        BeginSceneFrame();
        stars.DrawReference();
        glFinish();
    };
    // Per variant, its microseconds in every round: batched and per-primitive frames with
    // stars, the same without stars, the prepared-array floor and the stars alone.
    auto measureFrames = [&] {
        return bench::MeasureRounds(
            Rounds, FramesPerRound,
            {frame(&TVeltra::Draw, true), frame(&TVeltra::DrawReference, true),
             frame(&TVeltra::Draw, false), frame(&TVeltra::DrawReference, false), bareFrame,
             starsFrame, starsReferenceFrame});
    };
    const auto whole = measureFrames();
    // With every pixel but one cut away, what is left is the cost of handing the
    // primitives over and of the driver's vertex work: the part that batching changes.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    const auto handOver = measureFrames();
    glDisable(GL_SCISSOR_TEST);
    auto figureUpdate = [&] {
        KeepWorstCase(figure);
        figure.Advance();
    };
    auto starsUpdate = [&] { stars.AdvanceStars(); };
    const auto updates = bench::MeasureRounds(Rounds, 2000, {figureUpdate, starsUpdate});

    char title[160];
    std::snprintf(title, sizeof title,
                  "scene alone at %dx%d: star sprites, trace %d, transition running, depth -6, "
                  "%d primitives",
                  window.Width, window.Height, MaxTrace, FigureModule().PrimitiveCount);
    bench::Header(title);
    auto ms = [](const std::vector<double>& us) {
        std::vector<double> v;
        for (double x : us) v.push_back(x / 1000);
        return bench::Show(bench::Spread(v));
    };
    auto table = [&](const std::string& prefix, const std::vector<std::vector<double>>& m) {
        bench::Info(prefix + "frame, batched, stars on (ms)", ms(m[0]));
        bench::Info(prefix + "frame, one call per primitive, stars on (ms)", ms(m[1]));
        bench::Info(prefix + "figure batched, no stars (ms)", ms(m[2]));
        bench::Info(prefix + "figure per primitive, no stars (ms)", ms(m[3]));
        bench::Info(prefix + "figure from a prepared array (ms)", ms(m[4]));
        bench::Info(prefix + "stars alone, batched (ms)", ms(m[5]));
        bench::Info(prefix + "stars alone, one call per star (ms)", ms(m[6]));
        const bench::TSpread frameRatio = bench::RatioSpread(m[1], m[0]);
        bench::Row(prefix + "frame: per-primitive / batched", bench::Show(frameRatio), ">= 1.6",
                   frameRatio.Median >= 1.6);
        const bench::TSpread figureRatio = bench::RatioSpread(m[3], m[2]);
        bench::Row(prefix + "figure: per-primitive / batched", bench::Show(figureRatio), ">= 1.6",
                   figureRatio.Median >= 1.6);
        const bench::TSpread floorRatio = bench::RatioSpread(m[2], m[4]);
        bench::Row(prefix + "figure: batched / prepared array", bench::Show(floorRatio), "<= 1.15",
                   floorRatio.Median <= 1.15);
    };
    table("", whole);
    table("hand-over only: ", handOver);
    bench::Info("figure update without drawing (us)", bench::Show(bench::Spread(updates[0]), 2));
    bench::Info("stars update without drawing (us)", bench::Show(bench::Spread(updates[1]), 2));
    return 0;
}
