#include "document/rubber.h"

BaseRubber::~BaseRubber() = default;

void PrimRubber::SetMark(int unit1, int unit2, const Point3d& centre, const Point3d& xAxis, const Point3d& yAxis,
                         double width, double height) {
  m_shape = Shape::kMark;
  m_codes[0] = unit1;
  m_codes[1] = unit2;
  m_codes[2] = 0;
  m_codes[3] = 0;
  m_centre = centre;
  m_xAxis = xAxis;
  m_yAxis = yAxis;
  m_width = width;
  m_height = height;
  m_radius = 0;
}

void PrimRubber::SetLine(int a, int b, const Point3d& position, double radius, int c, int d) {
  m_shape = Shape::kLine;
  m_codes[0] = a;
  m_codes[1] = b;
  m_codes[2] = c;
  m_codes[3] = d;
  m_centre = position;
  m_xAxis = {1, 0, 0};
  m_yAxis = {0, 1, 0};
  m_width = 0;
  m_height = 0;
  m_radius = radius;
}

void EntRubber::SetEntities(Index* chain, int mode) {
  m_pChain = chain;
  m_nMode = mode;
}
