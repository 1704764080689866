// The operator test double (tools/operator/double.py) for the push and
// download tests: started once per test program on loopback ports, stopped
// at exit; its control endpoint is reached with a small HTTP/1.0 client.
// Every wait here is bounded.
#pragma once

#include "tests/LoopbackHttp.h"
#include "tests/TempDir.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace pushtest {

using tarvo_test::HttpExchange;
using tarvo_test::ParseJson;

inline constexpr std::chrono::milliseconds kBound{15000}; // longest wait of any step

// Polls pred every 5 ms until it holds or the bound passes.
inline bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds bound = kBound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline std::string WriteJson(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

class OperatorDouble {
public:
    // The double of this test program, started on first use.
    static OperatorDouble& Get()
    {
        static OperatorDouble instance;
        return instance;
    }

    bool ok() const { return m_ok; }
    const Json::Value& state() const { return m_state; }
    int Port(const char* name) const { return m_state["ports"][name].asInt(); }

    Json::Value Control(const std::string& method, const std::string& path, const Json::Value& body = {})
    {
        return ParseJson(HttpExchange(Port("control"), method, path, body.isNull() ? "" : WriteJson(body)));
    }
    void Reset() { Control("POST", "/reset"); }
    // The push records of one event ("login", "heartbeat", "logout", "connect" ...).
    Json::Value PushRecords(const std::string& event)
    {
        Json::Value out(Json::arrayValue);
        for (const Json::Value& r : Control("GET", "/requests?kind=push"))
            if (r["event"].asString() == event)
                out.append(r);
        return out;
    }
    int CountPush(const std::string& event) { return static_cast<int>(PushRecords(event).size()); }

private:
    OperatorDouble()
    {
        m_script = std::string(TARVO_SOURCE_ROOT) + "/tools/operator/double.py";
        const std::string command = "python3 " + m_script + " start --state-dir " + m_dir.Path() +
                                    " --ttl 600 --no-sip-peers > " + m_dir.File("start.out") + " 2>&1";
        m_ok = std::system(command.c_str()) == 0;
        if (m_ok) {
            std::ifstream in(m_dir.File("state.json"));
            std::stringstream text;
            text << in.rdbuf();
            m_state = ParseJson(text.str());
            m_ok = m_state.isObject();
        }
    }
    ~OperatorDouble()
    {
        const std::string command = "python3 " + m_script + " stop --state-dir " + m_dir.Path() + " > /dev/null 2>&1";
        (void)std::system(command.c_str());
    }

    tarvo_test::TempDir m_dir; // state folder, removed after the stop
    std::string m_script;
    bool m_ok = false;
    Json::Value m_state;
};

} // namespace pushtest
