// Skinned meshes: up to four bones per vertex from the instance's part of the bone block.
in vec3 inPos;
in vec3 inNormal;
in vec2 inUV;
in vec4 inBones;
in vec4 inWeights;
out vec3 vEye;
out vec3 vNormal;
out vec2 vUV;

void main() {
  int first = MATERIAL[slot].Bones.x;
  mat4 skin = mat4(0.0);
  float total = 0.0;
  for (int i = 0; i < 4; ++i) {
    int bone = clamp(first + int(inBones[i] + 0.5), 0, 511);
    skin += BONES[bone] * inWeights[i];
    total += inWeights[i];
  }
  if (total < 0.0001) skin = mat4(1.0);
  vec4 world = MATERIAL[slot].M * (skin * vec4(inPos, 1.0));
  vEye = (V * world).xyz;
  vNormal = mat3(V) * mat3(MATERIAL[slot].M) * mat3(skin) * inNormal;
  vUV = inUV;
  gl_Position = VP * world;
}
