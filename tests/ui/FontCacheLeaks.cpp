// Fontconfig keeps its font caches until the process ends; LeakSanitizer would count them as
// leaks in every test that sets text.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
