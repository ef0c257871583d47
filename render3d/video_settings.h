#pragma once
// The settings of the 3D view's video recording as the user edits them:
// the compressor, the frame interval, and whether each recording asks for
// its file (else it goes to the default folder and name). They are the
// process-wide RenderVideoFileProperty values (render3d/video_writer.h)
// that every recording reads, kept in the Ini store between runs.
//
// UI thread only.
#include <string>

struct VideoSettings {
  int compressor = 0;  // index into RenderVideoFileProperty::s_pCompressor_info
  int frameMs = 100;   // frame interval in milliseconds
  bool askFile = true;
  std::string folder;    // default target folder (CP932)
  std::string fileName;  // default target name without ".avi" (CP932)
};

// The frame interval a recording may have (ms).
constexpr int kVideoFrameMsMin = 10;
constexpr int kVideoFrameMsMax = 10000;

// The settings in use now.
VideoSettings CurrentVideoSettings();
// Why the settings cannot be used (CP932, in the mode's language), empty
// when they can: a compressor outside the list, an interval outside
// 10..10000 ms, or no default name while recordings do not ask for their
// file.
std::string CheckVideoSettings(const VideoSettings& settings);
// Takes valid settings into use and stores them; false (nothing changed)
// when CheckVideoSettings objects. Settings that do not ask for the file
// also forget the file chosen last: the next recording goes to the
// default folder and name.
bool ApplyVideoSettings(const VideoSettings& settings);
// The stored settings into use (each stored value that could be used
// replaces the current one).
void LoadVideoSettings();
