// The per-user options of the settings page, kept in person.ini [person] as
// "true"/"false" (any other value, a missing key included, is off), and what
// switching each one does to the system. No window is needed: the page calls
// these and repaints.
#pragma once

#include <functional>
#include <string>

enum SysOptionRow {
    kOptionAutoContact = 0, // sync the phone's address book
    kOptionForeground = 1,  // main window always on top
    kOptionAutoStart = 2,   // start with the desktop session
    kOptionAutoLogin = 3,   // sign in at start
    kOptionShowInfo = 4,    // no news after sign-in
    kOptionMsgQuit = 5,     // confirm quitting
    kOptionAutoRecord = 6,  // record every call
    kOptionRecordPath = 7,  // the recording folder (not a switch)
    kOptionRowCount = 8,
};

struct SysOption {
    const char* text; // row text (GBK); row 7 is formatted with the folder
    const char* key;  // person.ini key
};
// The eight rows in order.
const SysOption& SysOptionAt(int row);

// True when the row's key reads "true".
bool SysOptionIsOn(int row);
// The text row 7 shows: "录音文件路径 " and the folder.
std::string RecordPathRowText();
// The recording folder in use (person.ini "recordpath").
std::string RecordPath();

// What switching an option does outside person.ini. The page fills
// setTopmost with the main window and its advertisement strip.
struct SysOptionActions {
    std::function<void(bool topmost)> setTopmost;
};

// Flips the row's stored value (0 to 6), then performs the row's action for
// the value just written; returns the new state. A value that could not be
// written is not acted on, and the old state is returned. Other rows do
// nothing and return false.
bool ToggleSysOption(int row, const SysOptionActions& actions);

// The start-up entry's path: the autostart folder, mSoftwareName and ".lnk"
// (written as a desktop entry); empty when there is no autostart folder.
std::string AutoStartLinkPath();
// Creates or removes the start-up entry that starts this program.
void SetAutoStart(bool on);

// Stores a folder chosen for recordings; an empty choice (cancelled) changes
// nothing. Returns true when stored (false too when it could not be written).
bool StoreRecordPath(const std::string& folder);
