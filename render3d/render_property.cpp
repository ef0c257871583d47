#include "render3d/render_property.h"

int32_t RenderProperty::s_nDataMask = 0;
double RenderProperty::s_dDivlen = 20.0;
int32_t RenderProperty::s_nDivMin = 8;
int32_t RenderProperty::s_nDivMax = 180;
double RenderProperty::s_dScale = 50.0;
int32_t RenderProperty::s_nAlpha = 255;
int32_t RenderProperty::s_nVRMLUnit = 0;
int32_t RenderProperty::s_bOpenVRML = 0;
int32_t RenderProperty::s_nDrawEdgeLine = 0;
int32_t RenderProperty::s_nEdgeLineColor = 0;
int32_t RenderProperty::s_bEnableAntiAliasing = 0;
int32_t RenderProperty::s_bDrawCenterMark = 0;
int32_t RenderProperty::s_bDrawDragMater = 0;
int32_t RenderProperty::s_bSimpleEnable = 0;
int32_t RenderProperty::s_bFixedCheckOperation = 0;
int32_t RenderProperty::s_bAutoReverse = 0;
int32_t RenderProperty::s_bReverse = 0;
double RenderProperty::s_dMaxViewH = 100000.0;

double RenderProperty::RenderScale() { return s_dScale > 0.0 ? s_dScale : 50.0; }

void ResetRenderProperty() {
  RenderProperty::s_nDataMask = 0;
  RenderProperty::s_dDivlen = 20.0;
  RenderProperty::s_nDivMin = 8;
  RenderProperty::s_nDivMax = 180;
  RenderProperty::s_dScale = 50.0;
  RenderProperty::s_nAlpha = 255;
  RenderProperty::s_nVRMLUnit = 0;
  RenderProperty::s_bOpenVRML = 0;
  RenderProperty::s_nDrawEdgeLine = 0;
  RenderProperty::s_nEdgeLineColor = 0;
  RenderProperty::s_bEnableAntiAliasing = 0;
  RenderProperty::s_bDrawCenterMark = 0;
  RenderProperty::s_bDrawDragMater = 0;
  RenderProperty::s_bSimpleEnable = 0;
  RenderProperty::s_bFixedCheckOperation = 0;
  RenderProperty::s_bAutoReverse = 0;
  RenderProperty::s_bReverse = 0;
  RenderProperty::s_dMaxViewH = 100000.0;
}
