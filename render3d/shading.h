#pragma once
// The renderer's side of the shading calls a drawing makes
// (document/shading.h): InstallShadingRenderer hands the drawings this
// renderer at start-up: the calls work on the drawing's shading data
// (render3d/shading_build.h).
//
// UI thread only.
#include "document/shading.h"

// Installs the renderer's ShadingRenderer (a process-wide object) for every
// drawing; installing again changes nothing.
void InstallShadingRenderer();
