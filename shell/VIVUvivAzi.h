// The application object: owns the life of the process.
//
// InitInstance: the product name and brand id from appconfig.ini; the brand's
// single-instance lock. A second start hands its command line to the running
// instance and ends. The first starts the platform services, runs
// zqmini_init, starts the sibling program hidden, and runs one modal window:
// the forced-update dialog when system.ini says update=force and the brand
// switch pc_update is "1", else the main window. ExitInstance: zqmini_uninit,
// the platform services, the lock - only in the instance that started up.
// When the platform services cannot start (no display), the start-up failure
// text is shown (on stderr, and in a box where one can appear) and the
// program ends with a failure code; the same with its own text when
// appconfig.ini names no brand (no folder is made for an empty brand).
//
// Everything here runs on the UI thread; later starts are delivered on the
// single-instance listener thread to ShellSteps::OnSecondStart.
#pragma once

#include "shell/ShellSteps.h"
#include "platform/SingleInstance.h"

#include <memory>
#include <string>

// The sibling program, started hidden from the program folder at every start.
inline constexpr const char* kSiblingProgram = "Velmora";
// Shown when the platform services cannot start.
extern const char* const kPlatformStartFailed;
// Shown when the program folder's appconfig.ini names no brand: the program
// would have no data folder of its own, no service and no sign-in.
extern const char* const kNoBrand;

class VIVUvivAzi {
public:
    explicit VIVUvivAzi(ShellSteps steps = {});
    ~VIVUvivAzi();
    VIVUvivAzi(const VIVUvivAzi&) = delete;
    VIVUvivAzi& operator=(const VIVUvivAzi&) = delete;

    // argv as main received it. Returns false in every case: the program's
    // main loop is the modal loop of the window it ran, not a loop of its own.
    bool InitInstance(int argc, const char* const* argv);
    // Shuts down what InitInstance started; returns the process exit code:
    // 0, or 1 when the platform services could not start or no brand is set.
    int ExitInstance();

    // True when this process took the brand's lock (or ran unguarded because no
    // lock could be had); false in a second start.
    bool IsFirstInstance() const { return m_first; }

    // The single-instance lock; null in a second start and after release.
    std::unique_ptr<platform::SingleInstance> mMutex;

private:
    ShellSteps m_steps;
    bool m_first = false;
    bool m_servicesStarted = false; // stands in for the GDI+ token
    bool m_miniRan = false;         // zqmini_init ran: zqmini_uninit is due
    bool m_startFailed = false;     // the platform services could not start
};
