#version 150 compatibility
// Normals display: the line's colour.
in vec4 lineColour;

void main() {
  gl_FragColor = lineColour;
}
