#pragma once

#include <string>
#include <string_view>

// Turns the bytes of an import file into text, block by block. A file that
// starts with a byte-order mark is decoded by that mark (UTF-8, UTF-16 LE or
// BE) into UTF-8; a file without a mark passes through unchanged, one byte
// per character, whatever its code page.
class NumberTextDecoder {
public:
    enum class Encoding { Undecided, Bytes, Utf8, Utf16LE, Utf16BE };

    // Appends the text of the next block of the file to out.
    void decode(std::string_view bytes, std::string& out);
    // Appends whatever the last block left pending (a mark too short to
    // decide, an odd byte or a lone surrogate of UTF-16).
    void finish(std::string& out);

    Encoding encoding() const { return encoding_; }
    // True when one byte of the text stands for one character of the file.
    bool bytesAreCharacters() const { return encoding_ == Encoding::Bytes; }

private:
    void detectMark(std::string& out);
    void decodeUtf16(std::string_view bytes, std::string& out);
    void appendUnit(char16_t unit, std::string& out);

    Encoding encoding_ = Encoding::Undecided;
    std::string head_;           // first bytes while the mark is undecided
    int pendingByte_ = -1;       // first byte of a UTF-16 unit split across blocks
    char16_t highSurrogate_ = 0; // high half of a pair split across units
};
