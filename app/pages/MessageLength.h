#pragma once

#include "engine/codec/PduCodec.h"

#include <QString>

// How long a message is on the air, counted as the engine will send it: a
// text of the GSM 7-bit alphabet in septets (160 in one message, parts of
// 153) when the settings allow it, any other text in UTF-16 units (70 in one
// message, parts of 67).
struct MessageLength {
    int units = 0;
    int parts = 0;

    static MessageLength of(const QString& text) {
        MessageLength length;
        length.units = static_cast<int>(text.size());
        if (length.units == 0)
            return length;
        const std::size_t parts =
            Engine::submitPartCount(text.toStdString(), Engine::submitOptionsFromSettings());
        if (parts > 0) {
            length.parts = static_cast<int>(parts);
        } else {
            // Beyond what one message may carry: still say how many parts it would take.
            length.parts =
                length.units <= kSingleUnits ? 1 : (length.units + kPartUnits - 1) / kPartUnits;
        }
        return length;
    }

    static constexpr int kSingleUnits = 70;
    static constexpr int kPartUnits = 67;
};
