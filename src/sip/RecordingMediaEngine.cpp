/*
 * Stands in for the media engine in tests. Each interface call is appended by name to a list that
 * tests read with Calls and Has, and StartAudio also keeps its stream info for Starts. A small
 * state number moves as it would in an engine: Init sets 1, StartAudio 3, StopAudio 2 and Uninit
 * 0. Emit passes events to the callback stored by RegisterCallback; m_lock guards the lists and
 * state, and a second lock guards the callback.
 */
#include "src/sip/RecordingMediaEngine.h"

#include <algorithm>

void RecordingMediaEngine::Note(const std::string& what)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_calls.push_back(what);
}

int RecordingMediaEngine::Init()
{
    // Note takes m_lock itself and std::mutex is not recursive, so each method notes the call
    // before locking, never while it holds the guard.
    Note("Init");
    std::lock_guard<std::mutex> g(m_lock);
    m_state = 1;
    return 0;
}

int RecordingMediaEngine::Uninit()
{
    {
        // The callback is dropped under the lock Emit holds while delivering, so once this block
        // ends no event is in flight and none can reach the old callback.
        std::lock_guard<std::mutex> cb(m_callbackLock);
        m_callback = nullptr;
    }
    Note("Uninit");
    std::lock_guard<std::mutex> g(m_lock);
    m_state = 0;
    return 0;
}

int RecordingMediaEngine::RegisterCallback(MediaEventCallback callback)
{
    Note("RegisterCallback");
    std::lock_guard<std::mutex> cb(m_callbackLock);
    m_callback = std::move(callback);
    return 0;
}

int RecordingMediaEngine::StartAudio(const MediaStreamInfo& info)
{
    Note("StartAudio");
    std::lock_guard<std::mutex> g(m_lock);
    m_starts.push_back(info);
    m_state = 3;
    return 0;
}

int RecordingMediaEngine::StopAudio()
{
    Note("StopAudio");
    std::lock_guard<std::mutex> g(m_lock);
    // Only a started or stopped state falls back to 2; StopAudio right after Init leaves the state
    // at 1.
    if (m_state >= 2)
        m_state = 2;
    return 0;
}

int RecordingMediaEngine::StartRecord(const std::string& path, int type)
{
    Note("StartRecord " + path + " " + std::to_string(type));
    return recordResult;
}

int RecordingMediaEngine::StopRecord()
{
    Note("StopRecord");
    return 0;
}

int RecordingMediaEngine::SendDtmf(char key)
{
    // Recorded as one entry such as "SendDtmf 5", which is the form Has must be given.
    Note(std::string("SendDtmf ") + key);
    return 0;
}

// Not noted, so this call never shows in Calls.
int RecordingMediaEngine::GetVersion(std::string* version)
{
    *version = "z_v2.4.1";
    return 0;
}

int RecordingMediaEngine::GetState()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_state;
}

int RecordingMediaEngine::SetState(int state)
{
    Note("SetState " + std::to_string(state));
    std::lock_guard<std::mutex> g(m_lock);
    m_state = state;
    return 0;
}

// Unlike SetState, this leaves no entry in Calls.
void RecordingMediaEngine::SetStateForTest(int state)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_state = state;
}

bool RecordingMediaEngine::IsCodecSupported(const std::string&)
{
    // The engine carries every audio codec call signalling offers.
    return true;
}

int RecordingMediaEngine::SetPlayoutOnStart(int on)
{
    Note("SetPlayoutOnStart " + std::to_string(on));
    return 0;
}

int RecordingMediaEngine::RestartAudio()
{
    Note("RestartAudio");
    return 0;
}

void RecordingMediaEngine::Emit(int category, int code, const std::string& text)
{
    // The callback runs with this lock held, so it must not call RegisterCallback or Uninit on the
    // same thread.
    std::lock_guard<std::mutex> cb(m_callbackLock);
    if (m_callback)
        m_callback(category, code, text);
}

std::vector<std::string> RecordingMediaEngine::Calls() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_calls;
}

std::vector<MediaStreamInfo> RecordingMediaEngine::Starts() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_starts;
}

bool RecordingMediaEngine::Has(const std::string& call) const
{
    std::lock_guard<std::mutex> g(m_lock);
    return std::find(m_calls.begin(), m_calls.end(), call) != m_calls.end();
}
