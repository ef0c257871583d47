// The two sweeps of an entity's primitive subrecords and the rules that
// choose the pens, brushes and hatches of its faces.
#include "canvas2d/canvas.h"
#include "platform/mode.h"
#include "store/index.h"

void PLCanvas::DrawEntityList([[maybe_unused]] const SubrecordNode* list) {}

void PLCanvas::FillEntityList([[maybe_unused]] const SubrecordNode* list) {}

void PLCanvas::SetPrimitivePen([[maybe_unused]] int colour, [[maybe_unused]] int width, [[maybe_unused]] int pattern) {}

void PLCanvas::SetFaceFill([[maybe_unused]] int colour, [[maybe_unused]] int fill) {}

void PLCanvas::SetHatch([[maybe_unused]] int mode, [[maybe_unused]] int angle, [[maybe_unused]] int pitch,
                        [[maybe_unused]] int count, [[maybe_unused]] double spacing) {}

bool PLCanvas::IsFillCategoryOn([[maybe_unused]] int category) const { return false; }

int PLCanvas::GetFillMode() const { return GetDrawFillMode(); }

void PLCanvas::FitOleFrame([[maybe_unused]] Index* entity) {}
