// Frame cost of the real program at 880x600 on the test display: the program's own
// window (CreateMainWindow), its five objects made as start-up makes them, and its
// DrawScene and SwapBuffers, in the worst case (star sprites, trace 20, stars, the help
// panel and the navigation panel shown) and in the typical one (the defaults). Side by
// side: the same frame with the figure drawn one call per primitive, and the floor: the
// same frame with the figure's last triangles drawn from the prepared array, no update;
// and the whole frame drawn one call per item (stars, glyphs, figure primitives).
// Then the CPU a frame spends outside drawing. Prints "figure value goal verdict" lines.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "audio/music.h"
#include "bench/support/objects.h"
#include "bench/support/table.h"
#include "overlay/drawmsg.h"
#include "overlay/glfont.h"
#include "overlay/panelhelp.h"
#include "overlay/panelnavigate.h"
#include "platform/bass/bass.h"
#include "platform/window/window.h"
#include "resources/textures.h"
#include "scene/extshape.h"
#include "scene/figure.h"
#include "scene/stars.h"
#include "settings/commons.h"
#include "shell/frame.h"
#include "shell/keyboard.h"
#include "shell/mainwindow.h"
#include "shell/objects.h"
#include "shell/program.h"
#include "shell/windowproc.h"
#include "support/scene_gl.h"
#include "utils/clock.h"

namespace {

constexpr int Rounds = 9;
constexpr int FramesPerRound = 30;

// DrawScene with everything drawn one call per item, as the frame was first built: one
// begin/end pair per star and per figure primitive, one glyph bitmap per character.
void DrawSceneAllPerPrimitive() {
    BeginSceneFrame();
    Stars->DrawReference();
    Figure->DrawReference();
    SetGlyphByGlyphText(true);
    DrawOverlays();
    SetGlyphByGlyphText(false);
}

// DrawScene with the figure drawn one begin/end pair per primitive.
void DrawSceneReference() {
    BeginSceneFrame();
    Stars->Draw();
    Figure->DrawReference();
    DrawOverlays();
}

// The figure's last batch in the figure's drawing state, with no update at all.
void DrawPreparedFigure() {
    const TFigureArrays arrays = LastFigureArrays();
    glPushMatrix();
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnable(GL_COLOR_MATERIAL);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, arrays.Vertices);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, arrays.Colors);
    glTranslatef(0, 0, Figure->Depth);
    if (arrays.Sprites) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, Textures[0]);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, arrays.TexCoords);
        glDrawElements(GL_TRIANGLES, arrays.IndexCount, GL_UNSIGNED_INT, arrays.Indices);
    } else {
        glEnable(GL_POINT_SMOOTH);
        glPointSize(5.0f);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDrawArrays(GL_POINTS, 0, arrays.VertexCount);
    }
    glPopClientAttrib();
    glPopAttrib();
    glPopMatrix();
}

void DrawSceneFloor() {
    BeginSceneFrame();
    Stars->Draw();
    DrawPreparedFigure();
    DrawOverlays();
}

void DrawOverlaysOnly() {
    BeginSceneFrame();
    DrawOverlays();
}

void DrawMessagesOnly() {
    BeginSceneFrame();
    DrawMsg->Draw();
}

void DrawHelpOnly() {
    BeginSceneFrame();
    PanelHelp->Draw();
}

void DrawStarsOnly() {
    BeginSceneFrame();
    Stars->Draw();
}

void DrawNothing() { BeginSceneFrame(); }

struct TCase {
    const char* Name;
    bool Help;
    int32_t Trace;
    double FasterGoal;  // all per primitive / real
    // Every pixel but one cut away: what is left is the CPU's and the driver's share of
    // the frame, without the fill.
    bool HandOverOnly = false;
};

// Holds the picture still from frame to frame: a transition at step 11 (every point and
// trace slot drawn), the navigation panel kept in view, the figure spinning.
void HoldState(const TCase& c) {
    Figure->Blending = true;
    Figure->BlendStep = 10;
    Figure->Life = 0;
    Figure->Depth = -6.0f;
    Figure->Playing = true;
    PanelNavigate->ShowState = ssShown;
    PanelNavigate->Counter = 0;
    PanelHelp->Visible = c.Help;
}

void PrepareCase(const TCase& c) {
    Settings = TSettings{};
    Settings.Trace = c.Trace;
    FreeObjects();
    CreateObjects();
    PanelHelp->UpdateSize();
    FigureModule().RollSpeed = 3;
    FigureModule().TiltSpeed = -4;
    ExtShape::MakeShape(8, FigureModule().FromPoints);
    ExtShape::MakeShape(13, FigureModule().ToPoints);
    std::fill(std::begin(FFTData), std::end(FFTData), 0.0f);
    for (int i = 0; i < 3 * MaxTrace; ++i) {  // fill the trace
        HoldState(c);
        DrawScene();
        window::SwapBuffers(WindowHandle);
    }
    glFinish();
}

std::function<void()> Frame(const TCase& c, void (*draw)()) {
    return [c, draw] {
        bench::DispatchWaitingMessages();
        HoldState(c);
        draw();
        window::SwapBuffers(WindowHandle);
        glFinish();
    };
}

void MeasureFrames(const TCase& c) {
    PrepareCase(c);
    if (c.HandOverOnly) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 1, 1);
    }
    const auto m = bench::MeasureRounds(
        Rounds, FramesPerRound,
        {Frame(c, DrawScene), Frame(c, DrawSceneReference), Frame(c, DrawSceneFloor),
         Frame(c, DrawOverlaysOnly), Frame(c, DrawNothing), Frame(c, DrawMessagesOnly),
         Frame(c, DrawHelpOnly), Frame(c, DrawStarsOnly), Frame(c, DrawSceneAllPerPrimitive)});
    glDisable(GL_SCISSOR_TEST);
    auto ms = [](const std::vector<double>& us) {
        std::vector<double> v;
        for (double x : us) v.push_back(x / 1000);
        return bench::Spread(v);
    };
    std::printf("\n");
    char title[160];
    std::snprintf(title, sizeof title,
                  "frame at %dx%d, %s: star sprites, trace %d, stars on, help %s, navigation "
                  "shown; %d primitives%s",
                  ScreenWidth, ScreenHeight, c.Name, c.Trace, c.Help ? "shown" : "hidden",
                  FigureModule().PrimitiveCount,
                  c.HandOverOnly ? "; drawn into a 1-pixel scissor (no fill)" : "");
    bench::Header(title);
    const std::string prefix = std::string(c.Name) + ": ";
    // A part's own cost: its frame less the clear and swap of the same round.
    auto own = [&](const std::vector<double>& us) {
        std::vector<double> v;
        for (size_t r = 0; r < us.size() && r < m[4].size(); ++r)
            v.push_back((us[r] - m[4][r]) / 1000);
        return bench::Spread(v);
    };
    bench::Info(prefix + "real frame, DrawScene + SwapBuffers (ms)", bench::Show(ms(m[0])));
    bench::Info(prefix + "all per primitive: stars, text, figure (ms)", bench::Show(ms(m[8])));
    bench::Info(prefix + "figure one call per primitive (ms)", bench::Show(ms(m[1])));
    bench::Info(prefix + "floor: figure from prepared array (ms)", bench::Show(ms(m[2])));
    bench::Info(prefix + "overlays alone (ms)", bench::Show(ms(m[3])));
    bench::Info(prefix + "clear and swap alone (ms)", bench::Show(ms(m[4])));
    bench::Info(prefix + "  messages (frame rate, clock, ticker) alone (ms)",
                bench::Show(ms(m[5])));
    bench::Info(prefix + "  help panel alone (ms)", bench::Show(ms(m[6])));
    bench::Info(prefix + "  stars alone (ms)", bench::Show(ms(m[7])));
    const bench::TSpread overlays = own(m[3]);
    bench::Row(prefix + "overlays, less clear and swap (ms)", bench::Show(overlays), "< 1.5",
               overlays.Median < 1.5);
    const bench::TSpread stars = own(m[7]);
    bench::Row(prefix + "stars, less clear and swap (ms)", bench::Show(stars), "< 1",
               stars.Median < 1);
    const bench::TSpread faster = bench::RatioSpread(m[8], m[0]);
    bench::Row(prefix + "all per primitive / real", bench::Show(faster),
               ">= " + bench::Show(c.FasterGoal, 1), faster.Median >= c.FasterGoal);
    bench::Info(prefix + "figure per primitive / real",
                bench::Show(bench::RatioSpread(m[1], m[0])));
    // The floor frame holds the overlays and the stars as drawn for real, so this is the
    // real frame against the fill floor plus the overlays' own cost.
    const bench::TSpread overFloor = bench::RatioSpread(m[0], m[2]);
    bench::Row(prefix + "real / (floor + overlays)", bench::Show(overFloor), "<= 1.15",
               overFloor.Median <= 1.15);
}

// The frame's work that draws nothing: the figure's and the stars' update, the
// overlays' texts and layout, the frame-rate count and the keyboard step.
void MeasureUpdates() {
    const TCase worst{"worst", true, MaxTrace, 2.5};
    PrepareCase(worst);
    auto figure = [&] {
        HoldState(worst);
        Figure->Advance();
    };
    auto stars = [] { Stars->AdvanceStars(); };
    auto overlays = [] {
        StepTicker(MsgDesc);
        const std::string clock = ClockText(GetLocalTime());
        const TPositionDisplay shown = PositionDisplay(123, 300, psPlaying, true);
        PanelNavigate->UpdateLayout();
        if (clock.empty() || shown.Text.empty()) std::abort();
    };
    auto loopSteps = [] {
        UpdateFrameRate(GetTickCount());
        PlayState = GetPlayState();
        KeyboardCommands();
        ReleaseTappedKeys();
    };
    const auto m = bench::MeasureRounds(Rounds, 2000, {figure, stars, overlays, loopSteps});
    std::vector<double> total;
    for (int r = 0; r < Rounds; ++r) total.push_back(m[0][r] + m[1][r] + m[2][r] + m[3][r]);
    std::printf("\n");
    bench::Header("CPU outside drawing per frame, worst case");
    bench::Info("figure update, TVeltra::Advance (us)", bench::Show(bench::Spread(m[0]), 2));
    bench::Info("stars update, AdvanceStars (us)", bench::Show(bench::Spread(m[1]), 2));
    bench::Info("overlays' ticker, clock text, position text, layout (us)",
                bench::Show(bench::Spread(m[2]), 2));
    bench::Info("frame rate, play state, keyboard step (us)", bench::Show(bench::Spread(m[3]), 2));
    const bench::TSpread sum = bench::Spread(total);
    bench::Row("CPU outside drawing, total (us)", bench::Show(sum, 2), "< 150", sum.Median < 150);
}

}  // namespace

int main() {
    Fullscreen = false;
    CaptureDesktopMode();
    if (!CreateMainWindow()) {
        std::fprintf(stderr, "frame_bench: the window could not be created\n");
        return 1;
    }
    // The "no sound" device: the frame's figures without an output thread beside them.
    if (!BASS_Init(0, 44100, 0, WindowHandle, nullptr)) {
        std::fprintf(stderr, "frame_bench: the audio library did not start\n");
        return 1;
    }
    MeasureFrames({"worst", true, MaxTrace, 2.5});
    MeasureFrames({"typical", false, 10, 2.0});
    MeasureFrames({"worst, no fill", true, MaxTrace, 2.5, true});
    MeasureUpdates();
    FreeObjects();
    BASS_Free();
    DestroyMainWindow();
    return 0;
}
