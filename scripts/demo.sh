#!/usr/bin/env bash
# Demo: installs what is missing, builds the win32 preset, and plays the stand-in simulator with
# ZAX.dll loaded through the launcher under Xvfb and Wine, once with the simulator's perspective
# camera and once in its arcade mode, then its renderer scene; then the simulator alone (its own arcade view, no module), and
# a menu session driven by keys: the menu key opens the menu, the keys switch to the advanced menu
# and choose the camera mode "Static Cam", move "Cam X" one step, the menu key closes the menu and
# ZAX's off-axis camera shows the table; the "Force Arcade Mode" key with its on-screen message;
# the sample plug-in's checkerboard; the OpenTrack UDP plug-in's camera mode driven by poses sent
# over UDP (its integration test); last, the integration tests that check by pixels that the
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

step() { printf '\n=== %s ===\n' "$*"; }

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
  standin_menu_text_win32 standin_dmd_win32 hud_cam_views_screen_win32_test \
  plugin_opentrack opentrack_host_win32_test standin_renderer_scene_win32 wiimote_sim_dll \
  standin_wiimote_session_win32 standin_snapshot_win32 standin_stereo_win32 \
  table_in_host_win32 models_in_host_win32 progress_in_host_win32 renderingengine

bin=$root/build/win32/bin
for f in FuturePinball.exe ZAXLauncher.exe ZAX.dll; do
  [ -f "$bin/$f" ] || { echo "demo: $bin/$f was not built" >&2; exit 1; }
done

source scripts/wine-env.sh
zax_wine_prefix_ready
# A private X server unless one is given; one Wine server for all the runs below.
if [ -z "${DISPLAY:-}" ]; then
  source scripts/xvfb.sh
  zax_start_xvfb
fi
zax_wine_server_start
trap 'zax_wine_server_stop; [ -n "${ZAX_XVFB_PID:-}" ] && kill "$ZAX_XVFB_PID" 2>/dev/null || true' EXIT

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

# The menu session runs the module from a folder of its own (with the rendering engine library
# beside it, as installed), so its settings, key and table files start from the defaults on every
# run. The menu starts as the basic menu: Down to
# "Options", Enter, Down to "Menu type", Right (Advanced), Up, Enter (back): the camera-mode page
# "Future Pinball"; Right chooses "Static Cam", Down walks to "Cam X", Right adds one step; the
# menu key closes the menu.
step "scene menu: Static Cam chosen with the menu keys"
menu_dir=$shots/menu-module
mkdir -p "$menu_dir"
rm -rf "$menu_dir/cfg" "$menu_dir"/*.cfg "$menu_dir"/*.dat
cp "$bin/ZAX.dll" "$bin/renderingengine.dll" "$menu_dir/"
# The bundled sample table (520 x 1100 units, glass heights 40 and 120): the module reads it when
# the simulator opens it, and its camera fits this table, not the simulator's own scene.
table=$menu_dir/Sample.fpt
cp "$root/tests/data/tables/sample.fpt" "$table"
menu_keys=(--key 10:0xC0)
for f in $(seq 12 2 38); do menu_keys+=(--key "$f:DOWN"); done
menu_keys+=(--key 40:RETURN --key 42:DOWN --key 44:RIGHT --key 46:UP --key 48:RETURN)
menu_keys+=(--key 52:RIGHT --key 54:DOWN --key 56:RIGHT --key 60:0xC0)
wine "$bin/ZAXLauncher.exe" --dll "$(win "$menu_dir/ZAX.dll")" "$bin/FuturePinball.exe" /play \
  --expect-module ZAX.dll --registry-scope demo-menu --reg-reset --reg ArcadeMode=1 --no-backbox \
  --table "$(win "$table")" --frames 68 --shot-after-swap "${menu_keys[@]}" \
  --trace "$(win "$shots/menu.trace")" \
  --shot "11:$(win "$shots/menu-1-open-basic.png")" \
  --shot "50:$(win "$shots/menu-2-camera-page-future-pinball.png")" \
  --shot "58:$(win "$shots/menu-3-static-cam-page.png")" \
  --shot "66:$(win "$shots/menu-4-zax-static-cam-view.png")"

# The "Force Arcade Mode" key has no default binding: the module runs from a folder of its own
# whose key file binds it to "F". The simulator draws with its perspective camera, so the key
# switches the forced arcade mode on: the picture turns to the arcade view and the message
# "Force Arcade Mode: ON" stands centred on HUD point (540, 300) for two seconds.
step "scene message: the Force Arcade Mode key and its message"
msg_dir=$shots/message-module
mkdir -p "$msg_dir"
rm -rf "$msg_dir/cfg" "$msg_dir"/*.cfg "$msg_dir"/*.dat
cp "$bin/ZAX.dll" "$bin/renderingengine.dll" "$msg_dir/"
printf 'ForceArcadeMode = 70\n' >"$msg_dir/zax.cfg"
wine "$bin/ZAXLauncher.exe" --dll "$(win "$msg_dir/ZAX.dll")" "$bin/FuturePinball.exe" /play \
  --expect-module ZAX.dll --registry-scope demo-message --reg-reset --no-backbox \
  --frames 24 --shot-after-swap --key 8:F --trace "$(win "$shots/message.trace")" \
  --shot "7:$(win "$shots/message-force-arcade-before.png")" \
  --shot "10:$(win "$shots/message-force-arcade.png")"

step "scene checkerboard: a plug-in puts the calibration checkerboard on the screen"
# The module runs from a folder of its own with the sample plug-in in its "plugins" folder. The
# keys open the menu, switch it to the advanced menu (Options > Menu type), go to Config > Plugins,
# where the plug-in's page is shown inline, and step its "Board:" row through far board, near board
# and red discs, then back to off, where the page shows the corners of the last board in metres.
cb_dir=$shots/checkerboard-module
rm -rf "$cb_dir"
mkdir -p "$cb_dir/plugins"
cp "$bin/ZAX.dll" "$bin/renderingengine.dll" "$cb_dir/"
cp "$root/build/win32/plugins-available/Checkerboard.dll" "$cb_dir/plugins/"
cb_keys=(--key 8:Q)
for f in $(seq 10 2 32); do cb_keys+=(--key "$f:DOWN"); done          # basic menu: down to Options
cb_keys+=(--key 34:RETURN --key 36:DOWN --key 38:RIGHT)                # Menu type: Advanced
for f in $(seq 40 2 48); do cb_keys+=(--key "$f:DOWN"); done          # down to Config
cb_keys+=(--key 50:RETURN)
for f in $(seq 52 2 64); do cb_keys+=(--key "$f:DOWN"); done          # down to Plugins
cb_keys+=(--key 66:RETURN --key 68:DOWN --key 70:DOWN)                 # the plug-in's "Board:" row
cb_keys+=(--key 72:RIGHT --key 74:RIGHT --key 76:RIGHT --key 78:LEFT --key 80:LEFT --key 82:LEFT)
wine "$bin/ZAXLauncher.exe" --dll "$(win "$cb_dir/ZAX.dll")" "$bin/FuturePinball.exe" /play \
  --expect-module ZAX.dll --registry-scope demo-checkerboard --reg-reset --reg ArcadeMode=1 \
  --no-backbox --frames 86 --shot-after-swap "${cb_keys[@]}" --trace "$(win "$shots/checkerboard.trace")" \
  --shot "71:$(win "$shots/checkerboard-1-plugin-page.png")" \
  --shot "73:$(win "$shots/checkerboard-2-board-far.png")" \
  --shot "75:$(win "$shots/checkerboard-3-board-near.png")" \
  --shot "77:$(win "$shots/checkerboard-4-red-discs-near.png")" \
  --shot "84:$(win "$shots/checkerboard-5-corners-in-metres.png")"

# The tracker plug-in OpenTrackUDP.dll in the "plugins" folder of a module of its own, in its camera
# mode: its integration test plays OpenTrack, sending poses over UDP (15 cm left, right, up, then
# silence), and checks each screenshot's marker pixels against the off-axis view from the eye the
# pose gives; it keeps one shot of each view and, last, the plug-in's page in the menu; then a run
# with the plug-in's port held by another program: its message, and the Static Cam.
step "scene opentrack: head tracking from OpenTrack's UDP output, checked by pixels"
ctest --test-dir build/win32 -R '^opentrack_host_win32_test$' --output-on-failure
ot_out=build/win32/tests/scenarios/tracking/out
cp "$ot_out/opentrack-view-A.png" "$shots/opentrack-1-head-left.png"
cp "$ot_out/opentrack-view-B.png" "$shots/opentrack-2-head-right.png"
cp "$ot_out/opentrack-view-C.png" "$shots/opentrack-3-head-up.png"
cp "$ot_out/opentrack-view-S.png" "$shots/opentrack-4-silent-static-cam.png"
cp "$ot_out/opentrack-page.png" "$shots/opentrack-5-plugin-page.png"
cp "$ot_out/opentrack-port-in-use.png" "$shots/opentrack-6-port-in-use.png"

# The integration tests open the menu page with the longest labels ("DEV options") and the page
# whose help has the longest line, and fail unless every label stays inside its field (no label
# pixel in the window's left edge columns) and the help ends left of the information lines in the
# pixel rows they share; and they check the dot-matrix display's dots for the host's colour.
step "menu text and dot-matrix display, checked by pixels"
ctest --test-dir build/win32 -R '^standin_(menu_text|dmd)_win32$' --output-on-failure
cp build/win32/tests/scenarios/menu/out/menu-text-*.png build/win32/tests/scenarios/renderer/out/dmd-*.png "$shots/"

# A plug-in with a camera feeds the camera images: its own page shows the large image, and the
# Wiimote calibration page shows its image 0 in camera 0's view; the test checks both by pixels.
step "camera images of the menu, checked by pixels"
ctest --test-dir build/win32 -R '^hud_cam_views_screen_win32_test$' --output-on-failure
cp build/win32/tests/scenarios/tracking/out/camviews_large.png "$shots/camera-views-1-plugin-large-image.png"
cp build/win32/tests/scenarios/tracking/out/camviews_wiimote.png "$shots/camera-views-2-wiimote-calibration-page.png"

# A player's session with two simulated Wiimotes: "WiiMote Cam" with both connected (their
# battery figures), then the guided calibration page while the simulator shows the calibration
# board in both cameras' views; the test checks the files and a second run that reads them back.
# A third run walks the "3 points" page with the LED at the display marks and shows the view
# following the simulated head at three positions (checked by the markers' pixels).
step "two simulated Wiimotes: the WiiMote Cam page, the guided calibration, three points, head tracking"
ctest --test-dir build/win32 -R '^standin_wiimote_session_win32$' --output-on-failure
wii_out=build/win32/tests/scenarios/tracking/out
cp "$wii_out/wiimote_session_page.png" "$shots/wiimote-1-wiimote-cam-page.png"
cp "$wii_out/wiimote_session_calibration.png" "$shots/wiimote-2-guided-calibration-page.png"
cp "$wii_out/wiimote_session_page2.png" "$shots/wiimote-3-calibration-read-back.png"
cp "$wii_out/wiimote_session_three_points.png" "$shots/wiimote-4-three-points-page.png"
for v in A B C; do
  cp "$wii_out/wiimote_session_view_$v.png" "$shots/wiimote-5-head-tracked-view-$v.png"
done

# The renderer scene's pixel test: every object where the trace puts it; the same scene in the
# simulator's look ("fixed"), drawn by the New Renderer ("renderer") and in the grey draw mode
# ("grey"), compared object by object.
step "renderer scene, checked by pixels"
ctest --test-dir build/win32 -R '^standin_renderer_scene_win32$' --output-on-failure
for d in build/win32/tests/scenarios/renderer/out/scene-*/; do
  case "$(basename "$d")" in scene-materials-*) continue ;; esac
  if [ -f "$d/shot.png" ]; then cp "$d/shot.png" "$shots/renderer-$(basename "$d").png"; fi
done
# The material scene of the same test, with a generated table whose script's "'[ZAX]" lines give
# "Panel" a normal map and make "SceneSky" a latitude-longitude map: drawn by the New Renderer the
# normal maps show their bands (by the lines, and by texture names) and the sky is an environment;
# the host's flat shading of the same table shows none.
scene_out=build/win32/tests/scenarios/renderer/out
cp "$scene_out/scene-materials-renderer/shot.png" "$shots/materials-1-normal-mapped-table.png"
cp "$scene_out/scene-materials-fixed/shot.png" "$shots/materials-2-flat-shading.png"
# The snapshot key (Print Screen): the module's own PNG files of the playfield and the backbox
# window, the playfield's checked against the simulator's back buffer of the same frame.
step "snapshots, checked by pixels"
ctest --test-dir build/win32 -R '^standin_snapshot_win32$' --output-on-failure
cp build/win32/tests/scenarios/snapshots/out/snapshot/SnapTable.png "$shots/snapshot-playfield.png"
cp build/win32/tests/scenarios/snapshots/out/snapshot/SnapTablebackglass.png "$shots/snapshot-backglass.png"
# Stereo 3D: a generated table with the Static Cam beside a module whose settings file chooses
# the "3D mode": split screen (one eye in each half), interlaced (the eyes' columns alternate) and
# anaglyph (red and cyan fringes); the test checks each against the mono picture. The shutter mode
# needs a quad-buffered pixel format, which Mesa does not have: no picture of it.
step "stereo 3D: split screen, interlaced, anaglyph, checked by pixels"
ctest --test-dir build/win32 -R '^standin_stereo_win32$' --output-on-failure
stereo_out=build/win32/tests/scenarios/stereo/out
cp "$stereo_out/stereo-split/shot.png" "$shots/stereo-1-split-screen.png"
cp "$stereo_out/stereo-interlaced/shot.png" "$shots/stereo-2-interlaced.png"
cp "$stereo_out/stereo-anaglyph/shot.png" "$shots/stereo-3-anaglyph.png"
# A generated table whose script defines an animation sequence: F1 plays it, and at its end the
# table stands where its last key puts it (60 units to the right); a table whose sequence is
# malformed plays on with the error on the screen. The test checks both by pixels.
step "animation sequences, checked by pixels"
ctest --test-dir build/win32 -R '^table_in_host_win32$' --output-on-failure
cp build/win32/tests/scenarios/tables/out/SequenceTable/shot.png "$shots/sequence-1-end-of-f1.png"
cp build/win32/tests/scenarios/tables/out/MalformedSequence/shot.png "$shots/sequence-2-malformed-error.png"

# A generated table whose image "Post" carries a small skinned model (a red column on a green plate)
# and whose script sends CREATE, POSITION, ANIMATE and REMOVE through "!ZAX" file names: the model
# stands where CREATE put it, and "Bend" lays its upper part over. The test checks them by pixels.
# While it loads the model, the table shows its progress screen: the picture grey and dimmed, the
# last line "Done." in the middle, as the window shows it before the host's next swap.
step "table models, checked by pixels"
ctest --test-dir build/win32 -R '^(models|progress)_in_host_win32$' --output-on-failure
cp build/win32/tests/scenarios/models/out/progress-loading.png "$shots/models-0-loading.png"
cp build/win32/tests/scenarios/models/out/models-created.png "$shots/models-1-created.png"
cp build/win32/tests/scenarios/models/out/models-animated.png "$shots/models-2-animated.png"
cp build/win32/tests/scenarios/models/out/models-sign.png "$shots/models-3-picture.png"

step "screenshots"
ls -1 "$shots"/*.png
