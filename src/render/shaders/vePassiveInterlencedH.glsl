#version 120
// Full-screen pass: the quad's corner is the position; UV covers the lower half of the texture, where each eye's picture is.
varying vec2 UV;
void main() {
  gl_Position = vec4(gl_Vertex.xy, 0.0, 1.0);
  UV = vec2((gl_Vertex.x + 1.0) / 2.0, (gl_Vertex.y + 1.0) / 4.0);
}
