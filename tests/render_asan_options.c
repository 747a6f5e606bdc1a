/* GL tests: Mesa's driver keeps allocations it never frees when a context closes, which
   LeakSanitizer reports at exit; leak detection is off for this binary only. */
const char* __asan_default_options(void) { return "detect_leaks=0"; }
