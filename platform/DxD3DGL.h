// The OpenGL side of the Direct3D stand-in: one compatibility context for the
// whole process (on a hidden SDL window, shown windows borrow it to present),
// its entry points, all looked up through SDL so nothing links libGL, and the
// GL copies of the DirectDraw surfaces the devices hold.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/DxDrawObjects.h"

// Entry points; each is looked up once the context is made.
#define VX_GL_FUNCTIONS(X)                                                                                        \
    X(glGetString) X(glGetStringi) X(glGetIntegerv) X(glGetError) X(glEnable) X(glDisable) X(glViewport)          \
    X(glScissor) X(glClearColor) X(glClearDepth) X(glClearStencil) X(glClear) X(glColorMask) X(glDepthMask)       \
    X(glStencilMask) X(glDepthFunc) X(glDepthRange) X(glBlendFunc) X(glAlphaFunc) X(glStencilFunc)                \
    X(glStencilOp) X(glCullFace) X(glFrontFace) X(glShadeModel) X(glPolygonMode) X(glMatrixMode)                  \
    X(glLoadMatrixf) X(glLoadIdentity) X(glMultMatrixf) X(glTranslatef) X(glScalef) X(glLightfv) X(glLightf)      \
    X(glLightModelfv) X(glLightModeli) X(glMaterialfv) X(glMaterialf) X(glColorMaterial) X(glFogi) X(glFogf)      \
    X(glFogfv) X(glGenTextures) X(glDeleteTextures) X(glBindTexture) X(glTexImage2D) X(glTexParameteri)           \
    X(glTexEnvi) X(glTexEnvf) X(glTexEnvfv) X(glTexGeni) X(glTexGenfv) X(glGetTexImage) X(glPixelStorei)          \
    X(glEnableClientState) X(glDisableClientState) X(glVertexPointer) X(glColorPointer) X(glNormalPointer)        \
    X(glTexCoordPointer) X(glDrawArrays) X(glDrawElements) X(glColor4f) X(glNormal3f) X(glFinish) X(glFlush)      \
    X(glActiveTexture) X(glClientActiveTexture) X(glFogCoordPointer) X(glGenFramebuffers)                         \
    X(glDeleteFramebuffers) X(glBindFramebuffer) X(glFramebufferTexture2D) X(glFramebufferRenderbuffer)           \
    X(glCheckFramebufferStatus) X(glGenRenderbuffers) X(glDeleteRenderbuffers) X(glBindRenderbuffer)              \
    X(glRenderbufferStorage) X(glBlitFramebuffer) X(glProvokingVertex) X(glCompressedTexImage2D)                  \
    X(glSecondaryColorPointer) X(glReadBuffer) X(glReadPixels) X(glGenSamplers) X(glDeleteSamplers) X(glBindSampler) X(glSamplerParameteri) X(glSamplerParameterfv)

struct DxGL {
#define VX_GL_POINTER(name) decltype(&::name) name = nullptr;
    VX_GL_FUNCTIONS(VX_GL_POINTER)
#undef VX_GL_POINTER
    // Optional: without it the projection is remapped to GL's clip z.
    decltype(&::glClipControl) glClipControl = nullptr;
    bool s3tc = false;
    GLint maxTextureSize = 0;
    GLint maxTextureUnits = 0;
    GLint maxLights = 0;
    std::string renderer;
};

// Makes (or counts one more user of) the shared context; false, with the
// reason, when there is no video driver or no GL. The context is current
// whenever a user holds it.
bool DxGLAcquire(std::string* why);
void DxGLRelease();
// The entry points of the live context (valid between Acquire and Release).
const DxGL& DxGLApi();

// Marks GL's state as no device's: the next device call sends its own again
// (after a present, or after drawing in GL past the devices).
void DxGLForgetState();

// While set, each windowed present in GL also leaves what it sends to the
// window here (rows top first, R, G, B bytes), for tools and tests.
struct DxGLCapture {
    std::vector<uint8_t> rgb;
    int width = 0;
    int height = 0;
    uint32_t presents = 0;
};
void DxGLCapturePresents(DxGLCapture* capture);

// The GL copy of one surface: a texture for colour surfaces (render targets
// draw into it through their framebuffer), a renderbuffer for z-buffers.
struct DxGLSurface {
    GLuint texture = 0;
    GLuint renderbuffer = 0;
    GLuint framebuffer = 0;
    DxSurface* framebufferZ = nullptr;
    // The surface revision the texture holds; 0: nothing uploaded.
    uint32_t revision = 0;
    uint32_t paletteRevision = 0;
    // The texture holds drawing the memory has not seen.
    bool gpuNewer = false;
    bool hasStencil = false;
};

// The copy of a surface, made (and the surface marked device-held) on first use.
DxGLSurface& DxGLSurfaceOf(DxSurface* surface);
// Uploads the surface (and its mipmap levels) when its memory changed since.
void DxGLUpload(DxSurface* surface, DxGLSurface& copy);
// The framebuffer that draws into the surface, with its attached z-buffer.
GLuint DxGLFramebuffer(DxSurface* surface, DxGLSurface& copy);
// Formats a texture upload can hold on this context.
bool DxGLCanHold(const DDPIXELFORMAT& format);
// Converts one memory pixel to R, G, B, A bytes.
void DxGLPixelToRGBA(const DDPIXELFORMAT& format, const PALETTEENTRY* palette, uint32_t value, uint8_t* rgba);
uint32_t DxGLPixelFromRGBA(const DDPIXELFORMAT& format, const uint8_t* rgba);
