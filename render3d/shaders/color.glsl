R"glsl(
// Vertex-colour program: the background cones and the navigation guide.
// Input: position (location 0), RGBA colour (location 1).
layout(std140, binding = 1) uniform cbChangesEveryFrame { mat4 World; };
layout(std140, binding = 2) uniform cbNeverChanges { mat4 View; };
layout(std140, binding = 3) uniform cbChangeOnResize { mat4 Projection; };

#ifdef VS
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec4 inColor;
layout(location = 0) out vec4 vColor;
void main() {
  gl_Position = vec4(inPosition, 1.0) * World * View * Projection;
  vColor = inColor;
}
#endif

#ifdef PS
layout(location = 0) in vec4 vColor;
layout(location = 0) out vec4 outColor;
void main() { outColor = vColor; }
#endif
)glsl"
