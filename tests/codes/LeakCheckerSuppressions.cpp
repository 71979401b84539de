// Fontconfig keeps the font caches that captions load for the life of the process, and tearing
// them down while Pango still refers to them aborts. The leak checker is told to expect them.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
