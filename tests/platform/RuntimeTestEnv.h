// Points the per-user runtime folder at a fresh temporary folder for one test.
#pragma once

#include "tests/TempDir.h"

#include <cstdlib>
#include <string>

namespace tarvo_test {

class RuntimeEnv {
public:
    RuntimeEnv()
    {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        m_hadOld = old != nullptr;
        if (old)
            m_old = old;
        setenv("XDG_RUNTIME_DIR", m_dir.Path().c_str(), 1);
    }
    ~RuntimeEnv()
    {
        if (m_hadOld)
            setenv("XDG_RUNTIME_DIR", m_old.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
    const TempDir& Dir() const { return m_dir; }

private:
    TempDir m_dir;
    std::string m_old;
    bool m_hadOld = false;
};

} // namespace tarvo_test
