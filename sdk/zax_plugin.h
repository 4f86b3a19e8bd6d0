/* ZAX plug-ins: what a plug-in library exports, and what it may call in the module.
 *
 * A plug-in is a 32-bit DLL placed in the folder "plugins" beside ZAX.dll. ZAX loads every
 * "*.dll" there when it is loaded into Future Pinball, in the order the directory lists them.
 *
 * Entry points the plug-in exports (plain C names, cdecl); only ZAX_load is required:
 *
 *   void ZAX_load(HMODULE zax)      right after loading; build the menu here: exactly one
 *                                   ZAX_menu_create call, then rows with ZAX_menu_add_...
 *   int  ZAX_hudCamView(void)       optional; asked twice by ZAX_menu_create: 2 shows the camera
 *                                   views with the menu, 1 (second call) the single large image
 *   void ZAX_AttachDetours(void)    once after loading, inside an open interception transaction:
 *                                   call ZAX_AttachDetour from here
 *   void ZAX_PluginStart(void)      tracker: when its camera mode becomes active; other plug-ins:
 *                                   once, when ZAX initialises inside the host
 *   void ZAX_PluginStop(void)       tracker: when its camera mode stops; others: when the host's
 *                                   rendering context is deleted or an outside program kills tracking
 *   void ZAX_UpdatePlayerPosition(void)  every frame, for the tracker of the current camera mode
 *   void ZAX_OSD(void)              every frame at the start of the overlay (ZAX_printf works here)
 *   void ZAX_hudDisplay(void)       every frame while the menu is shown, after the menu is drawn
 *   void ZAX_DetachDetours(void)    at unload, inside an open transaction (ZAX_DetachDetour)
 *   void ZAX_unload(void)           at unload, after ZAX_DetachDetours
 *
 * Menu identifiers: 1 to 0x3FFF make a tracker plug-in (it becomes a camera mode, 5 for the first
 * one, its menu a camera-mode root menu); larger identifiers make another plug-in, whose menu is a
 * value of the "Plugins" switch of the configuration menu. A menu target below 1 is a submenu
 * handle from ZAX_create_submenu.
 *
 * Texts: titles, help texts and the formats of ZAX_menu_add_info, _info3D, _param, _param_units
 * are copied; the other functions keep the plug-in's pointers, which must stay valid while the
 * plug-in is loaded. Copies are cut at 2047 bytes; the module keeps room for 64 titles, 32 menu
 * help texts and 1024 other copied texts, and a row whose text finds no room is not added (a help
 * text that finds none is left empty). A menu takes 254 added rows and a submenu 255, no more; at
 * most 256 submenus exist, and ZAX_create_submenu returns 0 (a handle of no submenu) after that.
 * Adding to an identifier no plug-in registered, or to a handle no submenu has, adds nothing. A
 * submenu row that would lead back to its own list is not added.
 *
 * Printed texts use the overlay's markup ("#cfff#" colour, "#m350#" centre,
 * "#r165#" right-align, "#-"/"#+" size) in a space 1080 units wide, y upwards.
 */
#ifndef ZAX_PLUGIN_H
#define ZAX_PLUGIN_H

#include "zax_tracker.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Messages and debug text */
ZAX_TRACKER_API void ZAX_MessageBox(const char* format, ...);
ZAX_TRACKER_API void ZAX_MessageBox2(const char* text);
ZAX_TRACKER_API void ZAX_hudDebug(const char* format, ...);
ZAX_TRACKER_API void ZAX_hudDebug2(const char* text);
ZAX_TRACKER_API void ZAX_hudDebugLong(const char* format, ...);
ZAX_TRACKER_API void ZAX_hudDebugLong2(const char* text);
ZAX_TRACKER_API void ZAX_printf(int x, int y, double size, int shadow, const char* format, ...);
ZAX_TRACKER_API void ZAX_printf2(int x, int y, double size, int shadow, const char* text);

/* Menus */
ZAX_TRACKER_API void ZAX_menu_create(unsigned id, const char* name, const char* help);
ZAX_TRACKER_API int ZAX_create_submenu(void);
ZAX_TRACKER_API void ZAX_menu_add_info(int target, const char* text);
ZAX_TRACKER_API void ZAX_menu_add_info3D(int target, const char* format, double* x, double* y, double* z,
                                         const char* help);
ZAX_TRACKER_API void ZAX_menu_add_param(int target, const char* format, double* value, double step,
                                        double fastStep, const char* help);
ZAX_TRACKER_API void ZAX_menu_add_param_units(int target, const char* format, double* value, double step,
                                              double fastStep, const char* help);
ZAX_TRACKER_API void ZAX_menu_add_switch(int target, const char* format, int* selection, const char** values,
                                         int count, const char* help);
ZAX_TRACKER_API void ZAX_menu_add_button(int target, const char* text, void (*action)(int key));
ZAX_TRACKER_API void ZAX_menu_add_back_button(int target);
ZAX_TRACKER_API void ZAX_menu_add_submenu(int target, const char* text, int submenu, const char* help);
ZAX_TRACKER_API void ZAX_set_submenu_cam_info(int submenu, int type);
ZAX_TRACKER_API void ZAX_get_menu_position(int* menu, int* row);
ZAX_TRACKER_API void ZAX_menu_add_cam(int target);
ZAX_TRACKER_API void ZAX_menu_add_3Points(int target);
ZAX_TRACKER_API void ZAX_menu_add_TL(int target);
ZAX_TRACKER_API void ZAX_menu_add_Reality(int target);
ZAX_TRACKER_API void ZAX_menu_add_StartCalibration(int target);
ZAX_TRACKER_API void ZAX_menu_add_CalibrationBoard(int target);
ZAX_TRACKER_API void ZAX_menu_add_player_position(int target, double* hostPosition, double* physicalPosition,
                                                  double step, double fastStep);
ZAX_TRACKER_API void ZAX_menu_additional_data(double** tvSize, int** units, double** latency, double** minDist,
                                              double** tableY, double** tableZ, double** tableAngle,
                                              double** tableFifthValue, double** latency2, double** minDist2);
ZAX_TRACKER_API void ZAX_menu_additional_data2(double** x, double** y, double** z);

/* Interceptions (only from ZAX_AttachDetours / ZAX_DetachDetours) */
ZAX_TRACKER_API int ZAX_AttachDetour(void** target, void* detour);
ZAX_TRACKER_API int ZAX_DetachDetour(void** target, void* detour);

/* The on-screen checkerboard and the three-point display setup */
ZAX_TRACKER_API void* ZAX_get_CalbrationBoard(void);

ZAX_TRACKER_API int ZAX_showCheckerboard(int mode);
ZAX_TRACKER_API double* ZAX_get_checerboard_points(void);
ZAX_TRACKER_API void ZAX_set_checkerboard_3points(const double points[9]);

/* Conversions between physical (inches) and table coordinates */
ZAX_TRACKER_API void ZAX_convert_RealToFp(const double* src, double* dst);
ZAX_TRACKER_API void ZAX_convert_FpToReal(const double* src, double* dst);
ZAX_TRACKER_API double ZAX_convert_unitToFP(double v);
ZAX_TRACKER_API void ZAX_SetScale(double s);

/* Shaders: links a vertex and a fragment shader, each given either as the name of one of the
 * module's shader resources (shorter than 51 characters, any case: "vsRe", "fsReTex") or as GLSL
 * source text (51 characters or more), with the attribute slots 0 "vertex", 1 "normal",
 * 2 "texture", 3 "tangent". Call it with an OpenGL context current. Returns the program object, or
 * 0; compile and link errors are appended to "ZAX_debug.log" beside ZAX.dll. */
ZAX_TRACKER_API unsigned int ZAX_compileShaders(const char* vertexShader, const char* fragmentShader);

#ifdef __cplusplus
}
#endif

#endif /* ZAX_PLUGIN_H */
