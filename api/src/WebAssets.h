#pragma once

#include <cstddef>

namespace Api {

// A console file built into the program (generated from api/web at build time).
struct WebAsset {
    const char* path; // "/index.html"
    const char* contentType;
    const unsigned char* data;
    std::size_t size;
};

extern const WebAsset kWebAssets[];
extern const std::size_t kWebAssetCount;

} // namespace Api
