// Under ThreadSanitizer, the toolkit's own worker threads (fontconfig's and
// GLib's, started by GTK and built without instrumentation) are reported
// racing with the UI thread inside those libraries. They are not this
// program's races; our own threads stay checked.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libfontconfig.so\n"
           "race:libfontconfig.so\n"
           "race:libglib-2.0.so\n"
           "race:libgio-2.0.so\n"
           "race:libgobject-2.0.so\n"
           "race:libpango\n"
           "race:libgtk-3.so\n"
           "race:libgdk-3.so\n"
           "race:libdbus\n";
}
