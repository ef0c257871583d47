// Vamo3D: the 3D companion of the 2D building-services CAD application.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/interference_check.h"
#include "app/read_drawing.h"
#include "app/read_request.h"
#include "app/startup.h"
#include "app/store_copy.h"
#include "app/store_info.h"
#include "app/vrml_export.h"
#include "interference/kanshou_bar.h"
#include "platform/mode.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace {
void PrintUsage() {
  std::printf(
      "Usage: vamo3d [--info FILE... | --copy FROM TO [--plain] [--purge] [--renumber] [--journal]\n"
      "              | --vrml DRAWING OUT.wrl\n"
      "              | --interfere DRAWING [OUT] [--on LIST] [--off LIST]\n"
      "              | --interfere DRAWING --clearance A B\n"
      "              | --read STARTUP OUT [--mode new|add|rep] [--into DRAWING]\n"
      "                [--plain] [--cancel]]\n"
      "\n"
      "Vamo3D turns the drawings of the 2D application into a 3D model.\n"
      "\n"
      "  --info FILE   read a 3D drawing, journal or part file (plain or\n"
      "                packed) and list its form and its entities by type\n"
      "  --copy FROM TO  write a copy of a store file, packed unless --plain;\n"
      "                --purge drops the undo history, --renumber numbers the\n"
      "                entities densely, --journal replays a recovery journal\n"
      "                (FROM) to rebuild the drawing; TO must not exist yet\n"
      "  --vrml DRAWING OUT.wrl  export the model entities of a 3D drawing\n"
      "                (plain or packed) to a VRML97 file with the shading\n"
      "                settings' options; an existing OUT.wrl is replaced\n"
      "  --interfere DRAWING [OUT]  check the whole drawing for interference\n"
      "                and print one line per hit: number, the two elements\n"
      "                (id and name) and the contact point; with OUT, write\n"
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
      "                2D application hands it over: it is deleted after the\n"
      "                read unless a file of its name plus \".$$$\" exists or\n"
      "                debug mode is on\n"
      "\n"
      "Without arguments the program sets up its settings and exits: the\n"
      "drawing windows and the link with the 2D application are not built yet.\n");
}
}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintUsage();
    return 0;
  }
  if (!StartUp("NARO", false)) return 1;
  int result = 0;
  if (argc > 2 && std::strcmp(argv[1], "--info") == 0) {
    for (int i = 2; i < argc; ++i) {
      // Command-line paths arrive in UTF-8; the program works in CP932.
      if (PrintStoreInfo(Utf8ToSjis(argv[i]).c_str(), stdout) != 0) result = 1;
    }
  } else if (argc > 3 && std::strcmp(argv[1], "--copy") == 0) {
    StoreCopyOptions options;
    bool known = true;
    for (int i = 4; i < argc; ++i) {
      if (std::strcmp(argv[i], "--plain") == 0)
        options.packed = false;
      else if (std::strcmp(argv[i], "--purge") == 0)
        options.purge = true;
      else if (std::strcmp(argv[i], "--renumber") == 0)
        options.renumber = true;
      else if (std::strcmp(argv[i], "--journal") == 0)
        options.journal = true;
      else
        known = false;
    }
    if (!known) {
      PrintUsage();
      result = 2;
    } else {
      result = CopyStoreFile(Utf8ToSjis(argv[2]).c_str(), Utf8ToSjis(argv[3]).c_str(), options);
    }
  } else if (argc > 1 && std::strcmp(argv[1], "--vrml") == 0) {
    if (argc != 4) {
      PrintUsage();
      result = 2;
    } else {
      result = ExportVrmlFile(Utf8ToSjis(argv[2]).c_str(), Utf8ToSjis(argv[3]).c_str());
    }
  } else if (argc > 1 && std::strcmp(argv[1], "--interfere") == 0) {
    if (argc == 6 && std::strcmp(argv[3], "--clearance") == 0) {
      result = RunClearanceCheck(Utf8ToSjis(argv[2]).c_str(), argv[4], argv[5], stdout);
    } else if (argc >= 3 && std::strncmp(argv[2], "--", 2) != 0) {
      // DRAWING [OUT] [--on LIST] [--off LIST], switches in any order after
      // the paths.
      KanshouSetting options;
      GetDefaultInterferenceOptions(&options);
      std::string copy;
      bool hasCopy = false;
      bool known = true;
      for (int i = 3; i < argc && known; ++i) {
        const bool on = std::strcmp(argv[i], "--on") == 0;
        if (on || std::strcmp(argv[i], "--off") == 0) {
          known = i + 1 < argc && SetInterferenceOptions(argv[i + 1], on, &options);
          ++i;
        } else if (i == 3 && std::strncmp(argv[i], "--", 2) != 0) {
          copy = Utf8ToSjis(argv[i]);
          hasCopy = true;
        } else {
          known = false;
        }
      }
      if (known) {
        result = RunInterferenceCheck(Utf8ToSjis(argv[2]).c_str(), hasCopy ? copy.c_str() : nullptr,
                                      stdout, &options);
      } else {
        PrintUsage();
        result = 2;
      }
    } else {
      PrintUsage();
      result = 2;
    }
  } else if (argc > 1 && std::strcmp(argv[1], "--read") == 0) {
    // STARTUP OUT, then switches in any order.
    ReadDrawingOptions options;
    bool known = argc >= 4 && std::strncmp(argv[2], "--", 2) != 0 && std::strncmp(argv[3], "--", 2) != 0;
    bool modeGiven = false;
    for (int i = 4; i < argc && known; ++i) {
      if (std::strcmp(argv[i], "--mode") == 0) {
        known = i + 1 < argc && ParseReadMode(argv[i + 1], &options.mode);
        modeGiven = true;
        ++i;
      } else if (std::strcmp(argv[i], "--into") == 0) {
        known = i + 1 < argc;
        if (known) options.into = Utf8ToSjis(argv[i + 1]);
        ++i;
      } else if (std::strcmp(argv[i], "--plain") == 0) {
        options.packed = false;
      } else if (std::strcmp(argv[i], "--cancel") == 0) {
        options.cancel = true;
      } else {
        known = false;
      }
    }
    // A drawing to read into takes ADD unless REP is asked; NEW always
    // starts a new drawing.
    if (known && !options.into.empty()) {
      if (!modeGiven)
        options.mode = kReadModeAdd;
      else if (options.mode == kReadModeNew)
        known = false;
    }
    if (known) {
      result = RunReadDrawing(Utf8ToSjis(argv[2]).c_str(), Utf8ToSjis(argv[3]).c_str(), options, stdout);
    } else {
      PrintUsage();
      result = 2;
    }
  } else if (argc > 1) {
    PrintUsage();
    result = 2;
  } else {
    std::printf("%s: settings in %s\n", GetSoftwareName(0), GetSettingsFolder().c_str());
    std::printf("The drawing windows are not built yet; nothing more to do.\n");
  }
  ShutDown(false);
  return result;
}
