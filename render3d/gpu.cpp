/*
 * Holds one process-wide factory pointer without owning it or locking.
 */
#include "render3d/gpu.h"

namespace {
GpuFactory* g_factory = nullptr;
}  // namespace

GpuFactory* CurrentGpuFactory() { return g_factory; }

void SetGpuFactory(GpuFactory* factory) { g_factory = factory; }
