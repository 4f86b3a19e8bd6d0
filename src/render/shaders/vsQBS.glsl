#version 120
// Full-screen pass: the quad's corner is the position; UV covers the whole eye texture.
varying vec2 UV;
void main() {
  gl_Position = vec4(gl_Vertex.xy, 0.0, 1.0);
  UV = (gl_Vertex.xy + 1.0) / 2.0;
}
