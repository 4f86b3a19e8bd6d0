#version 120
// The normal-map vertex shader: as the draw vertex shader, with the tangent frame (T, B, N) in eye
// space and the vertex's own texture coordinates.
attribute vec3 vertex;
attribute vec3 normal;
attribute vec2 texture;
attribute vec3 tangent;

uniform mat4 MV;
uniform mat3 NMatrix;
uniform vec4 ClipPlane;
uniform vec3 GNormal;

varying vec3 P;
varying vec3 N;
varying vec3 T;
varying vec3 B;
varying float Clip;
varying vec2 T0;

void main() {
  vec4 v = vec4(vertex, 1.0);
  vec4 eye = MV * v;
  P = eye.xyz;
  vec3 n = length(normal) < 0.1 ? GNormal : normal;
  N = normalize(NMatrix * n);
  T = normalize(NMatrix * tangent);
  B = normalize(cross(T, N));
  Clip = dot(eye, ClipPlane);
  T0 = texture;
  gl_Position = gl_ModelViewProjectionMatrix * v;
}
