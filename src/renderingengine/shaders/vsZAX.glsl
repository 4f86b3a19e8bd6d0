// Rigid meshes: the slot's matrix places the vertex in the table.
in vec3 inPos;
in vec3 inNormal;
in vec2 inUV;
out vec3 vEye;
out vec3 vNormal;
out vec2 vUV;

void main() {
  vec4 world = MATERIAL[slot].M * vec4(inPos, 1.0);
  vEye = (V * world).xyz;
  vNormal = mat3(V) * mat3(MATERIAL[slot].M) * inNormal;
  vUV = inUV;
  gl_Position = VP * world;
}
