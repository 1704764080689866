// The steps of start-up and shutdown that other subsystems provide, as a table
// the application object calls in a fixed order. Each entry defaults to doing
// nothing and returning 0, so the shell runs before those subsystems exist;
// ShellWiring.cpp fills in the real ones. An entry left empty (nullptr) counts
// as the default too.
//
// Paths are GBK with '/' separators. Every entry runs on the UI thread except
// OnSecondStart.
#pragma once

#include <functional>
#include <string>

struct ShellSteps {
    // --- zqmini_init, in this order ---
    // Loads the action log (the data folder's action.dat).
    std::function<int(const std::string& actionDat)> zqaction_load = [](const std::string&) { return 0; };
    // Writes the number-location table from the program's resources to
    // position.dat, replacing the file; the result is not looked at.
    std::function<int(const std::string& positionDat)> write_position = [](const std::string&) { return 0; };
    std::function<int(const std::string& positionDat)> zqlocation_init = [](const std::string&) { return 0; };
    // Loads the error log and keeps the path for later saves.
    std::function<int(const std::string& errlogDat)> zqerrlog_load = [](const std::string&) { return 0; };
    // Starts the phone layer; sipVersion receives the engine's version text
    // (kept to 63 bytes, as its 64-byte buffer holds).
    std::function<int(const std::string& brandId, const std::string& version, std::string& sipVersion)>
        zqphone_init = [](const std::string&, const std::string&, std::string&) { return 0; };
    // Loads the skin file into the skin element records.
    std::function<int()> zqskin_load = [] { return 0; };

    // --- zqmini_uninit, in this order ---
    // Stops the phone layer and its threads; nothing of it may log afterwards.
    std::function<int()> zqphone_uninit = [] { return 0; };
    std::function<void()> zqlocation_uninit = [] {};
    // Rewrites action.dat from the action list.
    std::function<int()> zqaction_save = [] { return 0; };
    // Empties the error-log list; zqmini_uninit deletes errlog.dat after it.
    std::function<void()> zqerrlog_clear = [] {};

    // --- the application object ---
    // Platform services the windows need, before zqmini_init: the display
    // and the UI thread. Non-zero (most often no display can be opened): the
    // user is told "无法打开图形显示(DISPLAY),程序退出!" and the program ends
    // with neither step list run; a failing start undoes its own partial work.
    std::function<int()> StartPlatformServices = [] { return 0; };
    // After zqmini_uninit.
    std::function<void()> StopPlatformServices = [] {};
    // A modal message box with an OK button (GBK text).
    std::function<void(const std::string& text)> ShowMessage = [](const std::string&) {};
    // A later start of the same brand: raise the main window and, when text is
    // not empty, hand it to the window as the second start's command line.
    // Runs on the single-instance listener thread: post to the UI thread only.
    std::function<void(const std::string& text)> OnSecondStart = [](const std::string&) {};
    // The forced-update dialog, run modally instead of the main window.
    std::function<int()> RunUpdateDialog = [] { return 0; };
    // The main window, run modally: its loop is the program's main loop. The
    // default returns at once, so the program starts up and shuts down
    // without a window.
    std::function<int()> RunMainWindow = [] { return 0; };
};
