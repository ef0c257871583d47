#pragma once
// The renderer's side of the shading calls a drawing makes
// (document/shading.h): InstallShadingRenderer hands the drawings this
// renderer at start-up. Until the renderer builds render entities it has
// nothing to empty, redraw or rebuild.
//
// UI thread only.
#include "document/shading.h"

// Installs the renderer's ShadingRenderer (a process-wide object) for every
// drawing; installing again changes nothing.
void InstallShadingRenderer();
