// Fixed version of the host's vertex shader for the dot-matrix display, the halo pass and the external cabinet.
uniform vec4 ZAX_FrontMaterial_diffuse;
varying vec4 diffuse;

void main()
{
  diffuse = ZAX_FrontMaterial_diffuse * vec4(0.75, 0.75, 0.75, 1.0);
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_Position = ftransform();
}
