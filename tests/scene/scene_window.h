// The window a scene test suite draws into.
#pragma once

#include <gtest/gtest.h>

#include "resources/textures.h"
#include "shell/mainwindow.h"
#include "support/gl_context.h"
#include "support/scene_gl.h"

// A test suite drawing into one window that lives as long as the suite, set up by
// the program's own steps: its projection and fixed state, and its textures (the
// star sprite is Textures[0]).
class SceneWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        Window = new GLTestContext();
        ResizeScene(Window->Width, Window->Height);
        ASSERT_TRUE(InitOpenGL());
    }
    static void TearDownTestSuite() {
        DeleteTextures();
        delete Window;
        Window = nullptr;
    }

    static inline GLTestContext* Window = nullptr;
};
