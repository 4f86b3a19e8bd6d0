// Red-cyan anaglyph, Anachrome with per-eye and combined colour adjustment (HC).
varying vec2 UV;
uniform sampler2D left;
uniform sampler2D right;
uniform float ppGamma;
uniform float ppContrast;
uniform float ppBrightness;
uniform float ppSaturation;
uniform float Contrast;
uniform float Deghost;

vec3 colorPP(vec3 c) {
  c = mix(vec3(dot(c, vec3(0.2125, 0.7154, 0.0721))), c, ppSaturation);
  c += ppBrightness;
  c = (c - 0.5) * ppContrast + 0.5;
  c = clamp(c, 0.0, 1.0);
  return pow(c, vec3(ppGamma));
}

float sum(vec3 c, vec3 w) { return clamp(dot(c, w), 0.0, 1.0); }
uniform vec3 hcSaturationLeft;
uniform vec3 hcSaturationRight;
uniform vec3 hcSaturationCombined;
uniform vec3 hcContrastLeft;
uniform vec3 hcContrastRight;
uniform vec3 hcContrastCombined;
uniform vec3 hcBrighnessLeft;
uniform vec3 hcBrighnessRight;
uniform vec3 hcBrighnessCombined;
uniform vec3 hcGamma;  // (gamma, 1 / gamma, 0)

// The colour stage without its gamma step, per channel.
vec3 hc(vec3 c, vec3 saturation, vec3 contrast, vec3 brightness) {
  c = mix(vec3(dot(c, vec3(0.2125, 0.7154, 0.0721))), c, saturation);
  c += brightness;
  c = (c - 0.5) * contrast + 0.5;
  return clamp(c, 0.0, 1.0);
}

void main() {
  vec3 L = pow(colorPP(texture2D(left, UV).rgb), vec3(hcGamma.x));
  vec3 R = pow(colorPP(texture2D(right, UV).rgb), vec3(hcGamma.x));
  L = hc(L, hcSaturationLeft, hcContrastLeft, hcBrighnessLeft);
  R = hc(R, hcSaturationRight, hcContrastRight, hcBrighnessRight);
  float c = Contrast * 0.5 + 0.5;
  float l1 = 0.45 * c;
  float l2 = (1.0 - l1) / 2.0;
  float r1 = c;
  float r2 = 1.0 - c;
  vec3 a = vec3(sum(L, vec3(l1, l2, l2)),
                pow(sum(R, vec3(r2, r1, 0.0)), 1.15),
                pow(sum(R, vec3(r2, 0.0, r1)), 1.15));
  float d = Deghost * 0.1;
  vec3 o = vec3(a.r + d * a.r - 0.5 * d * a.g - 0.5 * d * a.b,
                a.g - 0.25 * d * a.r + 0.5 * d * a.g - 0.25 * d * a.b,
                a.b - 0.25 * d * a.r - 0.25 * d * a.g + 0.5 * d * a.b);
  o = hc(o, hcSaturationCombined, hcContrastCombined, hcBrighnessCombined);
  gl_FragColor = vec4(pow(o, vec3(hcGamma.y)), 1.0);
}
