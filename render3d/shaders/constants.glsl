R"glsl(
// The constant buffers of the lit and flat programs (slots b1-b6; the
// flat program reads only b1-b3, b5 and b6); CLIP_PLANES adds the planes.
layout(std140, binding = 1) uniform cbChangesEveryFrame { mat4 World; };
layout(std140, binding = 2) uniform cbNeverChanges { mat4 View; };
layout(std140, binding = 3) uniform cbChangeOnResize { mat4 Projection; };
layout(std140, binding = 4) uniform CBLightInfo1 {
  vec4 g_vLightDir;   // point light: its position; directional: its direction
  vec4 g_fIntensity;  // x specular strength, w > 0 point light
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
)glsl"
