#pragma once
// The Firebird client's interfaces held with one owner each, and its status that throws.

#include <firebird/Interface.h>

#include <utility>

namespace db {

// The client library's entries (see ClientLibrary.h for where Windows finds it).
Firebird::IMaster* master();
long long portableInteger(const unsigned char* bytes, short length);

// A status vector that throws Firebird::FbException on error, disposed with its owner.
class Status
{
public:
    Status()
        : m_wrapper(master()->getStatus())
    {
    }
    ~Status() { m_wrapper.dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    Firebird::ThrowStatusWrapper* operator&() { return &m_wrapper; }

private:
    Firebird::ThrowStatusWrapper m_wrapper;
};

// Owns one reference to a Firebird interface. In Firebird 3 a successful commit, rollback, detach, free or close
// releases the interface itself: after such a call the owner must forget() the pointer, never release it again.
// That rule lives in the few places that make those calls (Connection, Transaction, Statement).
template <typename T>
class FbRef
{
public:
    FbRef() = default;
    explicit FbRef(T* p)
        : m_p(p)
    {
    }
    FbRef(const FbRef&) = delete;
    FbRef& operator=(const FbRef&) = delete;
    FbRef(FbRef&& other) noexcept
        : m_p(std::exchange(other.m_p, nullptr))
    {
    }
    FbRef& operator=(FbRef&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_p = std::exchange(other.m_p, nullptr);
        }
        return *this;
    }
    ~FbRef() { reset(); }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    // Drops our reference (the interface is discarded client-side; nothing is sent to the server).
    void reset(T* p = nullptr)
    {
        if (m_p) {
            if constexpr (requires(T * t) { t->release(); })
                m_p->release();
            else
                m_p->dispose(); // builders and status vectors are disposable, not counted
        }
        m_p = p;
    }
    // The interface released itself (after a successful commit, rollback, detach, free or close).
    void forget() { m_p = nullptr; }

private:
    T* m_p = nullptr;
};

} // namespace db
