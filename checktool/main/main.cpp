// vidscout: looks for the graphics library of the 3D view and starts
// vidscout-sub, next to this program, with "/NR".
#include "checktool/vidscout_report.h"

int main() { return RunVidscout(); }
