#pragma once
// Program-wide modes of the core library: language, software type, debug
// switches. Set once at start-up; read everywhere.

// Non-zero in English mode (chosen once at start).
int IsEngMode();
void SetEngMode(int english);

// Software type: the program runs as type 5 only.
int GetSoftwareType();
void SetSoftwareType(int type);

// 0: the product name, 1: the caption of the program's message boxes.
const char* GetSoftwareName(int which);

int IsDebugMode();
void SetDebugMode(int on);

// Non-zero while the progress display of store writes and reads is on.
int IsDbMater();
void SetDbMater(int on);

// True in the 2D application's gas edition, which keeps gas pipes and gas
// equipment on layers of their own and colours gas parts itself. The Linux
// 2D application has one edition, which is not the gas one.
bool IsVamoGas();

// True when another instance of the program was already running at this
// start (a double start); the program still runs.
bool IsDblRunExe();
void SetDblRunExe(bool doubleStart);

// Back to the modes at start (tests).
void ResetModeState();
