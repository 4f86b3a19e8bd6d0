# The binaries that ship, sourced by the release and by the frame benchmark (which plays the
# module as a player installs it): "target file-in-the-build where-it-goes".
RELEASE_BINARIES=(
  "ZAX bin/ZAX.dll ZAX.dll"
  "renderingengine bin/renderingengine.dll renderingengine.dll"
  "launcher bin/ZAXLauncher.exe ZAXLauncher.exe"
  "plugin_opentrack plugins-available/OpenTrackUDP.dll plugins/OpenTrackUDP.dll"
  "plugin_checkerboard plugins-available/Checkerboard.dll ZAX-SDK/example/Checkerboard.dll"
)
