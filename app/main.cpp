// Vamo3D: the 3D companion of the 2D building-services CAD application.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/example_job.h"
#include "app/interference_check.h"
#include "app/new_drawing.h"
#include "app/read_drawing.h"
#include "app/render_picture.h"
#include "app/request_link.h"
#include "app/startup.h"
#include "app/store_copy.h"
#include "app/store_info.h"
#include "app/vrml_export.h"
#include "app/window_system.h"
#include "convert/read_request.h"
#include "interference/kanshou_bar.h"
#include "platform/language_pack.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace {
void PrintUsage() {
  std::printf(
      "Usage: vamo3d [--info FILE... | --copy FROM TO [--plain] [--purge] [--renumber] [--journal]\n"
      "              | --new OUT.db [--template FRM]\n"
      "              | --vrml DRAWING OUT.wrl\n"
      "              | --interfere DRAWING [OUT] [--on LIST] [--off LIST]\n"
      "              | --interfere DRAWING --clearance A B\n"
      "              | --read STARTUP OUT [--mode new|add|rep] [--into DRAWING]\n"
      "                [--plain] [--cancel]\n"
      "              | --picture DRAWING OUT [WxH]\n"
      "              | /APP_VAMO_3D:3DVIEW TEXT]\n"
      "\n"
      "Vamo3D turns the drawings of the 2D application into a 3D model.\n"
      "\n"
      "  --info FILE   read a 3D drawing, journal or part file (plain or\n"
      "                packed) and list its form and its entities by type\n"
      "  --copy FROM TO  write a copy of a store file, packed unless --plain;\n"
      "                --purge drops the undo history, --renumber numbers the\n"
      "                entities densely, --journal replays a recovery journal\n"
      "                (FROM) to rebuild the drawing; TO must not exist yet\n"
      "  --new OUT.db  make a new drawing from the standard template \"naro.frm\"\n"
      "                of the program folder (or from the template FRM) and save\n"
      "                it as OUT.db (OUT.db must not exist yet)\n"
      "  --vrml DRAWING OUT.wrl  export the model entities of a 3D drawing\n"
      "                (plain or packed) to a VRML97 file with the shading\n"
      "                settings' options; an existing OUT.wrl is replaced\n"
      "  --interfere DRAWING [OUT]  check the whole drawing for interference\n"
      "                and print one line per hit: number, the two elements\n"
      "                (id and name) and the contact point (one line saying\n"
      "                so when there is none); with OUT, write\n"
      "                the drawing with its interference record and balls\n"
      "                there (OUT must not exist yet); --on and --off switch\n"
      "                options (comma-separated): joint-parts,\n"
      "                all-duct-branches, cable-ways, shapes, sleeves, hangers,\n"
      "                architecture, parts, steel, shape-obstacles, colour,\n"
      "                within-system\n"
      "  --interfere DRAWING --clearance A B  print how far element A must\n"
      "                move up and down to clear element B (numbers as the\n"
      "                store writes them, e.g. N41000002, or decimal)\n"
      "  --read STARTUP OUT  run a read request of the 2D application: the\n"
      "                start-up information file STARTUP names the middle file\n"
      "                and the sheets to read; its figures are converted into a\n"
      "                new drawing, or with --into into DRAWING (plain or packed;\n"
      "                --mode add adds the figures, --mode rep replaces those of\n"
      "                the delete list), and the result is written to OUT, packed\n"
      "                unless --plain (OUT must not exist yet); --cancel reads as\n"
      "                a cancelled request. The middle file is consumed as the\n"
      "                2D application hands it over: it is deleted once OUT was\n"
      "                written whole, unless a file of its name plus \".$$$\"\n"
      "                exists or debug mode is on; a failed or cancelled read\n"
      "                leaves it\n"
      "  --picture DRAWING OUT [WxH]  draw the 3D view of a drawing without a\n"
      "                window (OpenGL through EGL, no display needed) as the\n"
      "                program first shows it, W x H pixels (800x600 unless\n"
      "                given), and write it to OUT (.png or .bmp); an existing\n"
      "                OUT is replaced\n"
      "  /APP_VAMO_3D:3DVIEW TEXT  hand the 2D application's request TEXT\n"
      "                (3DVIEW,NEW,FILE and so on; FILE the absolute path of the\n"
      "                start-up information file) to the Vamo3D of this user that\n"
      "                runs already, else start with the windows and handle it\n"
      "\n"
      "Without arguments the program opens its main window and in it the\n"
      "bundled example. Without a display (DISPLAY and WAYLAND_DISPLAY unset) it\n"
      "reads the bundled example (a floor of an office building, as the 2D\n"
      "application hands it over), converts it and writes the drawing, its VRML\n"
      "export and the interference list into a new folder \"vamo3d-example\" (or\n"
      "\"vamo3d-example-N\") of the working folder, then prints a summary.\n");
}

// A wrong command line: one line on stderr naming the job (null for none)
// and what is wrong, then the hint. The exit code of a usage error.
int UsageError(const char* job, const std::string& what) {
  if (job)
    std::fprintf(stderr, "vamo3d: %s: %s\n", job, what.c_str());
  else
    std::fprintf(stderr, "vamo3d: %s\n", what.c_str());
  std::fputs("Try 'vamo3d --help'.\n", stderr);
  return 2;
}

std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }

bool IsSwitch(const char* arg) { return std::strncmp(arg, "--", 2) == 0; }

// What is wrong with an argument after the fixed ones of a job: a switch
// the job does not know, or one argument too many.
std::string UnknownArgument(const char* arg) {
  return (IsSwitch(arg) ? "unknown switch " : "unexpected argument ") + Quoted(arg);
}

// The first name of a comma-separated option list that the interference
// check does not know ("" when every name is known).
std::string UnknownInterferenceOption(const char* list) {
  const std::string text(list);
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    const std::string name = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    KanshouSetting scratch;
    if (!SetInterferenceOptions(name.c_str(), true, &scratch)) return name;
    if (comma == std::string::npos) return "";
    start = comma + 1;
  }
}

// A job of the command line, checked before the program starts up: `run`
// does the job, or `error` tells what is wrong with the arguments.
struct Job {
  const char* name = nullptr;  // the job's switch, for the error line
  std::string error;           // empty: the arguments are right
  int (*run)(int argc, char** argv, const Job& job) = nullptr;
  StoreCopyOptions copy;
  ReadDrawingOptions read;
  KanshouSetting interfere;
  std::string interfereCopy;
  bool hasInterfereCopy = false;
  bool clearance = false;
  int pictureWidth = 800;
  int pictureHeight = 600;
};

// Command-line paths are the file system's bytes; the program works with
// program paths.
std::string PathArgument(const char* arg) { return ProgramPathFromArgument(arg); }

int RunInfo(int argc, char** argv, const Job&) {
  int result = 0;
  for (int i = 2; i < argc; ++i)
    if (PrintStoreInfo(PathArgument(argv[i]).c_str(), stdout) != 0) result = 1;
  return result;
}

int RunCopy(int, char** argv, const Job& job) {
  return CopyStoreFile(PathArgument(argv[2]).c_str(), PathArgument(argv[3]).c_str(), job.copy);
}

int RunVrml(int, char** argv, const Job&) {
  return ExportVrmlFile(PathArgument(argv[2]).c_str(), PathArgument(argv[3]).c_str());
}

int RunInterfere(int, char** argv, const Job& job) {
  if (job.clearance) return RunClearanceCheck(PathArgument(argv[2]).c_str(), argv[4], argv[5], stdout);
  const std::string copy = job.hasInterfereCopy ? PathArgument(job.interfereCopy.c_str()) : std::string();
  return RunInterferenceCheck(PathArgument(argv[2]).c_str(), job.hasInterfereCopy ? copy.c_str() : nullptr, stdout,
                              &job.interfere);
}

int RunNew(int argc, char** argv, const Job&) {
  const std::string frm = argc == 5 ? PathArgument(argv[4]) : std::string();
  return RunNewDrawing(PathArgument(argv[2]).c_str(), argc == 5 ? frm.c_str() : nullptr, stdout);
}

int RunRead(int, char** argv, const Job& job) {
  ReadDrawingOptions options = job.read;
  if (!options.into.empty()) options.into = PathArgument(options.into.c_str());
  return RunReadDrawing(PathArgument(argv[2]).c_str(), PathArgument(argv[3]).c_str(), options, stdout);
}

int RunPicture(int, char** argv, const Job& job) {
  return RunRenderPicture(PathArgument(argv[2]).c_str(), PathArgument(argv[3]).c_str(), job.pictureWidth,
                          job.pictureHeight, stdout);
}

void ParsePicture(int argc, char** argv, Job* job) {
  job->run = RunPicture;
  if (argc < 4 || argc > 5 || IsSwitch(argv[2]) || IsSwitch(argv[3])) {
    job->error = "expects DRAWING OUT [WxH]";
    return;
  }
  if (argc == 5) {
    int width = 0, height = 0;
    char extra = 0;
    if (std::sscanf(argv[4], "%dx%d%c", &width, &height, &extra) != 2 || width < 16 || height < 16 || width > 8192 ||
        height > 8192)
      job->error = "the size must be WxH, each 16 to 8192 pixels, not " + Quoted(argv[4]);
    job->pictureWidth = width;
    job->pictureHeight = height;
  }
}

void ParseInfo(int argc, char**, Job* job) {
  if (argc < 3) job->error = "expects FILE...";
  job->run = RunInfo;
}

void ParseCopy(int argc, char** argv, Job* job) {
  job->run = RunCopy;
  if (argc < 4 || IsSwitch(argv[2]) || IsSwitch(argv[3])) {
    job->error = "expects FROM TO";
    return;
  }
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--plain") == 0) {
      job->copy.packed = false;
    } else if (std::strcmp(argv[i], "--purge") == 0) {
      job->copy.purge = true;
    } else if (std::strcmp(argv[i], "--renumber") == 0) {
      job->copy.renumber = true;
    } else if (std::strcmp(argv[i], "--journal") == 0) {
      job->copy.journal = true;
    } else {
      job->error = UnknownArgument(argv[i]);
      return;
    }
  }
}

void ParseNew(int argc, char** argv, Job* job) {
  job->run = RunNew;
  if (argc < 3 || IsSwitch(argv[2])) {
    job->error = "expects OUT";
    return;
  }
  if (argc == 3) return;
  if (std::strcmp(argv[3], "--template") != 0) {
    job->error = UnknownArgument(argv[3]);
  } else if (argc != 5 || argv[4][0] == '\0') {
    job->error = "--template expects FRM and nothing after it";
  }
}

void ParseVrml(int argc, char** argv, Job* job) {
  job->run = RunVrml;
  if (argc != 4 || IsSwitch(argv[2]) || IsSwitch(argv[3])) job->error = "expects DRAWING OUT.wrl";
}

void ParseInterfere(int argc, char** argv, Job* job) {
  job->run = RunInterfere;
  if (argc < 3 || IsSwitch(argv[2])) {
    job->error = "expects DRAWING";
    return;
  }
  if (argc > 3 && std::strcmp(argv[3], "--clearance") == 0) {
    if (argc != 6) job->error = "--clearance expects two element numbers A B and nothing after them";
    job->clearance = true;
    return;
  }
  // DRAWING [OUT] [--on LIST] [--off LIST], switches in any order after the
  // paths.
  GetDefaultInterferenceOptions(&job->interfere);
  for (int i = 3; i < argc; ++i) {
    const bool on = std::strcmp(argv[i], "--on") == 0;
    if (on || std::strcmp(argv[i], "--off") == 0) {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') {
        job->error = std::string(argv[i]) + " expects a comma-separated list of option names";
        return;
      }
      if (!SetInterferenceOptions(argv[i + 1], on, &job->interfere)) {
        job->error = "unknown option name " + Quoted(UnknownInterferenceOption(argv[i + 1]).c_str()) + " in " + argv[i];
        return;
      }
      ++i;
    } else if (i == 3 && !IsSwitch(argv[i])) {
      job->interfereCopy = argv[i];
      job->hasInterfereCopy = true;
    } else {
      job->error = UnknownArgument(argv[i]);
      return;
    }
  }
}

void ParseRead(int argc, char** argv, Job* job) {
  job->run = RunRead;
  if (argc < 4 || IsSwitch(argv[2]) || IsSwitch(argv[3])) {
    job->error = "expects STARTUP OUT";
    return;
  }
  // STARTUP OUT, then switches in any order.
  bool modeGiven = false;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--mode") == 0) {
      if (i + 1 >= argc) {
        job->error = "--mode takes new, add or rep";
        return;
      }
      if (!ParseReadMode(argv[i + 1], &job->read.mode)) {
        job->error = "--mode takes new, add or rep, not " + Quoted(argv[i + 1]);
        return;
      }
      modeGiven = true;
      ++i;
    } else if (std::strcmp(argv[i], "--into") == 0) {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') {
        job->error = "--into expects DRAWING";
        return;
      }
      job->read.into = argv[i + 1];  // made a program path when the job runs
      ++i;
    } else if (std::strcmp(argv[i], "--plain") == 0) {
      job->read.packed = false;
    } else if (std::strcmp(argv[i], "--cancel") == 0) {
      job->read.cancel = true;
    } else {
      job->error = UnknownArgument(argv[i]);
      return;
    }
  }
  // A drawing to read into takes ADD unless REP is asked; NEW always starts
  // a new drawing.
  if (!job->read.into.empty()) {
    if (!modeGiven)
      job->read.mode = kReadModeAdd;
    else if (job->read.mode == kReadModeNew)
      job->error = "--mode new starts a new drawing and does not go with --into";
  }
}

// The job of the command line (argc > 1).
Job ParseJob(int argc, char** argv) {
  static const struct {
    const char* name;
    void (*parse)(int, char**, Job*);
  } kJobs[] = {{"--info", ParseInfo},      {"--copy", ParseCopy},           {"--new", ParseNew},
               {"--vrml", ParseVrml},      {"--interfere", ParseInterfere}, {"--read", ParseRead},
               {"--picture", ParsePicture}};
  Job job;
  for (const auto& entry : kJobs) {
    if (std::strcmp(argv[1], entry.name) == 0) {
      job.name = entry.name;
      entry.parse(argc, argv, &job);
      return job;
    }
  }
  job.error = "unknown job " + Quoted(argv[1]);
  return job;
}

// `vamo3d /APP_VAMO_3D:3DVIEW TEXT`: how the 2D application starts the
// program with a request. The line is checked before anything starts up;
// a program of this user that listens already takes the request (exit 0, 1
// when it refuses); else this start opens its windows and handles it.
int RunCommandLineRequest(int argc, char** argv) {
  CommandLineRequest request;
  std::string error;
  if (!ParseCommandLineRequest(std::vector<std::string>(argv + 1, argv + argc), &request, &error)) {
    return UsageError("request", error);
  }
  switch (HandRequestToRunningProgram(request)) {
    case HandOverResult::kTaken:
      return 0;
    case HandOverResult::kRefused:
      std::fputs("vamo3d: the running Vamo3D refused the request\n", stderr);
      return 1;
    case HandOverResult::kFailed:
      std::fputs("vamo3d: the running Vamo3D did not answer the request\n", stderr);
      return 1;
    case HandOverResult::kNoProgram:
      break;
  }
  if (!WindowSystemAvailable()) {
    std::fputs(
        "vamo3d: no Vamo3D runs to take the request, and starting one needs a display (DISPLAY or "
        "WAYLAND_DISPLAY is not set)\n",
        stderr);
    return 1;
  }
  const bool english = DecideProgramLanguage();
  return RunWithWindows(argc, argv, english, &request);
}
}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps its font cache (read for the 3D view's text) until the process ends: not a leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

int main(int argc, char** argv) {
  // A write past the file-size limit fails with EFBIG and takes the
  // writer's ordinary failure path (a message, nothing left behind) instead
  // of killing the program silently halfway through a file.
  std::signal(SIGXFSZ, SIG_IGN);
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintUsage();
    return 0;
  }
  // A request of the 2D application goes to the program of this user that
  // runs already; else this start shows it.
  if (argc > 1 && IsCommandLineRequest({argv[1]})) return RunCommandLineRequest(argc, argv);
  // The arguments are checked before anything starts up: a wrong command
  // line touches no settings.
  Job job;
  if (argc > 1) {
    job = ParseJob(argc, argv);
    if (!job.error.empty()) return UsageError(job.name, job.error);
  }
  // The language is decided once, before anything starts up.
  const bool english = DecideProgramLanguage();
  if (!job.run) {
    if (WindowSystemAvailable()) return RunWithWindows(argc, argv, english);
    std::fputs(
        "vamo3d: the windows need a display (DISPLAY or WAYLAND_DISPLAY is not set); running the main job "
        "without them.\n",
        stderr);
  }
  if (!StartUp("NARO", english)) {
    ShutDown(false);
    return 1;
  }
  int result = 0;
  if (job.run) {
    result = job.run(argc, argv, job);
  } else {
    // Without windows the main job works on the bundled example and keeps
    // its results in a new folder.
    result = RunExampleJob(stdout);
  }
  ShutDown(false);
  return result;
}
