#version 120
// The grey draw mode: every object in one grey, lit, its diffuse sum unclamped.
uniform vec4 FrontMaterial_diffuse;
uniform vec4 FrontMaterial_specular;
uniform vec3 lightPos[8];
uniform int NumLight;
uniform vec4 qivToneMap;   // source gamma, specular exponent, diffuse level, specular level
uniform vec4 qivToneMap2;  // specular colour balance, height scale, height bias, rotation phase
uniform vec4 qivPP;        // saturation, brightness, contrast, gamma of the output

varying vec3 P;
varying vec3 N;
varying float Clip;

// Colours in the source gamma are made linear before lighting.
vec4 linear(vec4 c) {
  return vec4(pow(c.rgb, vec3(qivToneMap.x)), c.a);
}

// pow with 0^0 = 1 (an exponent of 0 is a valid shininess).
float powSafe(float x, float y) {
  return pow(max(x, 1.0e-30), y);
}

// The sum over the host's lights for normal n and eye direction e (both unit length), starting
// from light 0's ambient colour. With throughLight, light from behind the surface shines through
// the part of it that is not opaque (1 - opacity).
void lightSum(vec3 n, vec3 e, float opacity, bool throughLight, out vec3 diffuse, out vec3 specular) {
  diffuse = gl_LightSource[0].ambient.rgb;
  specular = vec3(0.0);
  for (int i = 0; i < 8; ++i) {
    if (i >= NumLight) break;
    vec3 L = lightPos[i] - P;
    float d = length(L);
    vec3 Ld = L / d;
    float l = dot(n, Ld);
    float a = 1.0 / (gl_LightSource[i].constantAttenuation + gl_LightSource[i].linearAttenuation * d +
                     gl_LightSource[i].quadraticAttenuation * d * d);
    if (l > 0.0) {
      diffuse += gl_LightSource[i].diffuse.rgb * (l * a);
      float s = powSafe(max(dot(-normalize(reflect(Ld, n)), e), 0.0), qivToneMap.y);
      specular += gl_LightSource[i].specular.rgb * (s * a);
    } else if (throughLight) {
      float s = powSafe(max(dot(-Ld, e), 0.0), qivToneMap.y / 4.0) * 1.5;
      float through = a * (1.0 - opacity);
      diffuse -= gl_LightSource[i].diffuse.rgb * (l * through);
      specular += gl_LightSource[i].specular.rgb * (s * through);
    }
  }
}

// Back to the output gamma, then the post-processing of the output colour.
vec4 finish(vec3 col, float alpha) {
  col = pow(col, vec3(1.0 / qivToneMap.x));
  float luma = dot(col, vec3(0.2125, 0.7154, 0.0721));
  col = mix(vec3(luma), col, qivPP.x) + qivPP.y;
  col = clamp((col - 0.5) * qivPP.z + 0.5, 0.0, 1.0);
  return vec4(pow(col, vec3(qivPP.w)), alpha);
}

void main() {
  if (Clip > 0.0) discard;
  vec4 Kd = linear(FrontMaterial_diffuse);
  vec4 Ks = linear(FrontMaterial_specular);
  vec3 n = normalize(N);
  vec3 e = normalize(-P);
  vec4 matDiff = vec4(0.22, 0.22, 0.22, 1.0) * FrontMaterial_diffuse.a;
  vec3 matSpec = Ks.rgb;
  vec3 matRefl = vec3(0.0);
  vec3 diffuse, specular;
  lightSum(n, e, matDiff.a, true, diffuse, specular);
  vec3 col = diffuse * qivToneMap.z * matDiff.rgb +
             specular * qivToneMap.w * mix(matDiff.rgb, matSpec, qivToneMap2.x) + matRefl;
  gl_FragColor = finish(col, matDiff.a);
}
