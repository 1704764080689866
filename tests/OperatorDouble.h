// The operator test double (tools/operator/double.py) for C++ tests: one
// class that starts it on loopback ports in its own state folder, reads its
// state.json, reaches its control endpoint over plain HTTP and stops it when
// it goes away. A test owns one for itself, for its suite, or shares the one
// of its program (ForProgram). Every wait is bounded.
#pragma once

#include "tests/LoopbackHttp.h"
#include "tests/TempDir.h"

#include <json/json.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace tarvo_test {

struct OperatorDoubleOptions {
    int ttlSeconds = 120; // the double ends itself after this long
    bool sipPeers = false; // the SIP registrar and peers beside the web services
    std::string extraArgs; // further switches for double.py start, e.g. "--min-expires 7200"
};

class OperatorDouble {
public:
    explicit OperatorDouble(OperatorDoubleOptions options = {}) : m_options(options) {}
    OperatorDouble(const OperatorDouble&) = delete;
    OperatorDouble& operator=(const OperatorDouble&) = delete;
    ~OperatorDouble() { Stop(); }

    // The double of this test program, started on first use, stopped at exit.
    static OperatorDouble& ForProgram()
    {
        static OperatorDouble instance({.ttlSeconds = 600, .sipPeers = false});
        [[maybe_unused]] static const bool started = instance.Start();
        return instance;
    }

    // Starts the double; false when it did not come up or left no state.
    bool Start()
    {
        std::string command = "python3 " + Script() + " start --ttl " + std::to_string(m_options.ttlSeconds) +
                              (m_options.sipPeers ? "" : " --no-sip-peers") +
                              (m_options.extraArgs.empty() ? "" : " " + m_options.extraArgs) + " --state-dir " + m_dir.Path() + " > " +
                              m_dir.File("start.out") + " 2>&1";
        m_running = true; // a half-started double is still stopped
        if (std::system(command.c_str()) != 0)
            return false;
        std::ifstream in(m_dir.File("state.json"));
        std::stringstream text;
        text << in.rdbuf();
        m_state = ParseJson(text.str());
        return ok();
    }
    void Stop()
    {
        if (!m_running)
            return;
        const std::string command = "python3 " + Script() + " stop --state-dir " + m_dir.Path() + " > /dev/null 2>&1";
        [[maybe_unused]] int rc = std::system(command.c_str());
        m_running = false;
    }

    bool ok() const { return m_state.isObject(); }
    // The state folder: state.json, the logs and the double's appconfig.ini.
    std::string Dir() const { return m_dir.Path(); }
    const Json::Value& State() const { return m_state; }
    std::string Url(const char* name) const { return m_state["urls"][name].asString(); }
    // A port of the state; index picks one of a list of ports (the echo peers).
    int Port(const char* name, int index = -1) const
    {
        const Json::Value& p = m_state["ports"][name];
        return index < 0 ? p.asInt() : p[index].asInt();
    }
    // What the start command printed, for failure output.
    std::string Log() const
    {
        std::ifstream in(m_dir.File("start.out"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // One exchange with the control endpoint; null when it did not answer.
    Json::Value Control(const std::string& method, const std::string& path, const Json::Value& body = {}) const
    {
        return ParseJson(ControlText(method, path, body.isNull() ? "" : WriteJson(body)));
    }
    // The same with the bodies as text ("" when it did not answer).
    std::string ControlText(const std::string& method, const std::string& path, const std::string& body = {}) const
    {
        return HttpExchange(Port("control"), method, path, body);
    }
    // Sets knobs given as JSON text; false when the text or the exchange fails.
    bool Knobs(const std::string& json)
    {
        const Json::Value v = ParseJson(json);
        return !v.isNull() && !Control("POST", "/knobs", v).isNull();
    }
    bool Reset() { return !Control("POST", "/reset").isNull(); }
    // The API records for one path, oldest first.
    Json::Value Requests(const std::string& path) { return Control("GET", "/requests?kind=api&path=" + path); }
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
    static std::string Script() { return std::string(TARVO_SOURCE_ROOT) + "/tools/operator/double.py"; }

    OperatorDoubleOptions m_options;
    TempDir m_dir; // state folder, removed after the stop
    Json::Value m_state;
    bool m_running = false;
};

} // namespace tarvo_test
