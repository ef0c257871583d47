#pragma once
// The start-up information file of a request of the 2D application
// ("key=value" lines: where the middle file lies, which drawing and sheets
// are handed over, sky and ground colours, the visible area of the 2D view,
// the delete list of a REP request and a message to show).
#include <cstddef>
#include <string>
#include <vector>

struct StartupInfo {
  std::string middleFilePath;       // MiddleFilePath (a folder ending with a separator)
  std::string middleFileName;       // MiddleFileName
  std::string zumenFilePath;        // ZumenFilePath
  std::string zumenFileName;        // ZumenFileName
  int zumenId = 0;                  // ZumenID
  float point1[2] = {0.0f, 0.0f};   // Point1
  float point3[2] = {0.0f, 0.0f};   // Point3
  int skyHigh = -1;                 // SkyHigh, -1 not given
  int skyLow = -1;                  // SkyLow
  int ground = -1;                  // Ground
  int earth = -1;                   // Earth
  std::string action;               // Action
  std::string delList;              // DelList (full path)
  std::string errorMsg;             // ErrorMsg
  std::vector<std::string> sheets;  // Sheet... values in file order
};

// Defaults of every field.
void InitStartupInfo(StartupInfo* info);
void DestroyStartupInfo(StartupInfo* info);

// The most bytes a line of a start-up file may hold (its line end not
// counted): far above any path or message the 2D application writes.
constexpr size_t kStartupLineLimit = 64 * 1024;

// Reads the file into `info` (after the defaults). True when the file could
// be opened, whatever it held, unless a line is longer than
// kStartupLineLimit (false, `info` left at its defaults). Only a regular
// file is read: a FIFO or a device is refused at once (false). Sets the
// settings key "VamoVersion" to empty before the first line. An empty or
// relative MiddleFilePath is taken in the folder of the start-up file (an
// absolute one, "/..." or "C:\...", stays as it is).
bool ReadStartupInfoFile(StartupInfo* info, const std::string& path);
