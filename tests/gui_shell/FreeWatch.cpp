#include "FreeWatch.h"

#include <atomic>
#include <cstdlib>
#include <new>

// This program's operator new/delete: plain malloc/free, with a look at every
// freed block so a test can see that a record it never owned was freed.
namespace {
std::atomic<const void*> watched{nullptr};
std::atomic<bool> watchedFreed{false};

void* allocate(std::size_t size) {
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void release(void* p) noexcept {
    if (p && p == watched.load())
        watchedFreed.store(true);
    std::free(p);
}
} // namespace

namespace FreeWatch {
void watch(const void* block) {
    watchedFreed.store(false);
    watched.store(block);
}
bool freed() {
    return watchedFreed.load();
}
} // namespace FreeWatch

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}
