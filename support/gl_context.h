// A real OpenGL window for tests that draw: an 880x600 SDL window with a
// compatibility context on the test's X display (tests/support/with-display).
// Link the test with PkgConfig::SDL2 and OpenGL::GL.
#pragma once

#include <GL/gl.h>
#include <SDL.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

class GLTestContext {
public:
    explicit GLTestContext(int width = 880, int height = 600) : Width(width), Height(height) {
        // One extra reference to the video part for the whole run: quitting it would
        // unload the GL driver, and the leak checker then blames the driver's memory
        // on an unknown module it cannot match against its suppressions.
        static const bool keptOpen = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        (void)keptOpen;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw std::runtime_error(SDL_GetError());
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        Window = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL);
        if (!Window) throw std::runtime_error(SDL_GetError());
        Context = SDL_GL_CreateContext(Window);
        if (!Context) throw std::runtime_error(SDL_GetError());
        SDL_GL_MakeCurrent(Window, Context);
        glViewport(0, 0, width, height);
    }
    ~GLTestContext() {
        SDL_GL_DeleteContext(Context);
        SDL_DestroyWindow(Window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    GLTestContext(const GLTestContext&) = delete;
    GLTestContext& operator=(const GLTestContext&) = delete;

    // The back buffer as RGB rows, bottom row first.
    std::vector<uint8_t> ReadPixels() const {
        std::vector<uint8_t> pixels(static_cast<size_t>(Width) * Height * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, Width, Height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    void Swap() const { SDL_GL_SwapWindow(Window); }

    int Width;
    int Height;
    SDL_Window* Window = nullptr;
    SDL_GLContext Context = nullptr;
};
