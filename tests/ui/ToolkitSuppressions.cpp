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
           "race:libpulse\n"
           // The web view host: the engine's own threads (its allocator, its
           // IPC, its string tables) against the host's main thread.
           "race:libjavascriptcoregtk-4.1.so\n"
           "race:libwebkit2gtk-4.1.so\n";
}

// LeakSanitizer: the toolkit's, the fonts' and the browser's one-time
// allocations (type registrations, font caches and maps, the web process's
// client state) are still held at exit. The browser's GL display loads the
// software GL driver, whose state (and the X extension record it adds to the
// display) is never freed; the driver has no frame pointers, so its stacks
// end inside it and never reach the browser's frames.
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
           "leak:libX11.so\n"
           "leak:libXext.so\n"
           "leak:swrast_dri.so\n";
}

// AddressSanitizer: its record of each thread's dynamic TLS (kept by
// intercepting __tls_get_addr) goes wrong for the blocks of the web engine's
// libraries on this C library (seen when they came in with dlopen): the exit-time
// leak check then reads a made-up range and stops with "Tracer caught signal
// 11" after every test that showed a web page. Without the interception the
// check scans threads' static TLS and stacks as before, and no leak reports
// come up that the dynamic blocks would have hidden. A setting given in
// ASAN_OPTIONS still wins.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
