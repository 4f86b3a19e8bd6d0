#version 120
// Draws for which no program fits: solid red, unlit.
void main() {
  gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0);
}
