// Stand-in simulator: fragment shader paired with vertex shader 514.
varying vec4 diffuse;
uniform sampler2D tex;
void main()
{
  gl_FragColor = diffuse * texture2D(tex, gl_TexCoord[0].st);
}
