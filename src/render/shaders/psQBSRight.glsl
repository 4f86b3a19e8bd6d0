#version 150
// Shutter glasses, right back buffer: the right eye through the colour stage.
in vec2 UV;
out vec4 fragColor;
uniform sampler2D left;
uniform sampler2D right;
uniform float ppGamma;
uniform float ppContrast;
uniform float ppBrightness;
uniform float ppSaturation;

vec3 colorPP(vec3 c) {
  c = mix(vec3(dot(c, vec3(0.2125, 0.7154, 0.0721))), c, ppSaturation);
  c += ppBrightness;
  c = (c - 0.5) * ppContrast + 0.5;
  c = clamp(c, 0.0, 1.0);
  return pow(c, vec3(ppGamma));
}

void main() {
  fragColor = vec4(colorPP(texture(right, UV).rgb), 1.0);
}
