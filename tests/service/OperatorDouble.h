// The operator double (tools/operator/double.py) for one test: started in
// SetUp with a short time-to-live, stopped in TearDown. Knobs and request
// records go through its control endpoint.
#pragma once

#include "service/ZQNet.h"
#include "tests/TempDir.h"

#include <json/json.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace servicetest {

class OperatorDouble {
public:
    // Starts the double without the SIP peers; false when it did not come up.
    bool Start()
    {
        const std::string cmd = std::string("python3 ") + TARVO_SOURCE_ROOT +
                                "/tools/operator/double.py start --ttl 120 --no-sip-peers --state-dir " +
                                m_dir.Path() + " > " + m_dir.File("start.out") + " 2>&1";
        if (std::system(cmd.c_str()) != 0)
            return false;
        std::ifstream in(m_dir.File("state.json"));
        Json::CharReaderBuilder b;
        std::string errors;
        m_started = Json::parseFromStream(b, in, &m_state, &errors);
        return m_started;
    }
    void Stop()
    {
        if (!m_started)
            return;
        const std::string cmd = std::string("python3 ") + TARVO_SOURCE_ROOT +
                                "/tools/operator/double.py stop --state-dir " + m_dir.Path() + " > /dev/null 2>&1";
        [[maybe_unused]] int rc = std::system(cmd.c_str());
        m_started = false;
    }
    ~OperatorDouble() { Stop(); }

    const Json::Value& State() const { return m_state; }
    std::string Url(const char* name) const { return m_state["urls"][name].asString(); }

    Json::Value Control(bool post, const std::string& path, const Json::Value& body = Json::Value())
    {
        ZQNet net;
        std::string answer;
        std::string text = post ? Json::writeString(Json::StreamWriterBuilder(), body) : "";
        if (net.Request(answer, post, Url("control") + path, text) != kNetOk)
            return Json::Value();
        Json::Value out;
        std::istringstream s(answer);
        Json::CharReaderBuilder b;
        std::string errors;
        Json::parseFromStream(b, s, &out, &errors);
        return out;
    }
    bool Knobs(const std::string& json)
    {
        Json::Value v;
        std::istringstream s(json);
        Json::CharReaderBuilder b;
        std::string errors;
        return Json::parseFromStream(b, s, &v, &errors) && !Control(true, "/knobs", v).isNull();
    }
    // The API records for one path, oldest first.
    Json::Value Requests(const std::string& path) { return Control(false, "/requests?kind=api&path=" + path); }

private:
    tarvo_test::TempDir m_dir;
    Json::Value m_state;
    bool m_started = false;
};

} // namespace servicetest
