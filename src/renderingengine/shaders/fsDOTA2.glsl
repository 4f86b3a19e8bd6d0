// As the rigid meshes, with a rim light that keeps skinned characters apart from the playfield.
in vec3 vEye;
in vec3 vNormal;
in vec2 vUV;
out vec4 fragColour;

void main() {
  vec3 n = normalize(vNormal);
  vec4 c = shade(vEye, n, texture(tex0, vUV));
  float rim = pow(1.0 - max(dot(n, normalize(-vEye)), 0.0), 3.0);
  c.rgb += rim * 0.25 * MATERIAL[slot].Kd.rgb;
  fragColour = toneOut(c);
}
