#pragma once
// The main job of `vamo3d` started without a command-line job: the bundled
// example handover (a floor of an office building, as the 2D application
// hands it over, in <base>/examples/office-floor/handover/) is read through
// the same read command as a request of the 2D application, and the result
// is kept in a new folder of the working folder ("vamo3d-example", or
// "vamo3d-example-2" ... when that exists; nothing is ever written over):
// the drawing "office-2f.db", its VRML export "office-2f.wrl" and the
// interference list "interference.txt". A summary goes to `out` (UTF-8):
// what became of the figures by category, the entities made by kind and
// the hits found. The bundled files are never consumed: the read works on
// a copy in the program's temporary folder.
#include <cstdio>
#include <string>

// 0 when the three files were written, else 1 after a message.
int RunExampleJob(FILE* out);

// The bundled example handed over as the 2D application hands over a
// drawing: its files are copied into a new private folder (0700) of the
// program's temporary folder (setting 3), since a read consumes what it
// reads. The start-up information file of the copy, or empty with *error
// saying why (the example is missing or could not be copied; nothing is
// left behind then).
std::string CopyExampleHandover(std::string* error);
// Removes a copy CopyExampleHandover made, given its start-up information
// file: the files the read left in the folder, then the folder.
void RemoveExampleHandover(const std::string& startupFile);
