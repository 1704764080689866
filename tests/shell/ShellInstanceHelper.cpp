// The application object as a program of its own, for the tests that start
// it twice. It reports on standard output, one line each:
//   "ready"        the main window would now run (this is the first instance)
//   "start:<text>" a later start handed over text (empty: raise only)
//   "exit:first" / "exit:second" when it ends
// Its main window waits until standard input closes.
#include "shell/VIVUvivAzi.h"

#include <string>
#include <unistd.h>

namespace {

void Say(const std::string& line)
{
    std::string l = line + "\n";
    [[maybe_unused]] ssize_t n = write(1, l.data(), l.size()); // one write: whole lines from any thread
}

} // namespace

int main(int argc, char** argv)
{
    ShellSteps steps;
    steps.OnSecondStart = [](const std::string& text) { Say("start:" + text); };
    steps.RunMainWindow = [] {
        Say("ready");
        char c;
        while (read(0, &c, 1) > 0) {
        }
        return 0;
    };
    VIVUvivAzi app(steps);
    app.InitInstance(argc, argv);
    bool first = app.IsFirstInstance();
    int rc = app.ExitInstance();
    Say(first ? "exit:first" : "exit:second");
    return rc;
}
