#version 150 compatibility
// Normals display: a line from 5 units out along the normal (white) to each triangle corner (red).
layout(triangles) in;
layout(line_strip, max_vertices = 6) out;

in vec3 objectNormal[];

out vec4 lineColour;

void main() {
  for (int i = 0; i < 3; ++i) {
    vec3 p = gl_in[i].gl_Position.xyz;
    gl_Position = gl_ModelViewProjectionMatrix * vec4(p + 5.0 * objectNormal[i], 1.0);
    lineColour = vec4(1.0, 1.0, 1.0, 1.0);
    EmitVertex();
    gl_Position = gl_ModelViewProjectionMatrix * vec4(p, 1.0);
    lineColour = vec4(1.0, 0.0, 0.0, 1.0);
    EmitVertex();
    EndPrimitive();
  }
}
