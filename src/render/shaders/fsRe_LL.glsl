#version 120
// Lit, the unit-1 texture a latitude-longitude environment map.
uniform sampler2D tex2;
uniform mat3 NMatrix;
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

// An environment map in latitude-longitude layout, looked up along the reflection of the eye
// direction turned back to the object's frame; around the seam (|r.x| < 0.1) the finest level is
// taken so the mip chain does not show it.
vec4 latLong(sampler2D map, vec3 n, vec3 e) {
  vec3 r = normalize(transpose(NMatrix) * reflect(e, n));
  vec2 uv = vec2((atan(r.x, -r.z) / 3.14159265 + 1.0) * 0.5 + qivToneMap2.w, asin(-r.y) / 3.14159265 + 0.5);
  float bias = abs(r.x) < 0.1 ? -10.0 : 0.0;
  return texture2D(map, uv, bias);
}

// How much of the environment the surface reflects, from the angle to the eye. A normal turned
// away from the eye (on silhouettes) reflects nothing rather than a negative amount.
float facing(vec3 n, vec3 e) {
  return 1.0 - pow(1.0 - clamp(dot(n, e), 0.0, 1.0), 5.0);
}

void main() {
  if (Clip > 0.0) discard;
  vec4 Kd = linear(FrontMaterial_diffuse);
  vec4 Ks = linear(FrontMaterial_specular);
  vec3 n = normalize(N);
  vec3 e = normalize(-P);
  float F = facing(n, e);
  vec4 env = linear(latLong(tex2, n, e));
  vec4 matDiff = vec4(Kd.rgb * (1.0 - F), Kd.a);
  vec3 matSpec = vec3(1.0);
  vec3 matRefl = env.rgb * F;
  vec3 diffuse, specular;
  lightSum(n, e, matDiff.a, true, diffuse, specular);
  vec3 col = clamp(diffuse * qivToneMap.z, 0.0, 1.0) * matDiff.rgb +
             specular * qivToneMap.w * mix(matDiff.rgb, matSpec, qivToneMap2.x) + matRefl;
  gl_FragColor = finish(col, matDiff.a);
}
