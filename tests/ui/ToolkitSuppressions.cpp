// The toolkit's own doings that the sanitizers report and that are not this
// program's faults; our own code stays checked. Every test program links it
// (cmake/Tarvo.cmake); a program that never loads these libraries is not
// affected.

// ThreadSanitizer: fontconfig's and GLib's worker threads, started by GTK and
// built without instrumentation, race with the UI thread inside those
// libraries; so do libpulse's own main-loop thread and the thread that
// calls its simple API. cairo hands the contexts and patterns that one thread
// destroys to the next thread that creates one through lock-free pools whose
// atomics ThreadSanitizer cannot see (an animation thread drawing its frames
// into a picture of its own, the UI thread drawing a window).
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libfontconfig.so\n"
           "race:libfontconfig.so\n"
           "race:libglib-2.0.so\n"
           "race:libgio-2.0.so\n"
           "race:libgobject-2.0.so\n"
           "race:libpango\n"
           "race:libcairo.so\n"
           "race:libgtk-3.so\n"
           "race:libgdk-3.so\n"
           "race:libdbus\n"
           "race:libpulse\n";
}

// LeakSanitizer: the toolkit's, the fonts' and the browser's one-time
// allocations (type registrations, font caches and maps, the web process's
// client state) are still held at exit.
extern "C" const char* __lsan_default_suppressions()
{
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
