/* A language pack for the tests: LP_IsEnglish answers LP_VALUE; without
   LP_VALUE the pack exports something else only. */
#ifdef LP_VALUE
int LP_IsEnglish(void) { return LP_VALUE; }
#else
int LP_Version(void) { return 1; }
#endif
