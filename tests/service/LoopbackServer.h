// A scripted HTTP server on 127.0.0.1 for the transport and task tests: the
// n-th connection gets the n-th reply (the last one repeats). It records every
// request it read. Every wait is bounded; the destructor stops and joins.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "tests/TimeScale.h"

namespace servicetest {

struct Reply {
    enum Kind {
        kText,   // send text, then close
        kHold,   // send text, then keep the connection open and silent until the server stops
        kClose,  // read the request, close without a byte
    };
    Kind kind = kText;
    std::string text;
    // Runs on the server's thread once the request is read, before the
    // answer goes: what happens while the client waits for its answer.
    std::function<void()> whileWaiting;

    static Reply Json(const std::string& body)
    {
        return {kText, "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n" + body, {}};
    }
    static Reply Raw(const std::string& text) { return {kText, text, {}}; }
    static Reply Hold(const std::string& text = "") { return {kHold, text, {}}; }
    static Reply Close() { return {kClose, "", {}}; }
    Reply WhileWaiting(std::function<void()> f) &&
    {
        whileWaiting = std::move(f);
        return std::move(*this);
    }
};

class LoopbackServer {
public:
    explicit LoopbackServer(std::vector<Reply> replies) : m_replies(std::move(replies))
    {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(m_listen, 64) != 0)
            std::abort();
        socklen_t len = sizeof addr;
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::jthread([this](std::stop_token stop) { Serve(stop); });
    }
    ~LoopbackServer()
    {
        m_thread.request_stop();
        m_thread.join();
        for (int fd : m_held)
            close(fd);
        close(m_listen);
    }

    int Port() const { return m_port; }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_requests;
    }
    size_t Connections() { return Requests().size(); }

private:
    void Serve(std::stop_token stop)
    {
        size_t n = 0;
        while (!stop.stop_requested()) {
            pollfd p {m_listen, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            int fd = accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                continue;
            std::string request = ReadRequest(fd, stop);
            {
                std::lock_guard<std::mutex> g(m_lock);
                m_requests.push_back(request);
            }
            const Reply& r = m_replies[std::min(n, m_replies.size() - 1)];
            ++n;
            if (r.whileWaiting)
                r.whileWaiting();
            if (!r.text.empty())
                send(fd, r.text.data(), r.text.size(), MSG_NOSIGNAL);
            if (r.kind == Reply::kHold)
                m_held.push_back(fd);
            else
                close(fd);
        }
    }

    static std::string ReadRequest(int fd, const std::stop_token& stop)
    {
        std::string text;
        size_t want = std::string::npos;
        const auto deadline = std::chrono::steady_clock::now() + tarvo_test::Scaled(std::chrono::seconds(5));
        while (!stop.stop_requested() && std::chrono::steady_clock::now() < deadline) {
            if (want != std::string::npos && text.size() >= want)
                break;
            pollfd p {fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            char buf[4096];
            ssize_t got = recv(fd, buf, sizeof buf, 0);
            if (got <= 0)
                break;
            text.append(buf, static_cast<size_t>(got));
            size_t end = text.find("\r\n\r\n");
            if (end != std::string::npos && want == std::string::npos) {
                size_t body = 0;
                size_t cl = text.find("Content-Length: ");
                if (cl != std::string::npos && cl < end)
                    body = std::strtoul(text.c_str() + cl + 16, nullptr, 10);
                want = end + 4 + body;
            }
        }
        return text;
    }

    std::vector<Reply> m_replies;
    int m_listen = -1;
    int m_port = 0;
    std::mutex m_lock;
    std::vector<std::string> m_requests; // guarded by m_lock
    std::vector<int> m_held;             // server thread only until the join
    std::jthread m_thread;
};

} // namespace servicetest
