#pragma once
// The renderer's side of the shading calls a drawing makes
// (document/shading.h): InstallShadingRenderer hands the drawings this
// renderer at start-up: the calls work on the drawing's shading data
// (render3d/shading_build.h).
//
// UI thread only.
#include "document/shading.h"

// The main frame's command that redraws every 3D view (posted by the light
// dialog and by a read that changed the display flags).
constexpr uint32_t kCmdRedrawShading = 31062;

// Installs the renderer's ShadingRenderer (a process-wide object) for every
// drawing; installing again changes nothing.
void InstallShadingRenderer();
