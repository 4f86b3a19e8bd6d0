#pragma once
// Bodies of the host's OpenGL interceptions that the renderer watches. The Win32 hooks forward
// here; each records the mirrored state and calls the real function (through platform::real())
// unless the renderer replaces the call.
#include <cstdint>

#include "render/render_gl.h"

namespace render {

void HookCallList(uint32_t list);
// HookCallList up to the host's own call: true when that call is to follow, made by the caller
// last (the Win32 hook, so no frame of ours waits on the driver's deep call).
bool HookCallListBeforeHostCall(uint32_t list);
void HookNewList(uint32_t list, uint32_t mode);
void HookEndList();
void HookVertexPointer(int32_t size, uint32_t type, int32_t stride, const void* p);
void HookTexCoordPointer(int32_t size, uint32_t type, int32_t stride, const void* p);
void HookNormalPointer(uint32_t type, int32_t stride, const void* p);
void HookDrawArrays(uint32_t mode, int32_t first, int32_t count);
void HookDrawElements(uint32_t mode, int32_t count, uint32_t type, const void* indices);
void HookMaterialf(uint32_t face, uint32_t pname, float v);
void HookMaterialfv(uint32_t face, uint32_t pname, const float* v);
void HookColor4fv(const float* v);
void HookColor4f(float r, float g, float b, float a);
void HookColor3f(float r, float g, float b);
void HookColor4ub(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void HookEnable(uint32_t cap);
void HookDisable(uint32_t cap);
void HookRotatef(float a, float x, float y, float z);
void HookMatrixMode(uint32_t mode);
void HookPushMatrix();
void HookPopMatrix();
void HookLoadIdentity();
void HookBindTexture(uint32_t target, uint32_t name);
void HookNormal3f(float x, float y, float z);
void HookNormal3fv(const float* v);
void HookBlendFunc(uint32_t s, uint32_t d);
void HookBegin(uint32_t mode);
void HookAlphaFunc(uint32_t func, float ref);
void HookStencilFunc(uint32_t func, int32_t ref, uint32_t mask);
void HookStencilOp(uint32_t fail, uint32_t zfail, uint32_t zpass);
void HookColorMask(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void HookTexGenf(uint32_t coord, uint32_t pname, float v);
void HookTexEnvi(uint32_t target, uint32_t pname, int32_t v);
void HookGenTextures(int32_t n, uint32_t* names);
void HookDeleteTextures(int32_t n, const uint32_t* names);
void HookTexImage2D(uint32_t target, int32_t level, int32_t internal, int32_t w, int32_t h,
                    int32_t border, uint32_t format, uint32_t type, const void* pixels);
// Handed to the host by wglGetProcAddress in place of the platform's functions, which are passed
// on (null: the renderer's own entry points).
void HookActiveTexture(uint32_t unit, ActiveTextureFn platform = nullptr);
void HookUseProgram(uint32_t program, UseProgramFn platform = nullptr);

}  // namespace render
