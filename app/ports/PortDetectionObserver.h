#pragma once

#include <string>

// Where a detection run reports what the operator sees. Called on the
// detection's own thread; a window implementation queues onto its thread.
class PortDetectionObserver {
public:
    virtual ~PortDetectionObserver() = default;
    virtual void setTitle(const std::string& title) = 0;
    virtual void setProgress(int position) = 0;
    // A modem answered: the two texts of its result row.
    virtual void addFoundRow(const std::string& portText, const std::string& rateText) = 0;
};
