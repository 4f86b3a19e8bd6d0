#version 150
// Red-cyan anaglyph, half colour: red is the left eye's luminance, green and blue the right eye's.
in vec2 UV;
out vec4 fragColor;
uniform sampler2D left;
uniform sampler2D right;
uniform float gamma;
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
  vec3 l = colorPP(texture(left, UV).rgb);
  vec3 r = colorPP(texture(right, UV).rgb);
  fragColor = vec4(pow(dot(l, vec3(0.299, 0.587, 0.114)), gamma), r.g, r.b, 1.0);
}
