// A value that several threads write: every access takes its lock, and reads
// hand out a copy, so nobody holds a reference into a value another thread is
// replacing.
#pragma once

#include <mutex>
#include <utility>

template <class T>
class Guarded {
public:
    Guarded() = default;
    explicit Guarded(T v) : m_value(std::move(v)) {}
    // Moving hands over a copy of the value, taken under the other's lock and
    // stored under this one's: a record of Guarded values can be replaced
    // whole while other threads use its members one by one.
    Guarded(Guarded&& other) : m_value(other.Get()) {}
    Guarded& operator=(Guarded&& other)
    {
        if (this != &other)
            Set(other.Get());
        return *this;
    }

    T Get() const
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_value;
    }
    void Set(T v)
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_value = std::move(v);
    }
    // Read-modify-write under the lock; f must not call out to other locks.
    template <class F>
    void Update(F&& f)
    {
        std::lock_guard<std::mutex> g(m_lock);
        f(m_value);
    }

private:
    mutable std::mutex m_lock;
    T m_value {};
};
