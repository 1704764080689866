#include "app/shell/ShellWiring.h"

// FIXME: plug in the action and error logs, number location, phone layer,
// skin, main window and update dialog as their folders arrive.
ShellSteps WiredShellSteps()
{
    ShellSteps steps;
    return steps;
}
