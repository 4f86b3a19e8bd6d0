#pragma once
// The four camera images that plug-ins with cameras hand to the overlay: RGBA buffers (0 and 1 of
// 320 x 240 pixels, 2 and 3 of 640 x 480), each with an updated flag and an OpenGL texture of its
// size, and, where the driver has them, one pixel-buffer object per image for the upload.
// Plug-ins write the buffers from their own threads; the upload reads them once per frame on the
// rendering thread. Buffer allocation and release, the 3-to-2 copy and the upload's read are
// serialised by one lock, so a buffer is never freed under a copy or an upload.
#include <cstddef>
#include <cstdint>

namespace tracking {

constexpr int kCamImageCount = 4;
int camImageWidth(int n);   // n in 0..3
int camImageHeight(int n);
size_t camImageBytes(int n);

// Allocates any of the four buffers that does not exist yet (zeroed).
void AllocateCamImageBuffers();
// Frees the four buffers (textures stay; an image without a buffer is not uploaded).
void freeCamImageBuffers();
// One-time initialisation inside the host's context: four textures (nearest filtering, clamped,
// defined from the zeroed buffers) and, with buffer objects, four pixel-unpack buffers.
void CreateCamImageTextures();
// Once per frame: each updated image goes to its texture. With buffer objects the texture takes
// the buffer object's content (the image of the previous update) and the image is then copied
// into the buffer object for the next upload.
void UploadCamImages();
// Context deletion: the buffer objects, the textures and the buffers.
void ReleaseCamImages();

// ZAX_get_cam_buffer: buffer n mod 4, allocated if it does not exist; null for a negative n.
uint8_t* camImageBuffer(int n);
// ZAX_get_cam_update_completed: 3 is copied into 2 with red and blue swapped and becomes 2; the
// buffer is marked updated and its number returned. Outside 0..3: -1, nothing changes.
int camImageUpdateCompleted(int n);

// For the overlay and tests.
uint32_t camImageTexture(int n);  // 0 while none exists
bool camImagesUseBufferObjects();
bool camImageAllocated(int n);
bool camImageUpdated(int n);

}  // namespace tracking
