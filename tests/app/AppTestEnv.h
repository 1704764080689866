// Points the program folder and the documents folder of the platform layer at
// test folders (TARVO_APP_DIR, TARVO_DOCUMENTS) and puts them back afterwards.
#pragma once

#include <cstdlib>
#include <map>
#include <string>

namespace tarvo_test {

class ScopedEnv {
public:
    void Set(const char* name, const std::string& value)
    {
        if (!m_saved.count(name)) {
            const char* old = std::getenv(name);
            m_saved[name] = old ? std::make_pair(true, std::string(old)) : std::make_pair(false, std::string());
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        for (auto& [name, old] : m_saved) {
            if (old.first)
                setenv(name.c_str(), old.second.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::pair<bool, std::string>> m_saved;
};

inline std::string FixtureDir(const std::string& name)
{
    return std::string(TARVO_SOURCE_ROOT) + "/tests/app/fixtures/" + name;
}

} // namespace tarvo_test
