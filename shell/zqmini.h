// The core start-up and shutdown step lists of the application.
//
// zqmini_init: log folder and log files, global values, the record key
// (appconfig.ini pc_record_key, the built-in key when empty), action log, number
// location, error log, system.ini, phone layer, skin. Each step's result is
// logged to log.log ("zqmini:ret=%d, ..."); no failure stops the list.
// zqmini_uninit: phone layer, number location, action log saved, error log
// cleared and errlog.dat deleted, then the log files are closed: nothing logs
// after it.
#pragma once

#include "shell/ShellSteps.h"

// Returns 0 always.
int zqmini_init(const ShellSteps& steps);
// Returns 0.
int zqmini_uninit(const ShellSteps& steps);
