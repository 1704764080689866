#include "app/ZQValue.h"
#include "shell/CommandLine.h"
#include "shell/VIVUvivAzi.h"
#include "app/zqlog.h"
#include "platform/Ini.h"
#include "platform/Paths.h"
#include "tests/shell/ShellTestEnv.h"
#include "tests/TimeScale.h"

#include <condition_variable>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>
#include <sstream>
#include <vector>

namespace {

// Log lines without their time prefix.
std::vector<std::string> LogLines(const std::string& path)
{
    std::string all;
    platform::ReadFile(path, all);
    std::vector<std::string> lines;
    std::istringstream in(all);
    std::string line;
    while (std::getline(in, line)) {
        // getline splits on '\n' only, so the '\r' of each "\r\n" ending is removed here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Drops the 22-character "[YYYY-MM-DD hh:mm:ss] " prefix; shorter lines are kept whole.
        lines.push_back(line.size() > 22 ? line.substr(22) : line);
    }
    return lines;
}

// Steps that record their calls.
struct Recorder {
    std::vector<std::string> calls;
    ShellSteps Steps()
    {
        ShellSteps s;
        // Each step records its call and returns a fixed code; the distinct codes 3, -1 and 5
        // reappear as "ret=" values in the log, showing which step's result each line reports.
        s.zqaction_load = [this](const std::string& p) { return Note("zqaction_load " + p, 3); };
        s.write_position = [this](const std::string& p) { return Note("write_position " + p, 9); };
        s.zqlocation_init = [this](const std::string& p) { return Note("zqlocation_init " + p, -1); };
        s.zqerrlog_load = [this](const std::string& p) {
            // Leaves errlog.dat behind so the tests can see the shell delete it on a normal end.
            platform::WriteFileAtomic(p, "records"); // errlog.dat, as left by a crashed run
            return Note("zqerrlog_load " + p, 0);
        };
        s.zqphone_init = [this](const std::string& brand, const std::string& version, std::string& sipv) {
            // sipv is an out-parameter; this value must reach gValue.mSipVersion and the
            // zqphone_init log line.
            sipv = "selka-1.2";
            return Note("zqphone_init " + brand + " " + version, 0);
        };
        s.zqskin_load = [this] { return Note("zqskin_load", 0); };
        s.zqphone_uninit = [this] { return Note("zqphone_uninit", 0); };
        s.zqlocation_uninit = [this] { Note("zqlocation_uninit", 0); };
        s.zqaction_save = [this] { return Note("zqaction_save", 5); };
        s.zqerrlog_clear = [this] { Note("zqerrlog_clear", 0); };
        s.StartPlatformServices = [this] { return Note("StartPlatformServices", 0); };
        s.StopPlatformServices = [this] { Note("StopPlatformServices", 0); };
        s.ShowMessage = [this](const std::string& t) { Note("ShowMessage " + t, 0); };
        s.RunUpdateDialog = [this] { return Note("RunUpdateDialog", 0); };
        s.RunMainWindow = [this] { return Note("RunMainWindow", 0); };
        return s;
    }
    // Returns ret so each step can record itself and give its result in one expression.
    int Note(const std::string& what, int ret)
    {
        calls.push_back(what);
        return ret;
    }
};

// Ends with nullptr as main's argv does; with argc 1 there is no command-line tail.
const char* kArgv0[] = {"tarvo", nullptr};

} // namespace

TEST(Shell, StartUpAndShutdownRunTheirStepsInOrderAndLogEach)
{
    tarvo_test::ShellEnv env;
    Recorder rec;
    {
        VIVUvivAzi app(rec.Steps());
        // InitInstance returns false even on a normal run, because the main window runs inside it
        // and ends before it returns.
        EXPECT_FALSE(app.InitInstance(1, kArgv0));
        EXPECT_TRUE(app.IsFirstInstance());
        EXPECT_EQ(gValue.mSipVersion, "selka-1.2");
        // ExitInstance gives 0 although zqaction_save returned 5 and the log's goodbye line
        // carries ret=5.
        EXPECT_EQ(app.ExitInstance(), 0);
    }
    std::string data = env.DataFolder();
    EXPECT_EQ(rec.calls, (std::vector<std::string>{
                             "StartPlatformServices",
                             "zqaction_load " + data + "action.dat",
                             "write_position " + data + "position.dat",
                             "zqlocation_init " + data + "position.dat",
                             "zqerrlog_load " + data + "errlog.dat",
                             "zqphone_init demo 2.1.0.7",
                             "zqskin_load",
                             "RunMainWindow",
                             "zqphone_uninit",
                             "zqlocation_uninit",
                             "zqaction_save",
                             "zqerrlog_clear",
                             "StopPlatformServices",
                         }));
    std::string stars41(41, '*'), stars53(53, '*');
    // zqsyscfg_init and zqsyscfg_save are logged though Recorder has no step for them, while
    // write_position and zqskin_load are called but not logged.
    EXPECT_EQ(LogLines(data + "log/log.log"), (std::vector<std::string>{
                                                  "zqmini:" + stars41 + "start" + stars53,
                                                  "zqmini:zqvalue reset",
                                                  "zqmini:ret=3, zqaction_load",
                                                  "zqmini:ret=-1, zqlocation_init",
                                                  "zqmini:ret=0, zqerrlog_load",
                                                  "zqmini:ret=0, zqsyscfg_init",
                                                  "zqmini:ret=0, zqphone_init sp_version:selka-1.2",
                                                  "zqmini:ret=0, zqphone_uninit",
                                                  "zqmini:ret=0, zqsyscfg_save",
                                                  "zqmini:ret=0, zqlocation_uninit",
                                                  "zqmini:ret=5, zqaction_save",
                                                  "zqmini:ret=5, goodbye",
                                              }));
    // The recorded zqerrlog_clear deletes nothing, so the shell itself removes the file written by
    // zqerrlog_load.
    EXPECT_FALSE(platform::FileExists(data + "errlog.dat")) << "errlog.dat survives only an abnormal end";

    // The log is closed: a late line from some thread is dropped, not written.
    zqlog_write("late");
    // Still 12 lines: the write after shutdown added nothing.
    EXPECT_EQ(LogLines(data + "log/log.log").size(), 12u);

    // The lock went with the instance.
    platform::SingleInstance again("demo");
    // A fresh lock for the same brand comes out First only if the destroyed app released its lock.
    EXPECT_EQ(again.Acquire(), platform::SingleInstance::Role::First);
}

TEST(Shell, SiblingProgramStartsHiddenWhenPresentAndIsNotWaitedFor)
{
    tarvo_test::ShellEnv env;
    std::string sibling = env.app.File(kSiblingProgram);
    // The script creates a file named after itself plus "-ran", so that file proves the sibling
    // really ran; mode 0755 makes it executable.
    platform::WriteFileAtomic(sibling, "#!/bin/sh\n: > \"$0-ran\"\n", 0755);
    Recorder rec;
    VIVUvivAzi app(rec.Steps());
    app.InitInstance(1, kArgv0);
    app.ExitInstance();
    // Waits in 10 ms steps up to 5 s times TimeScale, since ExitInstance returns without waiting
    // for the sibling.
    for (int i = 0; i < 500 * tarvo_test::TimeScale() && !platform::FileExists(env.app.File("Velmora-ran")); ++i)
        usleep(10 * 1000);
    EXPECT_TRUE(platform::FileExists(env.app.File("Velmora-ran")));
    errno = 0;
    // ECHILD from waitpid(-1) means this process has no child left, so the sibling was not left
    // unreaped.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "no child of ours is left to reap";
    EXPECT_EQ(errno, ECHILD);
}

// With no safe runtime folder there is no lock to take: the program runs
// unguarded, and its shutdown still runs (action log saved, errlog.dat gone).
TEST(Shell, WithoutALockTheProgramStillStartsAndShutsDown)
{
    tarvo_test::ShellEnv env;
    std::filesystem::create_directory(env.runtime.File("elsewhere"));
    // The runtime folder's tarvo entry is a symlink to a directory, so the lock is not taken:
    // mMutex exists but reports unlocked.
    std::filesystem::create_directory_symlink(env.runtime.File("elsewhere"), env.runtime.File("tarvo"));
    Recorder rec;
    VIVUvivAzi app(rec.Steps());
    app.InitInstance(1, kArgv0);
    EXPECT_TRUE(app.IsFirstInstance());
    ASSERT_NE(app.mMutex, nullptr);
    EXPECT_FALSE(app.mMutex->Locked());
    app.ExitInstance();
    EXPECT_NE(std::find(rec.calls.begin(), rec.calls.end(), "zqaction_save"), rec.calls.end());
    EXPECT_FALSE(platform::FileExists(env.DataFolder() + "errlog.dat"));
    // An empty target folder shows no lock file was created through the link.
    EXPECT_TRUE(std::filesystem::is_empty(env.runtime.File("elsewhere"))) << "nothing went through the planted link";
}

TEST(Shell, ForcedUpdateDialogRunsOnlyWhenTheBrandAllowsIt)
{
    struct Case {
        const char* update;
        const char* pcUpdate;
        const char* runs;
    } cases[] = {
        {"force", "1", "RunUpdateDialog"},
        {"force", "0", "RunMainWindow"},
        {"force", "", "RunMainWindow"},
        {"none", "1", "RunMainWindow"},
        {"", "1", "RunMainWindow"},
    };
    for (const Case& c : cases) {
        // The second argument gives the brand's pcUpdate; only update "force" together with
        // pcUpdate "1" picks the update dialog.
        tarvo_test::ShellEnv env("demo", c.pcUpdate);
        platform::CreateFolderPath(env.DataFolder());
        platform::IniWrite(env.DataFolder() + "system.ini", "system", "update", c.update);
        Recorder rec;
        VIVUvivAzi app(rec.Steps());
        app.InitInstance(1, kArgv0);
        app.ExitInstance();
        int windows = 0;
        for (const std::string& call : rec.calls)
            windows += (call == "RunUpdateDialog" || call == "RunMainWindow");
        // Exactly one of the two windows runs in every case, never both and never neither.
        EXPECT_EQ(windows, 1);
        EXPECT_NE(std::find(rec.calls.begin(), rec.calls.end(), c.runs), rec.calls.end())
            << c.update << " / " << c.pcUpdate;
    }
}

TEST(Shell, PlatformServiceFailureEndsWithNeitherStepList)
{
    tarvo_test::ShellEnv env;
    Recorder rec;
    ShellSteps steps = rec.Steps();
    // Only this step is replaced, returning 1 to make the platform start fail.
    steps.StartPlatformServices = [&rec] { return rec.Note("StartPlatformServices", 1); };
    VIVUvivAzi app(steps);
    EXPECT_FALSE(app.InitInstance(1, kArgv0));
    EXPECT_EQ(app.ExitInstance(), 1) << "a start that failed ends as a failure";
    // After this failure only the message follows: no data steps run, not even
    // StopPlatformServices.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"StartPlatformServices",
                                                   std::string("ShowMessage ") + "无法打开图形显示(DISPLAY),程序退出!"}));
    // No log file shows the failure comes before the log is opened.
    EXPECT_FALSE(platform::FileExists(env.DataFolder() + "log/log.log"));
    platform::SingleInstance again("demo");
    // The failed start left the lock free for the next one.
    EXPECT_EQ(again.Acquire(), platform::SingleInstance::Role::First);
}

TEST(Shell, WithoutABrandTheProgramSaysSoAndMakesNoFolder)
{
    // A bare start of the program file: its folder holds no appconfig.ini.
    tarvo_test::ShellEnv env("");
    // ShellEnv("") gives no brand at all.
    Recorder rec;
    {
        VIVUvivAzi app(rec.Steps());
        EXPECT_FALSE(app.InitInstance(1, kArgv0));
        EXPECT_EQ(app.ExitInstance(), 1) << "a start that could not work ends as a failure";
    }
    // Here StopPlatformServices does run, because the platform services had started.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"StartPlatformServices", std::string("ShowMessage ") + kNoBrand,
                                                   "StopPlatformServices"}));
    EXPECT_TRUE(std::filesystem::is_empty(env.docs.Path())) << "no \"My \" folder, nor any other";
}

// The second start inside the first one's main window (one process: the lock
// belongs to the open file, so the second object is refused it). Also the
// ThreadSanitizer case for the listener thread's hand-over.
TEST(Shell, SecondStartHandsItsCommandLineToTheRunningInstance)
{
    tarvo_test::ShellEnv env;
    std::mutex lock;
    std::condition_variable cv;
    std::vector<std::string> got;

    Recorder secondRec;
    ShellSteps steps;
    // Called on the listener thread, so got is guarded by the mutex and the condition variable
    // signals the waiting main window.
    steps.OnSecondStart = [&](const std::string& text) {
        std::lock_guard<std::mutex> g(lock);
        got.push_back(text);
        cv.notify_all();
    };
    steps.RunMainWindow = [&] {
        // Both second starts run while the first instance holds the lock inside its main window;
        // the empty argument is passed as argc 1, so no tail is handed over.
        for (const char* arg : {"\"abc\"", ""}) {
            const char* argv[] = {"tarvo", arg, nullptr};
            VIVUvivAzi second(secondRec.Steps());
            EXPECT_FALSE(second.InitInstance(*arg ? 2 : 1, argv));
            EXPECT_FALSE(second.IsFirstInstance());
            // A refused second start keeps no mutex object, unlike the unlocked one in the
            // runtime-link case.
            EXPECT_EQ(second.mMutex, nullptr);
            EXPECT_EQ(second.ExitInstance(), 0);
        }
        std::unique_lock<std::mutex> g(lock);
        // The predicate form also catches hand-overs that arrived before the wait; the wait gives
        // up after 5 s times the time scale.
        cv.wait_for(g, tarvo_test::Scaled(std::chrono::seconds(5)), [&] { return got.size() >= 2; });
        return 0;
    };
    VIVUvivAzi first(steps);
    first.InitInstance(1, kArgv0);
    first.ExitInstance();
    // The first instance receives "abc" with the quotes already stripped, then the empty text.
    EXPECT_EQ(got, (std::vector<std::string>{"abc", ""}));
    EXPECT_TRUE(secondRec.calls.empty()) << "a second start starts nothing and shuts nothing down";
}

TEST(CommandLine, TailIsJoinedAndOnlyAMatchingPairOfQuotesIsRemoved)
{
    struct Case {
        std::vector<const char*> args;
        std::string want;
    } cases[] = {
        {{}, ""},
        {{"\"abc\""}, "abc"},
        {{"abc"}, "abc"}, // unquoted: nothing is cut off
        {{"\"abc"}, "\"abc"},
        {{"abc\""}, "abc\""},
        {{"\""}, "\""},
        {{"\"\""}, ""},
        {{"\"a", "b\""}, "a b"},
        {{"call", "10086"}, "call 10086"},
        {{reinterpret_cast<const char*>(u8"\"中\"")}, "中"}, // UTF-8 from the system, GBK inside
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"tarvo"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.push_back(nullptr);
        // argc excludes the trailing nullptr; the tail joins argv[1] onward with single spaces,
        // and quotes go only when the first and last characters are both '"' in a string of at
        // least two characters, so "\"" stays and "\"a b\"" becomes "a b".
        EXPECT_EQ(StripMatchingQuotes(CommandLineTail(static_cast<int>(argv.size()) - 1, argv.data())), c.want);
    }
}
