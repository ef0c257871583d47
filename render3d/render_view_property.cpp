// The camera of a 3D view: how drags, the wheel and keys move it.
#include <cmath>

#include "render3d/render_property.h"

// Placeholders until the navigation laws land.
void RenderViewProperty::GetPosition(float eyeOut[3], float viewVector[3]) const {
  for (int i = 0; i < 3; ++i) eyeOut[i] = eye[i];
  const float c = std::cos(elevation);
  viewVector[0] = std::sin(direction) * c;
  viewVector[1] = std::cos(direction) * c;
  viewVector[2] = -std::sin(elevation);
}
void RenderViewProperty::GetClickedVector(float, float, float, float origin[3], float rayDirection[3]) const {
  GetPosition(origin, rayDirection);
}
void RenderViewProperty::OnLButton(int, int, int, int, float) {}
void RenderViewProperty::OnRButton(int, int, int, int, float) {}
void RenderViewProperty::OnMButton(int, int, int, int, float) {}
void RenderViewProperty::OnWheel(int, int, int) {}
void RenderViewProperty::OnArrowKey(int, int, int, float) {}
void RenderViewProperty::OnPageKey(int, int, int, float) {}
void RenderViewProperty::InitView(const float*, const float*, float) {}
void RenderViewProperty::InitNaviView(const float*, const float*) {}
void RenderViewProperty::ResetDragVector() { dragVectorFlags[0] = dragVectorFlags[1] = 0; }
void RenderViewProperty::ChangeMode(int32_t type) { navigationType = type; }
