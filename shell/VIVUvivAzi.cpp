#include "shell/VIVUvivAzi.h"

#include "shell/CommandLine.h"
#include "shell/zqmini.h"
#include "app/zqlog.h"
#include "app/zqsettings.h"
#include "platform/Paths.h"
#include "platform/Process.h"

#include <cerrno>

const char* const kPlatformStartFailed = "无法打开图形显示(DISPLAY),程序退出!";
const char* const kNoBrand = "程序文件夹中的appconfig.ini没有品牌标识(pc_software_brandid)!程序退出!";

VIVUvivAzi::VIVUvivAzi(ShellSteps steps) : m_steps(std::move(steps)) {}

VIVUvivAzi::~VIVUvivAzi()
{
    mMutex.reset();
}

bool VIVUvivAzi::InitInstance(int argc, const char* const* argv)
{
    // The running instance is reached through the brand's own channel, not
    // found by its window caption, so the product name is not needed here.
    std::string brandId;
    zqappcfg_read("pc_software_brandid", brandId);

    mMutex = std::make_unique<platform::SingleInstance>(brandId);
    if (mMutex->Acquire() == platform::SingleInstance::Role::Second) {
        // The running instance raises its window whether or not text comes
        // with it. Only a matching pair of quotes is taken off: a tail that
        // was not quoted arrives whole.
        std::string text = StripMatchingQuotes(CommandLineTail(argc, argv));
        mMutex->Send(text);
        mMutex.reset();
        m_first = false;
        return false;
    }
    m_first = true;
    // Listen at once, so that a start during our start-up is not refused;
    // OnSecondStart decides what to do while no window exists yet.
    mMutex->Listen([this](const std::string& text) {
        if (m_steps.OnSecondStart)
            m_steps.OnSecondStart(text);
    });

    if (m_steps.StartPlatformServices && m_steps.StartPlatformServices() != 0) {
        if (m_steps.ShowMessage)
            m_steps.ShowMessage(kPlatformStartFailed);
        m_startFailed = true;
        return false;
    }
    m_servicesStarted = true;

    // A program folder without the brand's appconfig.ini (a bare start of
    // the program file) has nothing to sign in to and no folder of its own:
    // it would make "My " in the documents folder and show an empty window.
    if (brandId.empty()) {
        if (m_steps.ShowMessage)
            m_steps.ShowMessage(kNoBrand);
        m_startFailed = true;
        return false;
    }

    zqmini_init(m_steps);
    m_miniRan = true;

    // The sibling program is started when it is there; one that is there
    // but did not run (not a program for this machine, a missing
    // interpreter) is logged, as nobody else would ever hear of it.
    const std::string sibling = platform::AppFolder() + "/" + kSiblingProgram;
    if (const int rc = platform::StartProcessHidden(sibling); rc != 0 && rc != ENOENT)
        zqlog_write("%s 无法启动 (errno %d)", kSiblingProgram, rc);

    std::string update, pcUpdate;
    zqsyscfg_read("update", update);
    zqappcfg_read("pc_update", pcUpdate);
    if (update == "force" && pcUpdate == "1") {
        if (m_steps.RunUpdateDialog)
            m_steps.RunUpdateDialog();
    } else if (m_steps.RunMainWindow) {
        m_steps.RunMainWindow();
    }
    return false;
}

int VIVUvivAzi::ExitInstance()
{
    if (!mMutex)
        return 0; // a second start: nothing was started
    // A program that could not start ends as a failure, for whoever started it.
    const int exitCode = m_startFailed ? 1 : 0;
    // No later start may reach a window that is gone.
    mMutex->StopListening();
    if (m_miniRan) {
        zqmini_uninit(m_steps);
        m_miniRan = false;
    }
    if (m_servicesStarted) {
        if (m_steps.StopPlatformServices)
            m_steps.StopPlatformServices();
        m_servicesStarted = false;
    }
    mMutex.reset();
    return exitCode;
}
