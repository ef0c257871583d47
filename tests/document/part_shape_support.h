#pragma once
// Part shapes for the tests of the parts' users: the unit cube as a shape,
// and a user part file written where the drawing's part store looks for it.
#include <filesystem>
#include <string>

#include "document/part_shapes.h"
#include "platform/settings.h"
#include "tests/support/temp_folder.h"

namespace partshape {

// The twelve triangles of the unit cube [0,1]^3, two per face, wound
// outwards. The vertex flags are 1, 2, 3 in each triangle, the further
// doubles hold 7 (they are carried along, never placed).
inline PartRecords UnitCube() {
  // Each face as its four corners in order round the face.
  static const double kFaces[6][4][3] = {
      {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}},  // z = 0
      {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},  // z = 1
      {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}},  // y = 0
      {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}},  // y = 1
      {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}},  // x = 0
      {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}},  // x = 1
  };
  static const int kSplit[2][3] = {{0, 1, 2}, {0, 2, 3}};
  PartRecords cube;
  for (const auto& face : kFaces) {
    for (const auto& corners : kSplit) {
      PartTriangle t{};
      for (int k = 0; k < 3; ++k) {
        const double* p = face[corners[k]];
        t.v[k].x = p[0];
        t.v[k].y = p[1];
        t.v[k].z = p[2];
        for (double& e : t.v[k].extra) e = 7;
        t.v[k].flag = static_cast<uint8_t>(k + 1);
      }
      cube.records.push_back(t);
    }
  }
  return cube;
}

// Points registry folder 7 (the user part folder) at `folder` and writes
// `shape` there as the user part `name` (an ASCII name). The settings must
// already point at a test folder (SetSettingsHomeForTest).
inline void WriteUserPart(const std::string& folder, const std::string& name, const PartRecords& shape) {
  RegCtrl::SetRegString(7, (folder + "/").c_str());
  std::filesystem::create_directories(folder + "/MyBuzai");
  WriteWholeFile(folder + "/MyBuzai/B" + name + ".brt", SerializePartRecords(shape));
}

}  // namespace partshape
