#pragma once

namespace Common {

// Base of every process-wide object: the constructor records the instance,
// getSingleton() hands it out. Each singleton is created once, explicitly.
template <typename T> class Singleton {
public:
    Singleton() { instance_ = static_cast<T*>(this); }
    virtual ~Singleton() {
        // Clearing only our own registration keeps a later lookup from
        // reaching a destroyed object.
        if (instance_ == static_cast<T*>(this))
            instance_ = nullptr;
    }
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    static T& getSingleton() { return *instance_; }
    static T* getSingletonPtr() { return instance_; }

private:
    static inline T* instance_ = nullptr;
};

} // namespace Common
