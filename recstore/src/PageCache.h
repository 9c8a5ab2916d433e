#pragma once

#include <map>
#include <set>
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
        // Pages whose bounds are relative to what the user saw before the last
        // change (the page on screen then, and pages stepped to from it): good
        // for next and previous, not for counting far jumps from.
        std::set<int> relative;
        int readRelative = -1; // the page being read steps from a relative one
    };
    struct Count {
        Version version{-1, -1};
        int rows = 0;
        // The newest and oldest ID of the rows, read when first needed for
        // this version (endsRead).
        bool endsRead = false;
        long long newest = 0;
        long long oldest = 0;
    };

    std::unordered_map<std::string, Pages> pages;
    std::unordered_map<std::string, Count> counts;
};

} // namespace DataMag
