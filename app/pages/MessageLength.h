#pragma once

#include <QString>

// How long a message is on the air. Every message goes out as UCS-2: up to 70
// UTF-16 units fit one message, longer texts go in parts of 67 units.
struct MessageLength {
    int units = 0;
    int parts = 0;

    static MessageLength of(const QString& text) {
        MessageLength length;
        length.units = static_cast<int>(text.size());
        if (length.units == 0)
            length.parts = 0;
        else if (length.units <= kSingleUnits)
            length.parts = 1;
        else
            length.parts = (length.units + kPartUnits - 1) / kPartUnits;
        return length;
    }

    static constexpr int kSingleUnits = 70;
    static constexpr int kPartUnits = 67;
};
