// The table's lights on a model, its colour texture and the renderer's tone values.
in vec3 vEye;
in vec3 vNormal;
in vec2 vUV;
out vec4 fragColour;

void main() {
  vec4 c = shade(vEye, normalize(vNormal), texture(tex0, vUV));
  fragColour = toneOut(c);
}
