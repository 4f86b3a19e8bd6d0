// The camera images, for plug-ins with cameras.
#include "zax_plugin.h"

#include "tracking/tracking_cam_images.h"

extern "C" {

unsigned char* ZAX_get_cam_buffer(int n) { return tracking::camImageBuffer(n); }

int ZAX_get_cam_update_completed(int n) { return tracking::camImageUpdateCompleted(n); }

}  // extern "C"
