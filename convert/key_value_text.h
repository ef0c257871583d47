#pragma once
// The key=value lines of the start-up file and the point values they hold
// (defined in convert/startup_info.cpp). Pure text routines.
#include <string>

// Splits the line at its first '=': the key with its surrounding blanks
// cut, the value as it stands. 1 when the key is not empty, else 0 (no
// '=' or one at the start leaves the outputs untouched). Null outputs are
// skipped.
int SplitKeyValue(const std::string& line, std::string* key, std::string* value);
// "x,y" split at the first comma into two numbers; 0 (outputs untouched)
// without a comma or with one at the start, else 1. Null outputs are
// skipped.
int ParsePointXY(const std::string& text, float* x, float* y);
