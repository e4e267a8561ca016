// The start of a frame as the frame loop makes it, for tests and benchmarks that draw the
// scene in a test window set up by ResizeScene and InitOpenGL (shell/mainwindow.h).
#pragma once

#include <GL/gl.h>

inline void BeginSceneFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
}
