#pragma once
// The stand-in for the 2D application: sends requests to a running program
// and plays the 2D side of the link (answers base-point requests, prints
// what the program hands back). Plain logic; main.cpp does the sockets.
#include <string>
#include <vector>

#include "platform/shared_process_data.h"

struct StandinOptions {
  enum Action { kUsage, kSend, kServe };
  Action action = kUsage;
  // kSend: the request text ("3DVIEW,<MODE>,<argument>" with ",CANCEL").
  std::string requestText;
  // kServe: the base-point answer ("BASE:x,y,z" or "ERROR:<text>") and how
  // many messages to serve (0: until stopped).
  std::string baseAnswer = "BASE:0,0,0";
  // The figure information the 2D side gives back for a figure-information
  // request ("3DVIEW,FIGINFO," and this text; empty: "FIGURE" and the
  // request's drawing and element numbers).
  std::string figInfoAnswer;
  // The start-up information file of the drawing the 2D side sends again
  // after a part move ("3DVIEW,REP," and this file; empty: no answer).
  std::string repFile;
  int count = 0;
  std::string error;  // why the arguments were refused (kUsage)
};

// The program's target for every request.
constexpr const char kStandinRequestTarget[] = "APP_VAMO_3D:3DVIEW";

// Arguments without the program name:
//   send NEW|ADD|REP|FIGINFO <argument> [--cancel]
//   serve [--base x,y,z | --error <text>] [--figinfo <text>] [--rep <file>] [--count n]
StandinOptions ParseStandinArgs(const std::vector<std::string>& args);
// The answer to a message of the program: the base point for
// "APP_VAMO_2D:BASEPOINT", "OK" for anything else.
std::string StandinAnswer(const StandinOptions& options, const LinkMessage& message);
// A received message as one printed line: target, a tab, text.
std::string StandinLine(const LinkMessage& message);
// For a hand-back whose text starts "[THRDCON(" and names a file in its
// last quoted field: "file", a tab, and the file's bytes with CR and LF
// shown as \r and \n ("" for other messages; "file\t<unreadable>" when the
// file cannot be read).
std::string StandinFileLine(const LinkMessage& message);
// The request the 2D side sends back once it answered a message: for a
// figure-information request "3DVIEW,FIGINFO," with the information, for a
// part move "3DVIEW,REP," with the --rep file (the moved drawing read
// again), as the 2D application answers; "" for other messages.
std::string StandinFollowUp(const StandinOptions& options, const LinkMessage& message);
// For a part move's hand-back ("[THRDCON(102,", its file named before
// "@OUT"): "move", a tab, and the file's values: its length, the point,
// direction and distance, the sheets and the items ("" for other
// messages; "move\t<unreadable>" when the file cannot be read whole).
std::string StandinMoveLine(const LinkMessage& message);
// The usage text.
const char* StandinUsage();
