// The engine's trace: a level filter, an optional file and an optional
// callback. Lines reach the callback without the header; the file gets
// time, level, module and id as well.
#pragma once

#include "media/voe/VoiceTypes.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace voe {

class TraceSink {
public:
    ~TraceSink();
    void SetFilter(unsigned mask);
    int SetFile(const char* path_gbk);
    void SetCallback(TraceCallback* callback);
    bool Enabled(int level) const;
    void Write(int level, int module, int id, const char* format, ...) __attribute__((format(printf, 5, 6)));
    void WriteText(int level, int module, int id, const std::string& text);

private:
    mutable std::mutex m_lock;
    unsigned m_filter = kTraceError | kTraceCritical | kTraceWarning | kTraceFailure; // levels kept
    std::FILE* m_file = nullptr;
    TraceCallback* m_callback = nullptr;
};

} // namespace voe
