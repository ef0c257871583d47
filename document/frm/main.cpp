// vamofrm OUT: writes the standard template drawing (document/
// template_drawing.h), whole or not at all. The shipped "naro.frm" is made
// with `vamofrm data/base/naro.frm`.
#include <cstdio>
#include <string>

#include "document/template_drawing.h"
#include "platform/paths.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vamofrm OUT.frm\n");
    return 2;
  }
  const std::string bytes = BuildStandardTemplate();
  if (bytes.empty()) {
    std::fprintf(stderr, "the template could not be made\n");
    return 1;
  }
  if (!WriteFileAtomically(ProgramPathFromArgument(argv[1]), bytes)) {
    std::fprintf(stderr, "%s: cannot be written\n", argv[1]);
    return 1;
  }
  std::printf("%s: %zu bytes\n", argv[1], bytes.size());
  return 0;
}
