#pragma once

namespace Common {

// Base of every process-wide object: the constructor records the instance,
// getSingleton() hands it out. Each singleton is created once, explicitly.
template <typename T> class Singleton {
public:
    // The base is recorded as it is: a cast to T here, before T is built,
    // is undefined; the cast waits for the lookups.
    Singleton() { instance_ = this; }
    virtual ~Singleton() {
        // Clearing only our own registration keeps a later lookup from
        // reaching a destroyed object.
        if (instance_ == this)
            instance_ = nullptr;
    }
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    static T& getSingleton() { return *getSingletonPtr(); }
    static T* getSingletonPtr() { return static_cast<T*>(instance_); }

private:
    static inline Singleton* instance_ = nullptr;
};

} // namespace Common
