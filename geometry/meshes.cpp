/*
 * Holds the static storage behind the shared meshes and point lists and zeroes it in place, so
 * pointers into it stay valid across a reset.
 */
#include "geometry/meshes.h"

#include <cstring>

#include "geometry/settings_record.h"

Point3d SectionMesh[kMeshPoints];
Point3d CornerMesh[kMeshPoints];
Point3d KernelWorkMesh[kMeshPoints];
Point3d KernelWorkMesh2[kMeshPoints];
Point3d KernelPointBuffers[kPointBufferCount][kMeshStride];

// Aliases the array, so zeroing KernelWorkMesh below clears this view too.
Point3d* const BodyMesh = KernelWorkMesh;

void ResetKernelStaticState() {
  std::memset(SectionMesh, 0, sizeof SectionMesh);
  std::memset(CornerMesh, 0, sizeof CornerMesh);
  // sizeof needs the array name here; sizeof BodyMesh would be only a pointer's size.
  std::memset(KernelWorkMesh, 0, sizeof KernelWorkMesh);
  std::memset(KernelWorkMesh2, 0, sizeof KernelWorkMesh2);
  std::memset(KernelPointBuffers, 0, sizeof KernelPointBuffers);
  ResetSettingRecord();
}
