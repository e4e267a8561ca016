// The window a scene test suite draws into.
#pragma once

#include <gtest/gtest.h>

#include "support/gl_context.h"
#include "support/scene_gl.h"

// A test suite drawing into one window that lives as long as the suite, set up as
// the program's window is, with the star sprite as Textures[0].
class SceneWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        Window = new GLTestContext();
        PrepareSceneState(Window->Width, Window->Height);
        MakeStarTexture();
    }
    static void TearDownTestSuite() {
        delete Window;
        Window = nullptr;
    }

    static inline GLTestContext* Window = nullptr;
};
