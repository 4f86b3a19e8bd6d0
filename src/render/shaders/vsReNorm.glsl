#version 150 compatibility
// Normals display, first stage: the object-space position and normal of each vertex.
in vec3 vertex;
in vec3 normal;

uniform vec3 GNormal;

out vec3 objectNormal;

void main() {
  objectNormal = length(normal) < 0.1 ? GNormal : normal;
  gl_Position = vec4(vertex, 1.0);
}
