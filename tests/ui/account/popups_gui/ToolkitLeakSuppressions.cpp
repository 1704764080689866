// Under LeakSanitizer, the toolkit's and the browser's own one-time
// allocations (type registrations, font caches, the web process's client
// state) are still held at exit; they are not this program's leaks. Our code
// is checked for leaks by the unit programs, which use no toolkit.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libgtk-3.so\n"
           "leak:libgdk-3.so\n"
           "leak:libwebkit2gtk-4.1.so\n"
           "leak:libjavascriptcoregtk-4.1.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgio-2.0.so\n"
           "leak:libfontconfig.so\n"
           "leak:libpango\n"
           "leak:libcairo.so\n"
           "leak:libharfbuzz.so\n"
           "leak:libgdk_pixbuf-2.0.so\n"
           "leak:libatk\n"
           "leak:libdbus\n"
           "leak:libX11.so\n";
}
