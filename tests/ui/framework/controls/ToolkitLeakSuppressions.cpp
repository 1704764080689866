// Under LeakSanitizer, the font and toolkit libraries' one-time allocations
// (fontconfig's configuration, Pango's font maps, type registrations) are
// still held at exit; they are not this program's leaks.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libpango\n"
         "leak:libcairo.so\n"
         "leak:libharfbuzz.so\n"
         "leak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\n"
         "leak:libgio-2.0.so\n"
         "leak:libgtk-3.so\n"
         "leak:libgdk-3.so\n"
         "leak:libgdk_pixbuf-2.0.so\n"
         "leak:libatk\n"
         "leak:libdbus\n"
         "leak:libX11.so\n";
}
