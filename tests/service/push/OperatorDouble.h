// The operator test double (tools/operator/double.py) for the push and
// download tests: started once per test program on loopback ports, stopped
// at exit; its control endpoint is reached with a small HTTP/1.0 client.
// Every wait here is bounded.
#pragma once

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

inline Json::Value ParseJson(const std::string& text)
{
    Json::CharReaderBuilder builder;
    Json::Value root;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    return root;
}

inline std::string WriteJson(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// One HTTP/1.0 exchange with 127.0.0.1:port; the answer's body ("" on failure).
inline std::string HttpExchange(int port, const std::string& method, const std::string& path,
                                const std::string& body = {})
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return {};
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return {};
    }
    std::string request = method + " " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n";
    if (!body.empty())
        request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    request += "\r\n" + body;
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    ssize_t n;
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0)
        answer.append(buffer, static_cast<size_t>(n));
    close(fd);
    const size_t headEnd = answer.find("\r\n\r\n");
    return headEnd == std::string::npos ? std::string() : answer.substr(headEnd + 4);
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
