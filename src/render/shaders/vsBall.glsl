#version 120
// The ball's vertex shader: eye-space position and normal, the dirt texture at the vertex's own
// coordinates (T0) and the reflections at sphere-map coordinates (T1). The ball always has normals.
attribute vec3 vertex;
attribute vec3 normal;
attribute vec2 texture;

uniform mat4 MV;
uniform mat3 NMatrix;
uniform vec4 ClipPlane;

varying vec3 P;
varying vec3 N;
varying float Clip;
varying vec2 T0;
varying vec2 T1;

void main() {
  vec4 v = vec4(vertex, 1.0);
  vec4 eye = MV * v;
  P = eye.xyz;
  N = normalize(NMatrix * normal);
  Clip = dot(eye, ClipPlane);
  gl_Position = gl_ModelViewProjectionMatrix * v;

  vec3 r = reflect(normalize(P), N);
  float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
  T0 = texture;
  T1 = vec2(r.x / m + 0.5, r.y / m + 0.5);
}
