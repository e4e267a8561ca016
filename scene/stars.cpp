#include "scene/stars.h"

#include <GL/gl.h>

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstddef>

#include "platform/window/window.h"
#include "utils/clock.h"
#include "utils/random.h"

namespace {

constexpr int32_t StarCount = 450;
constexpr float StarSpeed = 0.05f;
constexpr float NearestDepth = -1.0f;  // a star that passes this starts again
constexpr float FarthestDepth = -25.0f;

// A star's size is in pixels of a 96-dpi screen; a scaled screen draws it that many
// times as large.
float ScreenPointSize(float size) { return size * static_cast<float>(window::DisplayScale()); }

}  // namespace

TStars::TStars() {
    Count = StarCount;
    Speed = StarSpeed;
    Visible = true;
    AllocateStars();
    InitStars();
}

void TStars::AllocateStars() {
    const size_t count = Count > 0 ? static_cast<size_t>(Count) : 0;
    Data.Twinkle.resize(count);
    Data.Rising.resize(count);
    Data.Size.resize(count);
    Data.Color.resize(count);
    Data.Pos.resize(count);
}

void TStars::InitStars() {
    for (int32_t i = 0; i < Count; ++i) ResetStar(i);
}

void TStars::ResetStar(int32_t Index) {
    assert(Index >= 0 && Index < Count && "a star index lies in 0..Count-1");
    ReseedFromCounter();
    const int32_t r = Random(100);
    Data.Twinkle[Index] = r % 7 == 0 && r % 3 == 0;  // r = 0, 21, 42, 63, 84
    Data.Rising[Index] = true;
    Data.Size[Index] = static_cast<float>(RandomReal() + 0.8);
    TColorRGB& c = Data.Color[Index];
    c.R = static_cast<float>(RandomReal() / 5 + 0.5);
    c.G = static_cast<float>(RandomReal() / 5 + 0.4);
    c.B = 1.0f;
    TVertex& p = Data.Pos[Index];
    p.X = RandomScale(16) - 8;
    p.Y = RandomScale(16) - 8;
    p.Z = static_cast<float>(Random(10) - 25);
    // No star sits on the line of sight through the centre.
    while (p.Y == 0 && p.X == 0) {
        p.Y = RandomScale(16) - 8;
        p.X = RandomScale(16) - 8;
    }
}

void TStars::Draw() {
    if (Visible) RenderStars();
}

void TStars::DrawReference() {
    if (Visible) RenderStarsOneByOne();
}

void TStars::RenderStars() {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glEnable(GL_COLOR_MATERIAL);
    for (TBatch& batch : Batches) {
        batch.Pos.clear();
        batch.Color.clear();
    }
    Drawn.resize(static_cast<size_t>(std::max(Count, 0)));
    for (int32_t i = 0; i < Count; ++i) {
        if (Data.Twinkle[i])
            DrawTwinklingStar(i);
        else
            AddToBatch(i);
        MoveStar(i);
    }
    DrawBatches();
    RedrawTies();
    glPopAttrib();
}

void TStars::RenderStarsOneByOne() {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glEnable(GL_COLOR_MATERIAL);
    for (int32_t i = 0; i < Count; ++i) {
        if (Data.Twinkle[i]) {
            DrawTwinklingStar(i);
        } else {
            glPointSize(ScreenPointSize(Data.Size[i]));
            glBegin(GL_POINTS);
            glColor3fv(&Data.Color[i].R);
            glVertex3fv(&Data.Pos[i].X);
            glEnd();
        }
        MoveStar(i);
    }
    glPopAttrib();
}

// The size set here is last frame's; a twinkling star shows its new size next frame.
void TStars::DrawTwinklingStar(int32_t Index) {
    const float pointSize = ScreenPointSize(Data.Size[Index]);
    TwinkleStar(Index);
    if (static_cast<size_t>(Index) < Drawn.size())
        Drawn[Index] = {Data.Pos[Index], Data.Color[Index], pointSize, true, -1 - Index};
    glPointSize(pointSize);
    glEnable(GL_POINT_SMOOTH);
    glBegin(GL_POINTS);
    glColor3fv(&Data.Color[Index].R);
    glVertex3fv(&Data.Pos[Index].X);
    glEnd();
    glDisable(GL_POINT_SMOOTH);
}

// Taken before the star moves: it is drawn where it stood at the start of the frame.
void TStars::AddToBatch(int32_t Index) {
    const float pointSize = SteadyPointSize(ScreenPointSize(Data.Size[Index]));
    if (pointSize != std::floor(pointSize)) {
        // Near a half the driver's own rounding decides: drawn alone at its own size.
        Drawn[Index] = {Data.Pos[Index], Data.Color[Index], pointSize, false, -1 - Index};
        DrawPoint(Drawn[Index]);
        return;
    }
    auto batch = std::find_if(Batches.begin(), Batches.end(),
                              [pointSize](const TBatch& b) { return b.PointSize == pointSize; });
    if (batch == Batches.end()) {
        Batches.push_back(TBatch{pointSize, {}, {}});
        batch = Batches.end() - 1;
    }
    batch->Pos.push_back(Data.Pos[Index]);
    batch->Color.push_back(Data.Color[Index]);
    const auto call = static_cast<int32_t>(batch - Batches.begin());
    Drawn[Index] = {Data.Pos[Index], Data.Color[Index], pointSize, false, call};
}

void TStars::DrawBatches() {
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    for (const TBatch& batch : Batches) {
        if (batch.Pos.empty()) continue;
        glPointSize(batch.PointSize);
        glVertexPointer(3, GL_FLOAT, sizeof(TVertex), &batch.Pos[0].X);
        glColorPointer(3, GL_FLOAT, sizeof(TColorRGB), &batch.Color[0].R);
        glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(batch.Pos.size()));
    }
    glPopClientAttrib();
}

namespace {

int32_t Root(std::vector<int32_t>& group, int32_t i) {
    while (group[i] != i) i = group[i] = group[group[i]];
    return i;
}

}  // namespace

// Where two stars meet at the same stored depth the one drawn last shows, so stars
// that meet at one depth but went out in different calls are drawn again, alone and
// in star order: a point drawn again replaces only what lies at its own depth, which
// leaves the picture that drawing every star alone gives. Stars meet when their depth
// values lie within two steps of the depth buffer and their points may touch; the
// stars are drawn with the eye's own axes (the frame starts from the identity).
void TStars::RedrawTies() {
    GLfloat projection[16] = {};
    GLint viewport[4] = {};
    GLint depthBits = 0;
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    const double depthStep = 1.0 / std::ldexp(1.0, std::clamp(depthBits, 8, 32));
    const double pixelsX = projection[0] * viewport[2] / 2.0;  // per unit at distance 1
    const double pixelsY = projection[5] * viewport[3] / 2.0;

    const size_t count = Drawn.size();
    Depths.resize(count);
    ByDepth.resize(count);
    Group.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const double z = Drawn[i].Pos.Z;
        const double w = projection[11] * z + projection[15];
        const double clipZ = projection[10] * z + projection[14];
        Depths[i] = static_cast<float>(w != 0 ? clipZ / w * 0.5 + 0.5 : 0);
        ByDepth[i] = static_cast<int32_t>(i);
        Group[i] = static_cast<int32_t>(i);
    }
    std::sort(ByDepth.begin(), ByDepth.end(),
              [this](int32_t a, int32_t b) { return Depths[a] < Depths[b]; });
    bool anyTie = false;
    for (size_t k = 0; k < count; ++k) {
        const TDrawnStar& a = Drawn[ByDepth[k]];
        for (size_t n = k + 1;
             n < count && Depths[ByDepth[n]] - Depths[ByDepth[k]] <= 2 * depthStep; ++n) {
            const TDrawnStar& b = Drawn[ByDepth[n]];
            // Where the eye sees them, in pixels: X and Y over the distance.
            const double reach = (a.PointSize + b.PointSize) / 2 + 1;
            const bool touch =
                a.Pos.Z >= 0 || b.Pos.Z >= 0 ||
                (std::fabs(a.Pos.X / -a.Pos.Z - b.Pos.X / -b.Pos.Z) * pixelsX < reach &&
                 std::fabs(a.Pos.Y / -a.Pos.Z - b.Pos.Y / -b.Pos.Z) * pixelsY < reach);
            if (!touch) continue;
            Group[Root(Group, ByDepth[k])] = Root(Group, ByDepth[n]);
            anyTie = true;
        }
    }
    if (!anyTie) return;
    // A group is drawn again when its stars went out in more than one call.
    std::vector<int32_t>& firstCall = ByDepth;  // reused: the first call seen per group
    std::fill(firstCall.begin(), firstCall.end(), INT32_MIN);
    std::vector<uint8_t>& mixed = Mixed;
    mixed.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        const int32_t root = Root(Group, static_cast<int32_t>(i));
        if (firstCall[root] == INT32_MIN)
            firstCall[root] = Drawn[i].Call;
        else if (firstCall[root] != Drawn[i].Call)
            mixed[root] = 1;
    }
    for (size_t i = 0; i < count; ++i) {
        if (mixed[Root(Group, static_cast<int32_t>(i))]) DrawPoint(Drawn[i]);
    }
}

void TStars::DrawPoint(const TDrawnStar& star) const {
    glPointSize(star.PointSize);
    if (star.Smooth) glEnable(GL_POINT_SMOOTH);
    glBegin(GL_POINTS);
    glColor3fv(&star.Color.R);
    glVertex3fv(&star.Pos.X);
    glEnd();
    if (star.Smooth) glDisable(GL_POINT_SMOOTH);
}

float SteadyPointSize(float size) {
    // Drivers keep the size in fixed point before rounding it, so sizes this close
    // to a half may go either way.
    constexpr float NearHalf = 1.0f / 64;
    const float whole = std::floor(size);
    if (std::fabs(size - whole - 0.5f) < NearHalf) return size;
    return std::max(1.0f, std::round(size));
}
float TStars::RandomScale(int32_t N) const {
    return static_cast<float>(static_cast<double>(N * Random(100)) / 100);
}

void TStars::AdvanceStars() {
    for (int32_t i = 0; i < Count; ++i) {
        if (Data.Twinkle[i]) TwinkleStar(i);
        MoveStar(i);
    }
}

// Red and green move together, so their difference stays as the reset made it; the
// size follows their product.
void TStars::TwinkleStar(int32_t Index) {
    TColorRGB& c = Data.Color[Index];
    const double d = RandomReal() / 20;
    if (Data.Rising[Index]) {
        if (c.R < 1.0f || c.G < 1.0f) {
            c.R = static_cast<float>(c.R + d);
            c.G = static_cast<float>(c.G + d);
        } else {
            Data.Rising[Index] = false;  // the turn itself leaves the colour
        }
    } else {
        if (c.R > 0.4f || c.G > 0.3f) {
            c.R = static_cast<float>(c.R - d);
            c.G = static_cast<float>(c.G - d);
        } else {
            Data.Rising[Index] = true;
        }
    }
    Data.Size[Index] = c.R * c.G * 4;
}

void TStars::MoveStar(int32_t Index) {
    TVertex& p = Data.Pos[Index];
    p.Z += Speed;
    if (p.Z > NearestDepth || p.Z < FarthestDepth) ResetStar(Index);
}
