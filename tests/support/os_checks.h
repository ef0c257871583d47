#pragma once
// Shared by every test program: what the tests ask of the operating system
// around the program — the names in a folder, a child process whose writes
// fail as on a full disk, and glibc's iconv and FFmpeg's ffprobe as
// independent oracles.
#include <functional>
#include <string>
#include <vector>

// The names of the entries of a folder, sorted.
std::vector<std::string> FolderNames(const std::string& folder);

// Runs `body` in a forked child whose files may not grow beyond `limit`
// bytes (SIGXFSZ ignored, so a write past it fails with EFBIG as on a full
// disk); the child's exit code, 100 when it did not exit normally.
int RunWithFileSizeLimit(long limit, const std::function<int()>& body);

// `in` converted by iconv from one code to another; a failure is reported
// to the running test.
std::string IconvConvert(const std::string& in, const char* from, const char* to);

// The start of a shell command that runs the rest on a virtual X display
// of its own: "xvfb-run -a -n N -s '-screen 0 1280x1024x24' ". xvfb-run's
// search for a free display (-a) races when several test programs start
// one at the same moment, so each process starts its search at a number
// of its own, and each call of a process at the next number of its block.
std::string XvfbRunPrefix();

// What ffprobe reads of a video file's first video stream:
// "codec,width,height,frames" (its error text when it cannot read it).
std::string ProbeVideo(const std::string& path);
