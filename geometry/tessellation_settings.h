#pragma once
// How finely curves are divided, handed to every routine that divides them
// (geometry/tessellate.h and the body builders over it):
//   chordLength: target chord length in drawing units. A value that is not
//     above 0 asks for the finest tessellation the segment bounds allow.
//     Routines that take a chord length of their own read only the bounds.
//   minSegments, maxSegments: bounds of the segment count of a full turn.
struct TessellationSettings {
  double chordLength = 10.0;
  int minSegments = 8;
  int maxSegments = 180;
};
