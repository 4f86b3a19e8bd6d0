#!/usr/bin/env bash
# Demo: installs what is missing, builds the win32 preset, and plays the stand-in simulator with
# ZAX.dll loaded through the launcher under Xvfb and Wine, once with the simulator's perspective
# camera and once in its arcade mode, then its renderer scene; then the simulator alone (its own
# arcade view, no module). Everything after that is an integration test's run, whose screenshots the
# demo keeps: a menu session driven by keys: the menu key opens the menu, the keys switch to the
# advanced menu and choose the camera mode "Static Cam", move "Cam X" one step, the menu key closes
# the menu and ZAX's off-axis camera shows the table; the "Force Arcade Mode" key with its on-screen
# message; the sample plug-in's checkerboard; the OpenTrack UDP plug-in's camera mode driven by
# poses sent over UDP; last, the integration tests that check by pixels that the
# menu's text fits its layout (the stand-in's font at the host's scale) and that the stand-in's
# dot-matrix display keeps its colour with the module loaded, and the renderer scene's pixel test
# (its pictures in the simulator's look, drawn by the New Renderer and in its grey draw mode, and
# a table whose material lines give it normal maps), and the stereo 3D modes. Screenshots land in
# out/screenshots/ (traces beside them).
# Idempotent: a second run rebuilds nothing and only replays the scenes.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
frames=${ZAX_DEMO_FRAMES:-60}

# Each stage with the time since the start, so that a run shows where its time goes.
started=$(date +%s)
step() { printf '\n=== %s (at %d s) ===\n' "$*" $(( $(date +%s) - started )); }

step "system packages"
bash scripts/setup.sh
if [ -f scripts/deps-win32.sh ]; then
  step "cross-built libraries"
  bash scripts/deps-win32.sh >/dev/null
fi

step "win32 build"
cmake --preset win32 >/dev/null
# The programs the demo runs; the whole tree builds with: cmake --build --preset win32
cmake --build --preset win32 -j 2 --target standin_host launcher ZAX plugin_checkerboard \
  menu_session_win32 hud_overlay_screen_win32_test hud_checkerboard_screen_win32_test standin_menu_text_win32 standin_dmd_win32 hud_cam_views_screen_win32_test \
  plugin_opentrack opentrack_host_win32_test standin_renderer_scene_win32 wiimote_sim_dll \
  standin_wiimote_session_win32 standin_snapshot_win32 standin_stereo_win32 \
  table_in_host_win32 models_in_host_win32 progress_in_host_win32 renderingengine

bin=$root/build/win32/bin
for f in FuturePinball.exe ZAXLauncher.exe ZAX.dll; do
  [ -f "$bin/$f" ] || { echo "demo: $bin/$f was not built" >&2; exit 1; }
done

# A private X server unless one is given; one Wine server for all the runs below.
source scripts/wine-env.sh
zax_wine_session

shots=$root/out/screenshots
mkdir -p "$shots"
win() { printf 'Z:%s' "${1//\//\\}"; }   # Unix path -> Wine path

play() {  # play <scene> [host options...]
  local scene=$1; shift
  local args=(--frames "$frames" --trace "$(win "$shots/$scene.trace")" --expect-module ZAX.dll)
  for f in 5 $((frames / 2)) $((frames - 1)); do
    args+=(--shot "$f:$(win "$shots/$scene-$(printf '%03d' "$f").png")")
  done
  step "scene $scene: $frames frames"
  wine "$bin/ZAXLauncher.exe" "$bin/FuturePinball.exe" /play "${args[@]}" "$@"
}

# Both with the host's dot-matrix display at the top right, drawn with the shaders its resource
# reads return.
play perspective --registry-scope demo-perspective --reg-reset --dmd
play arcade --registry-scope demo-arcade --reg-reset --reg ArcadeMode=1 --dmd

# The renderer scene: one object per way the simulator sets up its texture units, lights 0-7, the
# three-pass ball, a mirror with its reflection pass, drawn in the simulator's own look (the
# module's "Light System" setting is not "New Renderer" here).
play renderer-scene --registry-scope demo-renderer-scene --reg-reset --scene renderer --dmd

step "scene host-alone: the simulator's own arcade view, without the module"
wine "$bin/FuturePinball.exe" /play --registry-scope demo-host --reg-reset --reg ArcadeMode=1 \
  --frames 12 --no-backbox --shot "10:$(win "$shots/host-arcade-view.png")"

# The key sequences below are the integration tests' own: the demo runs each test, which plays its
# keys frame for frame and checks the pictures by pixels, and keeps its screenshots under the names
# the README lists. The tests run first, side by side, each in a Wine session of its own (as in the
# test command); the steps below keep their screenshots.
demo_tests=(menu_session_win32 hud_overlay_screen_win32_test hud_checkerboard_screen_win32_test
  opentrack_host_win32_test standin_menu_text_win32 standin_dmd_win32 hud_cam_views_screen_win32_test
  standin_wiimote_session_win32 standin_renderer_scene_win32 standin_snapshot_win32 standin_stereo_win32
  table_in_host_win32 progress_in_host_win32 models_in_host_win32)
step "the integration tests whose screenshots the demo keeps (${#demo_tests[@]}, side by side)"
zax_wine_slots_start 2
ctest --test-dir build/win32 -R "^($(IFS='|'; echo "${demo_tests[*]}"))\$" -j 2 \
  --resource-spec-file "$ZAX_WINE_SLOTS_FILE" --output-on-failure
# The folder a test writes its screenshots to ("out" in its working folder), wherever the test lives.
test_out() {
  ctest --test-dir build/win32 --show-only=json-v1 -R "^$1\$" | python3 -c '
import json, sys
for t in json.load(sys.stdin)["tests"]:
    for p in t.get("properties", []):
        if p["name"] == "WORKING_DIRECTORY": print(p["value"] + "/out")'
}
keep() {  # keep <test> <its file> <screenshot name> [<its file> <screenshot name>]...
  local out
  out=$(test_out "$1") && [ -n "$out" ] || { echo "demo: no test named $1" >&2; exit 1; }
  shift
  while [ $# -gt 0 ]; do cp "$out/$1" "$shots/$2"; shift 2; done
}

# A menu session: the menu key opens the basic menu; Down to "Options", Enter, Down to "Menu
# type", Right (Advanced), Up, Enter (back): the camera-mode page "Future Pinball"; Right chooses
# "Static Cam", Down walks to "Cam X", Right adds one step; the menu key closes the menu, and the
# test checks ZAX's off-axis view and the settings file.
step "scene menu: Static Cam chosen with the menu keys (menu_session_win32)"
keep menu_session_win32 menu_open.png menu-1-open-basic.png \
  future_pinball_page.png menu-2-camera-page-future-pinball.png \
  static_cam_page.png menu-3-static-cam-page.png after.png menu-4-zax-static-cam-view.png

# The "Force Arcade Mode" key has no default binding: the module runs from a folder of its own
# whose key file binds it to "F". The simulator draws with its perspective camera, so the key
# switches the forced arcade mode on: the picture turns to the arcade view and the message
# "Force Arcade Mode: ON" stands centred on HUD point (540, 300) for two seconds (the test checks
# its place on three screens; the demo keeps the 1024 x 768 one).
step "scene message: the Force Arcade Mode key and its message (hud_overlay_screen_win32_test)"
keep hud_overlay_screen_win32_test message_1024x768_r0_before.png message-force-arcade-before.png \
  message_1024x768_r0_after.png message-force-arcade.png

# The module runs from a folder of its own with the sample plug-in in its "plugins" folder. The
# keys open the menu, switch it to the advanced menu (Options > Menu type), go to Config > Plugins,
# where the plug-in's page is shown inline, and step its "Board:" row through far board, near board
# and red discs, then back to off, where the page shows the corners of the last board in metres.
step "scene checkerboard: a plug-in puts the calibration checkerboard on the screen (hud_checkerboard_screen_win32_test)"
keep hud_checkerboard_screen_win32_test checkerboard_mode3_page.png checkerboard-1-plugin-page.png \
  checkerboard_mode3_step1.png checkerboard-2-board-far.png \
  checkerboard_mode3_step2.png checkerboard-3-board-near.png \
  checkerboard_mode3.png checkerboard-4-red-discs-near.png \
  checkerboard_mode3_off.png checkerboard-5-corners-in-metres.png

# The tracker plug-in OpenTrackUDP.dll in the "plugins" folder of a module of its own, in its camera
# mode: its integration test plays OpenTrack, sending poses over UDP (15 cm left, right, up, then
# silence), and checks each screenshot's marker pixels against the off-axis view from the eye the
# pose gives; it keeps one shot of each view and, last, the plug-in's page in the menu; then a run
# with the plug-in's port held by another program: its message, and the Static Cam.
step "scene opentrack: head tracking from OpenTrack's UDP output, checked by pixels"
keep opentrack_host_win32_test opentrack-view-A.png opentrack-1-head-left.png \
  opentrack-view-B.png opentrack-2-head-right.png opentrack-view-C.png opentrack-3-head-up.png \
  opentrack-view-S.png opentrack-4-silent-static-cam.png opentrack-page.png opentrack-5-plugin-page.png \
  opentrack-port-in-use.png opentrack-6-port-in-use.png

# The integration tests open the menu page with the longest labels ("DEV options") and the page
# whose help has the longest line, and fail unless every label stays inside its field (no label
# pixel in the window's left edge columns) and the help ends left of the information lines in the
# pixel rows they share; and they check the dot-matrix display's dots for the host's colour.
step "menu text and dot-matrix display, checked by pixels"
cp "$(test_out standin_menu_text_win32)"/menu-text-*.png "$(test_out standin_dmd_win32)"/dmd-*.png "$shots/"

# A plug-in with a camera feeds the camera images: its own page shows the large image, and the
# Wiimote calibration page shows its image 0 in camera 0's view; the test checks both by pixels.
step "camera images of the menu, checked by pixels"
keep hud_cam_views_screen_win32_test camviews_large.png camera-views-1-plugin-large-image.png \
  camviews_wiimote.png camera-views-2-wiimote-calibration-page.png

# A player's session with two simulated Wiimotes: "WiiMote Cam" with both connected (their
# battery figures), then the guided calibration page while the simulator shows the calibration
# board in both cameras' views; the test checks the files and a second run that reads them back.
# A third run walks the "3 points" page with the LED at the display marks and shows the view
# following the simulated head at three positions (checked by the markers' pixels).
step "two simulated Wiimotes: the WiiMote Cam page, the guided calibration, three points, head tracking"
keep standin_wiimote_session_win32 wiimote_session_page.png wiimote-1-wiimote-cam-page.png \
  wiimote_session_calibration.png wiimote-2-guided-calibration-page.png \
  wiimote_session_page2.png wiimote-3-calibration-read-back.png \
  wiimote_session_three_points.png wiimote-4-three-points-page.png \
  wiimote_session_view_A.png wiimote-5-head-tracked-view-A.png \
  wiimote_session_view_B.png wiimote-5-head-tracked-view-B.png \
  wiimote_session_view_C.png wiimote-5-head-tracked-view-C.png

# The renderer scene's pixel test: every object where the trace puts it; the same scene in the
# simulator's look ("fixed"), drawn by the New Renderer ("renderer") and in the grey draw mode
# ("grey"), compared object by object.
step "renderer scene, checked by pixels"
for d in "$(test_out standin_renderer_scene_win32)"/scene-*/; do
  case "$(basename "$d")" in scene-materials-*) continue ;; esac
  if [ -f "$d/shot.png" ]; then cp "$d/shot.png" "$shots/renderer-$(basename "$d").png"; fi
done
# The material scene of the same test, with a generated table whose script's "'[ZAX]" lines give
# "Panel" a normal map and make "SceneSky" a latitude-longitude map: drawn by the New Renderer the
# normal maps show their bands (by the lines, and by texture names) and the sky is an environment;
# the host's flat shading of the same table shows none.
keep standin_renderer_scene_win32 scene-materials-renderer/shot.png materials-1-normal-mapped-table.png \
  scene-materials-fixed/shot.png materials-2-flat-shading.png
# The snapshot key (Print Screen): the module's own PNG files of the playfield and the backbox
# window, the playfield's checked against the simulator's back buffer of the same frame.
step "snapshots, checked by pixels"
keep standin_snapshot_win32 snapshot/SnapTable.png snapshot-playfield.png \
  snapshot/SnapTablebackglass.png snapshot-backglass.png
# Stereo 3D: a generated table with the Static Cam beside a module whose settings file chooses
# the "3D mode": split screen (one eye in each half), interlaced (the eyes' columns alternate) and
# anaglyph (red and cyan fringes); the test checks each against the mono picture. The shutter mode
# needs a quad-buffered pixel format, which Mesa does not have: no picture of it.
step "stereo 3D: split screen, interlaced, anaglyph, checked by pixels"
keep standin_stereo_win32 stereo-split/shot.png stereo-1-split-screen.png \
  stereo-interlaced/shot.png stereo-2-interlaced.png stereo-anaglyph/shot.png stereo-3-anaglyph.png
# A generated table whose script defines an animation sequence: F1 plays it, and at its end the
# table stands where its last key puts it (60 units to the right); a table whose sequence is
# malformed plays on with the error on the screen. The test checks both by pixels.
step "animation sequences, checked by pixels"
keep table_in_host_win32 SequenceTable/shot.png sequence-1-end-of-f1.png \
  MalformedSequence/shot.png sequence-2-malformed-error.png

# A generated table whose image "Post" carries a small skinned model (a red column on a green plate)
# and whose script sends CREATE, POSITION, ANIMATE and REMOVE through "!ZAX" file names: the model
# stands where CREATE put it, and "Bend" lays its upper part over. The test checks them by pixels.
# While it loads the model, the table shows its progress screen: the picture grey and dimmed, the
# last line "Done." in the middle, as the window shows it before the host's next swap.
step "table models, checked by pixels"
keep progress_in_host_win32 progress-loading.png models-0-loading.png
keep models_in_host_win32 models-created.png models-1-created.png models-animated.png models-2-animated.png \
  models-sign.png models-3-picture.png

step "screenshots"
ls -1 "$shots"/*.png
