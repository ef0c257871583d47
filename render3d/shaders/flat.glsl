R"glsl(
// Flat program: faces and lines (position at location 0) in the material
// colour. CLIP_PLANES (defined in front by the variant with clip planes)
// writes the eight clip distances.
layout(std140, binding = 1) uniform cbChangesEveryFrame { mat4 World; };
layout(std140, binding = 2) uniform cbNeverChanges { mat4 View; };
layout(std140, binding = 3) uniform cbChangeOnResize { mat4 Projection; };
layout(std140, binding = 4) uniform CBLightInfo1 {
  vec4 g_vLightDir;
  vec4 g_fIntensity;
  vec4 g_vEye;
};
layout(std140, binding = 5) uniform CBLightInfo2 {
  vec4 g_Ambient;
  vec4 g_Diffuse;
  vec4 g_Specular;
  vec4 g_Color;
};
#ifdef CLIP_PLANES
layout(std140, binding = 6) uniform CBClipplanes { vec4 clipplanes[8]; };
#endif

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
