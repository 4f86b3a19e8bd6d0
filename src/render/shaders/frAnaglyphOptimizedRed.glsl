#version 150
// Red-cyan anaglyph, optimised: the left eye's green and blue, drawn as red alone over the right eye's
// frame (which keeps its green and blue): the red channel of frAnaglyphOptimized, the same expression,
// without the right eye's samples the colour mask throws away.
in vec2 UV;
out vec4 fragColor;
uniform sampler2D left;
uniform float gamma;

void main() {
  float y = dot(texelFetch(left, ivec2(gl_FragCoord.xy), 0).rgb, vec3(0.0, 0.7, 0.3));
  fragColor = vec4(gamma == 1.0 ? y : pow(y, gamma), 0.0, 0.0, 1.0);
}
