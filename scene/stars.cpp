#include "scene/stars.h"

#include <GL/gl.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>

#include "utils/clock.h"
#include "utils/random.h"

namespace {

constexpr int32_t StarCount = 450;
constexpr float StarSpeed = 0.05f;
constexpr float NearestDepth = -1.0f;  // a star that passes this starts again
constexpr float FarthestDepth = -25.0f;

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
    Randomize(static_cast<uint64_t>(QueryPerformanceCounter()));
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
    for (int32_t i = 0; i < Count; ++i) {
        if (Data.Twinkle[i])
            DrawTwinklingStar(i);
        else
            AddToBatch(i);
        MoveStar(i);
    }
    DrawBatches();
    glPopAttrib();
}

void TStars::RenderStarsOneByOne() {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glEnable(GL_COLOR_MATERIAL);
    for (int32_t i = 0; i < Count; ++i) {
        if (Data.Twinkle[i]) {
            DrawTwinklingStar(i);
        } else {
            glPointSize(Data.Size[i]);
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
    glPointSize(Data.Size[Index]);
    TwinkleStar(Index);
    glEnable(GL_POINT_SMOOTH);
    glBegin(GL_POINTS);
    glColor3fv(&Data.Color[Index].R);
    glVertex3fv(&Data.Pos[Index].X);
    glEnd();
    glDisable(GL_POINT_SMOOTH);
}

// Taken before the star moves: it is drawn where it stood at the start of the frame.
void TStars::AddToBatch(int32_t Index) {
    const float pointSize = SteadyPointSize(Data.Size[Index]);
    auto batch = std::find_if(Batches.begin(), Batches.end(),
                              [pointSize](const TBatch& b) { return b.PointSize == pointSize; });
    if (batch == Batches.end()) {
        Batches.push_back(TBatch{pointSize, {}, {}});
        batch = Batches.end() - 1;
    }
    batch->Pos.push_back(Data.Pos[Index]);
    batch->Color.push_back(Data.Color[Index]);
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

float SteadyPointSize(float size) {
    const float whole = std::floor(size);
    if (size - whole == 0.5f) return size;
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
