// vamo2dgen: writes the handover of the 2D application (its start-up file
// and its middle file) from a handover description, so that a drawing can
// be read without the 2D application (docs/handover-format.md).
#include <cstdio>
#include <cstring>
#include <string>

#include "convert/handover_description.h"
#include "platform/paths.h"

namespace {

const char kUsage[] =
    "Usage: vamo2dgen DESCRIPTION OUTFOLDER\n"
    "\n"
    "Reads the handover description DESCRIPTION (UTF-8 text) and writes the\n"
    "start-up file and the middle file it names into OUTFOLDER, which must\n"
    "exist; older files of those names are replaced. Then read the handover\n"
    "with: vamo3d --read OUTFOLDER/STARTUP OUT\n";

// Status 2 is kept for wrong arguments; a missing folder or a failed read or write returns 1, and
// success 0.
int UsageError(const std::string& what) {
  std::fprintf(stderr, "vamo2dgen: %s\n", what.c_str());
  std::fputs("Try 'vamo2dgen --help'.\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Help counts only as the sole argument: "--help x" falls through to the loop below and is
  // reported as an unknown switch.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // Switches are checked before the argument count, so a mistyped one is reported by name and not
  // as a surplus or missing argument.
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--", 2) == 0) return UsageError(std::string("unknown switch \"") + argv[i] + "\"");
  if (argc < 3) return UsageError("expected a description and an output folder");
  if (argc > 3) return UsageError(std::string("unexpected argument \"") + argv[3] + "\"");

  const std::string description = ProgramPathFromArgument(argv[1]);
  const std::string folder = ProgramPathFromArgument(argv[2]);
  // Tested before the description is read, so a wrong folder is reported at once.
  if (!IsDirectory(folder.c_str())) {
    std::fprintf(stderr, "vamo2dgen: %s: no such folder\n", DisplayPath(folder).c_str());
    return 1;
  }
  HandoverDescription handover;
  std::string startupPath;
  std::string middlePath;
  // The || stops at the first failure: nothing is written unless the whole description was read,
  // and either failure leaves its text in Error().
  if (!handover.ReadFile(description) || !handover.WriteFiles(folder, &startupPath, &middlePath)) {
    std::fprintf(stderr, "vamo2dgen: %s\n", handover.Error().c_str());
    return 1;
  }
  std::printf("%s %s: %d sheet%s, %d figure%s\n", DisplayPath(startupPath).c_str(), DisplayPath(middlePath).c_str(),
              handover.SheetCount(), handover.SheetCount() == 1 ? "" : "s", handover.FigureCount(),
              handover.FigureCount() == 1 ? "" : "s");
  return 0;
}
