// The start-up and shutdown steps of the whole program, with every subsystem
// plugged in. Built once by main.
#pragma once

#include "shell/ShellSteps.h"

ShellSteps WiredShellSteps();
