#pragma once

#include <QStringList>

// The serial devices present: the stable /dev/serial/by-id names first (they
// survive a re-plug), then the USB, ACM and built-in ports by number.
class SerialDeviceList {
public:
    static QStringList find();
};
