// Intrusive reference counting for scene objects (nodes, actions, textures, listeners).
// A RefPtr keeps an object alive; a parent keeps its children alive. Game code never deletes
// a Ref: the last RefPtr to let go does.
#pragma once

#include <cassert>
#include <cstddef>
#include <utility>

namespace eng {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain() { ++m_refs; }
    /// Drops one reference; the object destroys itself when none is left.
    void release()
    {
        assert(m_refs > 0);
        if (--m_refs == 0) {
            delete this;
        }
    }
    int referenceCount() const { return m_refs; }

protected:
    Ref() = default;
    virtual ~Ref() = default;

private:
    int m_refs = 0; ///< a new object has no owner until the first RefPtr takes it
};

template <class T> class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) { }
    /// Takes a reference on `p` (a fresh object starts at 0, so this makes it 1).
    explicit RefPtr(T* p)
        : m_p(p)
    {
        if (m_p)
            m_p->retain();
    }
    RefPtr(const RefPtr& o)
        : RefPtr(o.m_p)
    {
    }
    RefPtr(RefPtr&& o) noexcept
        : m_p(std::exchange(o.m_p, nullptr))
    {
    }
    template <class U>
    RefPtr(const RefPtr<U>& o)
        : RefPtr(static_cast<T*>(o.get()))
    {
    }
    template <class U>
    RefPtr(RefPtr<U>&& o) noexcept
        : m_p(o.detach())
    {
    }
    ~RefPtr() { reset(); }

    RefPtr& operator=(RefPtr o) noexcept
    {
        std::swap(m_p, o.m_p);
        return *this;
    }

    void reset()
    {
        if (T* p = std::exchange(m_p, nullptr))
            p->release();
    }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    /// Gives up the reference without releasing it (for moves between pointer types).
    T* detach() { return std::exchange(m_p, nullptr); }

    friend bool operator==(const RefPtr& a, const RefPtr& b) { return a.m_p == b.m_p; }
    friend bool operator==(const RefPtr& a, std::nullptr_t) { return a.m_p == nullptr; }
    friend bool operator==(const RefPtr& a, const T* b) { return a.m_p == b; }

private:
    T* m_p = nullptr;
};

/// Creates a counted object: `auto node = makeRef<Node>();`
template <class T, class... Args> RefPtr<T> makeRef(Args&&... args)
{
    return RefPtr<T>(new T(std::forward<Args>(args)...));
}

/// Wraps an existing object (for example `this`) in a new owning pointer.
template <class T> RefPtr<T> refOf(T* p)
{
    return RefPtr<T>(p);
}

/// static_cast between RefPtrs; dynamic_cast version returns none on mismatch.
template <class T, class U> RefPtr<T> staticRefCast(const RefPtr<U>& p)
{
    return RefPtr<T>(static_cast<T*>(p.get()));
}
template <class T, class U> RefPtr<T> dynamicRefCast(const RefPtr<U>& p)
{
    return RefPtr<T>(dynamic_cast<T*>(p.get()));
}

} // namespace eng
