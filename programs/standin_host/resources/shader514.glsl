// Stand-in simulator: vertex shader for the dot-matrix display, halo pass and external cabinet.
varying vec4 diffuse;
void main()
{
  diffuse = gl_FrontMaterial.diffuse;
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_Position = ftransform();
}
