R"glsl(
// Flat program: faces and lines (position at location 0) in the material
// colour. CLIP_PLANES (defined in front by the variant with clip planes)
// writes the eight clip distances.
#ifdef VS
layout(location = 0) in vec3 inPosition;
#ifdef CLIP_PLANES
out float gl_ClipDistance[8];
#endif
void main() {
  vec4 world = vec4(inPosition, 1.0) * World;
  gl_Position = world * View * Projection;
#ifdef CLIP_PLANES
  vec4 w = vec4(world.xyz, 1.0);
  for (int i = 0; i < 8; ++i) gl_ClipDistance[i] = dot(w, clipplanes[i]);
#endif
}
#endif

#ifdef PS
layout(location = 0) out vec4 outColor;
void main() { outColor = g_Color; }
#endif
)glsl"
