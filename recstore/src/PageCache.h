#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <utility>

namespace DataMag {

// What one connection knows about the list pages it has read: boundary IDs
// of shown pages and row counts, each with the database version it holds for.
struct PageCache {
    using Version = std::pair<long long, long long>; // data_version, own changes

    struct Pages {
        Version version{-1, -1};
        std::map<int, std::pair<long long, long long>> bounds; // page: newest, oldest ID
        int lastShown = -1;
    };
    struct Count {
        Version version{-1, -1};
        int rows = 0;
    };

    std::unordered_map<std::string, Pages> pages;
    std::unordered_map<std::string, Count> counts;
};

} // namespace DataMag
