#pragma once

// Watches one heap block: tells whether it has been handed back to
// operator delete since watch() was called.
namespace FreeWatch {
void watch(const void* block);
bool freed();
} // namespace FreeWatch
