// Plain GL's own render target for benchmarks that set GL drawing beside the
// Direct3D stand-in on its context: a colour texture and a depth-stencil
// renderbuffer of one size on a framebuffer object.
#pragma once

#include "platform/DxD3DGL.h"

struct BenchGLTarget {
    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint depth = 0;

    // Needs the stand-in's context (a device or renderer made first).
    void Make(GLsizei width, GLsizei height)
    {
        const DxGL& gl = DxGLApi();
        gl.glGenFramebuffers(1, &framebuffer);
        gl.glGenTextures(1, &colour);
        gl.glBindTexture(GL_TEXTURE_2D, colour);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl.glGenRenderbuffers(1, &depth);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, depth);
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    }

    // While the context still lives.
    void Drop()
    {
        if (framebuffer == 0) {
            return;
        }
        const DxGL& gl = DxGLApi();
        gl.glDeleteFramebuffers(1, &framebuffer);
        gl.glDeleteTextures(1, &colour);
        gl.glDeleteRenderbuffers(1, &depth);
        framebuffer = colour = depth = 0;
    }
};
