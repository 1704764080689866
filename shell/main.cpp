// The program: one application object whose start-up runs the main window's
// modal loop and whose shutdown follows it.
#include "shell/ShellWiring.h"
#include "shell/VIVUvivAzi.h"

int main(int argc, char** argv)
{
    VIVUvivAzi app(WiredShellSteps());
    app.InitInstance(argc, argv);
    return app.ExitInstance();
}
