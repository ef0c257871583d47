R"glsl(
// Lit program: meshes (position at location 0, normal at location 1) with
// an ambient, diffuse and specular term. CLIP_PLANES (defined in front by
// the variant with clip planes) writes the eight clip distances.
#ifdef VS
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 0) out vec3 vNormal;
layout(location = 1) out vec3 vLight;
layout(location = 2) out vec3 vEye;
#ifdef CLIP_PLANES
out float gl_ClipDistance[8];
#endif
void main() {
  vec4 world = vec4(inPosition, 1.0) * World;
  gl_Position = world * View * Projection;
  vNormal = inNormal * mat3(World);
  vec3 worldPosition = world.xyz;
  vLight = g_fIntensity.w > 0.0 ? g_vLightDir.xyz - worldPosition : -g_vLightDir.xyz;
  vEye = g_vEye.xyz - worldPosition;
#ifdef CLIP_PLANES
  vec4 w = vec4(worldPosition, 1.0);
  for (int i = 0; i < 8; ++i) gl_ClipDistance[i] = dot(w, clipplanes[i]);
#endif
}
#endif

#ifdef PS
layout(location = 0) in vec3 vNormal;
layout(location = 1) in vec3 vLight;
layout(location = 2) in vec3 vEye;
layout(location = 0) out vec4 outColor;
// A zero vector stays zero (an unlit material must not turn into NaN).
vec3 SafeNormalize(vec3 v) { return v * inversesqrt(max(dot(v, v), 1e-30)); }
void main() {
  vec3 N = SafeNormalize(vNormal);
  vec3 L = SafeNormalize(vLight);
  vec3 V = SafeNormalize(vEye);
  float NL = clamp(dot(N, L), 0.0, 1.0);
  vec3 R = SafeNormalize(2.0 * NL * N - L);
  float specular = pow(clamp(dot(R, V), 0.0, 1.0), 4.0);
  vec4 colour = g_Color * g_Ambient + g_Color * g_Diffuse * NL + specular * g_Specular * g_fIntensity.x;
  outColor = vec4(colour.rgb, g_Color.a);
}
#endif
)glsl"
