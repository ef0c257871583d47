// Vidscout: checks whether this machine can show the 3D view.
#include <cstdio>

int main() {
  std::printf("Vidscout: the display check is not built yet.\n");
  return 0;
}
