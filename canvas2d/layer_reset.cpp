#include "canvas2d/layer_reset.h"

#include "document/layer_reset.h"

void ResetCanvas2dLayer() { ResetDocumentLayer(); }
