R"glsl(
// Text program: glyph quads of the 3D texts, sampled from the glyph atlas.
// Positions go to the screen through Transform; the clip distances come
// from the world position (World) and the eight planes, so texts are cut
// exactly like the model. A zero plane clips nothing.
layout(std140, binding = 7) uniform cbText {
  mat4 Transform;
  vec4 ClipRect;  // kept for the layout; texts are not clipped to a rectangle
  vec4 clipplanes[8];
  mat4 World;
};

#ifdef VS
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec2 inTexCoord;
layout(location = 2) in vec4 inColor;
layout(location = 0) out vec2 vTexCoord;
layout(location = 1) out vec4 vColor;
out float gl_ClipDistance[8];
void main() {
  vec4 p = vec4(inPosition, 1.0);
  gl_Position = p * Transform;
  vec4 w = vec4((p * World).xyz, 1.0);
  for (int i = 0; i < 8; ++i) gl_ClipDistance[i] = dot(w, clipplanes[i]);
  vTexCoord = inTexCoord;
  vColor = inColor;
}
#endif

#ifdef PS
layout(binding = 0) uniform sampler2D glyphAtlas;
layout(location = 0) in vec2 vTexCoord;
layout(location = 1) in vec4 vColor;
layout(location = 0) out vec4 outColor;
void main() {
  float coverage = texture(glyphAtlas, vTexCoord).r;
  float alpha = vColor.a * coverage;
  // Outside the glyph nothing is written, not even depth.
  if (alpha <= 0.0) discard;
  outColor = vec4(vColor.rgb, alpha);
}
#endif
)glsl"
