#version 150
// Red-cyan anaglyph, half colour or optimised, drawn as red alone over the right eye's frame (which
// keeps its green and blue): the left eye's colour weighted into red. Half colour weighs in the
// luminance (0.299, 0.587, 0.114), optimised the green and blue (0, 0.7, 0.3). The eye texture has
// the window's size, so the pixel's own texel is fetched.
out vec4 fragColor;
uniform sampler2D left;
uniform vec3 redWeights;
uniform float gamma;

void main() {
  float y = dot(texelFetch(left, ivec2(gl_FragCoord.xy), 0).rgb, redWeights);
  fragColor = vec4(gamma == 1.0 ? y : pow(y, gamma), 0.0, 0.0, 1.0);
}
