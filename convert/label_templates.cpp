#include "convert/label_templates.h"

// Least forms until the template filling is written: no text is made.
int FormatLabelTemplate(Database* /*db*/, Index* /*route*/, double /*z*/, const char* /*templ*/, std::string* out) {
  if (out) out->clear();
  return -1;
}

int GetRouteHalfSize(Database* /*db*/, Index* /*route*/, double z, double* centre, double* bottom, double* top) {
  if (centre) *centre = z;
  if (bottom) *bottom = z;
  if (top) *top = z;
  return 0;
}

int GetFlexStandardLength(int32_t /*material*/, double /*length*/, double* /*out*/) { return 0; }

std::string GetFlexTableFile(int32_t /*material*/) { return {}; }
