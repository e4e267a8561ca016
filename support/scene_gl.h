// What the window sets up before the scene draws, for tests and benchmarks that draw the
// scene in a test window: the perspective projection, the fixed state and a star sprite.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "settings/commons.h"

// The projection and fixed state the window gives every frame of the scene.
inline void PrepareSceneState(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(width) / height, 0.1, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glShadeModel(GL_SMOOTH);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_COLOR_MATERIAL);
}

// A 32x32 grey four-pointed sparkle fading to black, mipmapped like the textures of the
// program, stored as Textures[0].
inline void MakeStarTexture() {
    constexpr int Side = 32;
    std::vector<uint8_t> pixels(Side * Side * 3);
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            const double dx = (x + 0.5 - Side / 2.0) / (Side / 2.0);
            const double dy = (y + 0.5 - Side / 2.0) / (Side / 2.0);
            const double glow = std::fmax(0.0, 1 - std::sqrt(dx * dx + dy * dy));
            const double rays = std::fmax(0.0, 1 - 8 * std::fabs(dx * dy));
            const double v = std::fmin(1.0, glow * glow + 0.6 * rays * glow);
            for (int c = 0; c < 3; ++c)
                pixels[(y * Side + x) * 3 + c] = static_cast<uint8_t>(255 * v);
        }
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, Side, Side, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    Textures[0] = name;
}

// The start of a frame as the frame loop makes it.
inline void BeginSceneFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
}
