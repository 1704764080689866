// A tiny HTTP/1.0 page server on 127.0.0.1 for the web view tests: fixed
// pages by path, 404 for the rest, one request per connection. Its thread
// polls with a short time-out and stops with its stop token.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The page map and the request log are shared between the test thread and the serving thread, and
// are only touched under m_lock.
class PageServer {
public:
    // The address keeps port 0, so the kernel picks a free port and getsockname reads it back into
    // m_port.
    PageServer() {
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        listen(m_listen, 16);
        // The thread starts last, after the socket is listening and m_port is known.
        m_thread = std::jthread([this](std::stop_token stop) { Serve(stop); });
    }
    // The stop is seen within one 20 ms poll. The listening socket is closed only after the thread
    // has finished with it.
    ~PageServer() {
        m_thread.request_stop();
        m_thread.join();
        close(m_listen);
    }

    void Page(const std::string& path, const std::string& html) {
        std::lock_guard lock(m_lock);
        m_pages[path] = html;
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    // Returns a copy, so the caller reads it without holding the lock.
    std::vector<std::string> Requests() {
        std::lock_guard lock(m_lock);
        return m_requests;
    }

private:
    void Serve(std::stop_token stop) {
        while (!stop.stop_requested()) {
            pollfd p{m_listen, POLLIN, 0};
            // The short time-out lets the loop check the stop token about every 20 ms while idle.
            if (poll(&p, 1, 20) <= 0) continue;
            const int c = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            std::string request;
            char buf[2048];
            // Reads for up to 50 polls of 20 ms, about a second, until the blank line that ends
            // the headers. A request body is not read.
            for (int i = 0; i < 50 && request.find("\r\n\r\n") == std::string::npos; ++i) {
                pollfd q{c, POLLIN, 0};
                if (poll(&q, 1, 20) <= 0) continue;
                const ssize_t n = recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, static_cast<size_t>(n));
            }
            // The path is the text between the first two spaces, e.g. "GET /a.html HTTP/1.0" gives
            // "/a.html". A request without two spaces is served as "/".
            const size_t sp1 = request.find(' ');
            const size_t sp2 = request.find(' ', sp1 + 1);
            std::string path = sp1 == std::string::npos || sp2 == std::string::npos
                                   ? std::string("/")
                                   : request.substr(sp1 + 1, sp2 - sp1 - 1);
            std::string answer;
            {
                std::lock_guard lock(m_lock);
                // Every request is logged, including those answered with 404.
                m_requests.push_back(path);
                auto it = m_pages.find(path);
                const bool found = it != m_pages.end();
                const std::string body = found ? it->second : std::string("<html><body>missing</body></html>");
                answer = std::string(found ? "HTTP/1.0 200 OK\r\n" : "HTTP/1.0 404 Not Found\r\n") +
                         "Content-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
                         "\r\nConnection: close\r\n\r\n" + body;
            }
            size_t sent = 0;
            // Loops over partial sends. MSG_NOSIGNAL keeps a peer that has gone from raising
            // SIGPIPE.
            while (sent < answer.size()) {
                const ssize_t n = send(c, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            // One response per connection, as the Connection: close header says.
            close(c);
        }
    }

    int m_listen = -1;
    int m_port = 0;
    std::mutex m_lock;
    std::map<std::string, std::string> m_pages;  // path -> HTML (UTF-8)
    std::vector<std::string> m_requests;         // paths asked for, in order
    std::jthread m_thread;
};
