// Vidscout-Sub: inspects the display adapters and reports a verdict.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  // Runs only with one of its two switches.
  if (argc < 2 || (std::strcmp(argv[1], "/VM") != 0 && std::strcmp(argv[1], "/NR") != 0)) return 1;
  std::printf("Vidscout-Sub: the display check is not built yet.\n");
  return 0;
}
