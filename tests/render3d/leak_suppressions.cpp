// Leak-check suppressions of the render3d test program (one definition per
// program: add further lines here).
#if defined(VAMO_SANITIZER_RUNTIME)
// fontconfig keeps its configuration and font cache until the process ends:
// not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
