#include "support/interception_table.h"

#include <windows.h>

namespace intercept_test {

const TableRow kTable[kTableRows] = {
    {"kernel32.dll", "CreateFileW"},      {"kernel32.dll", "FindResourceA"},
    {"kernel32.dll", "LoadResource"},     {"kernel32.dll", "LockResource"},
    {"kernel32.dll", "SizeofResource"},   {"opengl32.dll", "wglCreateContext"},
    {"opengl32.dll", "wglDeleteContext"}, {"opengl32.dll", "wglMakeCurrent"},
    {"gdi32.dll", "SwapBuffers"},         {"opengl32.dll", "glMultMatrixf"},
    {"opengl32.dll", "glTranslated"},     {"opengl32.dll", "glTranslatef"},
    {"opengl32.dll", "glScalef"},         {"opengl32.dll", "glLightfv"},
    {"opengl32.dll", "glOrtho"},          {"opengl32.dll", "glClear"},
    {"gdi32.dll", "ChoosePixelFormat"},   {"gdi32.dll", "SetPixelFormat"},
    {"opengl32.dll", "wglGetProcAddress"}, {"opengl32.dll", "glGenTextures"},
    {"opengl32.dll", "glDeleteTextures"}, {"user32.dll", "ShowWindow"},
    {"opengl32.dll", "glTexImage2D"},     {"opengl32.dll", "glFrustum"},
    {"user32.dll", "GetDlgItem"},         {"user32.dll", "SendMessageA"},
    {"comdlg32.dll", "ChooseColorA"},     {"kernel32.dll", "ReadFile"},
    {"kernel32.dll", "CloseHandle"},      {"kernel32.dll", "GetFileSize"},
    {"ole32.dll", "CoCreateInstance"},    {"kernel32.dll", "CreateFileA"},
    {"opengl32.dll", "glCallLists"},      {"opengl32.dll", "glCallList"},
    {"opengl32.dll", "glMaterialf"},      {"opengl32.dll", "glMaterialfv"},
    {"opengl32.dll", "glGenLists"},       {"opengl32.dll", "glNewList"},
    {"opengl32.dll", "glVertexPointer"},  {"opengl32.dll", "glTexCoordPointer"},
    {"opengl32.dll", "glNormalPointer"},  {"opengl32.dll", "glDrawArrays"},
    {"opengl32.dll", "glEndList"},        {"opengl32.dll", "glColor4ub"},
    {"opengl32.dll", "glColor4fv"},       {"opengl32.dll", "glColor4f"},
    {"opengl32.dll", "glColor3f"},        {"opengl32.dll", "glEnable"},
    {"opengl32.dll", "glDisable"},        {"opengl32.dll", "glRotatef"},
    {"opengl32.dll", "glMatrixMode"},     {"opengl32.dll", "glPushMatrix"},
    {"opengl32.dll", "glPopMatrix"},      {"opengl32.dll", "glLoadIdentity"},
    {"opengl32.dll", "glBindTexture"},    {"opengl32.dll", "glClipPlane"},
    {"opengl32.dll", "glNormal3f"},       {"opengl32.dll", "glNormal3fv"},
    {"opengl32.dll", "glBlendFunc"},      {"opengl32.dll", "glBegin"},
    {"opengl32.dll", "glAlphaFunc"},      {"opengl32.dll", "glStencilFunc"},
    {"opengl32.dll", "glStencilOp"},      {"opengl32.dll", "glColorMask"},
    {"opengl32.dll", "glTexGenf"},        {"opengl32.dll", "glTexEnvi"},
    {"opengl32.dll", "glDrawElements"},
};

extern "C" {
void* passThroughReal[kTableRows];
extern const char passThroughThunks[];
void* countingReal[kTableRows];
volatile long countingCalls[kTableRows];
extern const char countingThunks[];
}

// 67 thunks of 8 bytes: `jmp *passThroughReal[k]` (FF 25 abs32) and padding.
asm(R"(
  .text
  .p2align 3
  .globl _passThroughThunks
_passThroughThunks:
  .set k, 0
  .rept 67
    jmp *(_passThroughReal + 4 * k)
    .p2align 3, 0xcc
    .set k, k + 1
  .endr
)");

// 67 thunks of 16 bytes: `lock inc dword [countingCalls[k]]; jmp *countingReal[k]` and padding.
asm(R"(
  .text
  .p2align 4
  .globl _countingThunks
_countingThunks:
  .set k, 0
  .rept 67
    lock incl (_countingCalls + 4 * k)
    jmp *(_countingReal + 4 * k)
    .p2align 4, 0xcc
    .set k, k + 1
  .endr
)");

void* passThroughHook(size_t k) { return const_cast<char*>(passThroughThunks + 8 * k); }
void* countingHook(size_t k) { return const_cast<char*>(countingThunks + 16 * k); }

bool loadTable(void* real[kTableRows]) {
  for (size_t k = 0; k < kTableRows; ++k) {
    HMODULE dll = LoadLibraryA(kTable[k].dll);
    real[k] = dll ? reinterpret_cast<void*>(GetProcAddress(dll, kTable[k].name)) : nullptr;
    if (real[k] == nullptr) return false;
  }
  return true;
}

}  // namespace intercept_test
