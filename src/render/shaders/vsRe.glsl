#version 120
// The draw vertex shader: eye-space position and normal for per-pixel lighting, the clip distance
// of the reflection pass, and four texture coordinates, each chosen by texCoords from the vertex's
// own coordinates (0), sphere-map coordinates (1) or the reflection vector (3).
attribute vec3 vertex;
attribute vec3 normal;
attribute vec2 texture;

uniform mat4 MV;
uniform mat3 NMatrix;
uniform vec4 ClipPlane;
uniform vec3 GNormal;
uniform vec4 texCoords;

varying vec3 P;
varying vec3 N;
varying float Clip;
varying vec2 T0;
varying vec2 T1;
varying vec2 T2;
varying vec2 T3;

vec2 pick(float which, vec2 own, vec2 sphere, vec2 reflection) {
  int k = int(which + 0.5);
  if (k == 1) return sphere;
  if (k == 3) return reflection;
  return own;
}

void main() {
  vec4 v = vec4(vertex, 1.0);
  vec4 eye = MV * v;
  P = eye.xyz;
  vec3 n = length(normal) < 0.1 ? GNormal : normal;
  N = normalize(NMatrix * n);
  Clip = dot(eye, ClipPlane);
  gl_Position = gl_ModelViewProjectionMatrix * v;

  vec3 r = reflect(normalize(P), N);
  float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
  vec2 sphere = vec2(r.x / m + 0.5, r.y / m + 0.5);
  T0 = pick(texCoords.x, texture, sphere, r.xy);
  T1 = pick(texCoords.y, texture, sphere, r.xy);
  T2 = pick(texCoords.z, texture, sphere, r.xy);
  T3 = pick(texCoords.w, texture, sphere, r.xy);
}
