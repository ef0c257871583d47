#pragma once
// A command of the table's row 32400 (no class of its own in the program)
// that waits for a point: every call the manager makes of it is noted in
// PointProbeLog, with whether the drawing named there was current.
#include <string>
#include <vector>

#include "commands/naro_cmd.h"
#include "document/database.h"

struct PointProbeRecord {
  std::vector<std::string> calls;
  bool alwaysCurrent = true;
  Database* drawing = nullptr;  // null: currency is not watched
};
inline PointProbeRecord& PointProbeLog() {
  static PointProbeRecord record;
  return record;
}

constexpr int kPointProbeCommandId = 32400;

class PointProbeCommand : public NaroCmd {
 public:
  PointProbeCommand() : NaroCmd(false, true) { BindGetter(&m_point); }
  static NaroCmd* Create() { return new PointProbeCommand(); }
  int Begin(bool) override { return Note("begin"); }
  int NextArg(int, int) override {
    if (GetStackCount() == 0) PushGetter(&m_point);
    return 1;
  }
  int Execute(int) override { return Note("execute"); }
  int End(bool cancelled) override { return Note(cancelled ? "end cancelled" : "end"); }
  void Activate(bool show) override { Note(show ? "shown" : "hidden"); }

 private:
  int Note(const char* what) {
    PointProbeRecord& log = PointProbeLog();
    log.calls.push_back(what);
    if (log.drawing && GetCurrentDatabase() != log.drawing) log.alwaysCurrent = false;
    return 1;
  }
  GetPnts m_point;
};
