#include "numbers/NumberTextDecoder.h"

#include "corekit/Unicode.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool startsWith(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::string_view(text).substr(0, prefix.size()) == prefix;
}

} // namespace

void NumberTextDecoder::decode(std::string_view bytes, std::string& out) {
    if (encoding_ == Encoding::Undecided) {
        // The longest mark is three bytes; wait for them before deciding.
        head_.append(bytes);
        if (head_.size() < 3)
            return;
        detectMark(out);
        return;
    }
    if (encoding_ == Encoding::Utf16LE || encoding_ == Encoding::Utf16BE)
        decodeUtf16(bytes, out);
    else
        out.append(bytes);
}

void NumberTextDecoder::finish(std::string& out) {
    if (encoding_ == Encoding::Undecided)
        detectMark(out);
    if (pendingByte_ >= 0 || highSurrogate_ != 0)
        Common::appendUtf8(out, kReplacement);
    pendingByte_ = -1;
    highSurrogate_ = 0;
}

void NumberTextDecoder::detectMark(std::string& out) {
    std::string head;
    head.swap(head_);
    if (startsWith(head, "\xEF\xBB\xBF")) {
        encoding_ = Encoding::Utf8;
        out.append(head, 3);
    } else if (startsWith(head, "\xFF\xFE")) {
        encoding_ = Encoding::Utf16LE;
        decodeUtf16(std::string_view(head).substr(2), out);
    } else if (startsWith(head, "\xFE\xFF")) {
        encoding_ = Encoding::Utf16BE;
        decodeUtf16(std::string_view(head).substr(2), out);
    } else {
        encoding_ = Encoding::Bytes;
        out.append(head);
    }
}

void NumberTextDecoder::decodeUtf16(std::string_view bytes, std::string& out) {
    const bool little = encoding_ == Encoding::Utf16LE;
    out.reserve(out.size() + bytes.size() / 2);
    std::size_t i = 0;
    if (pendingByte_ >= 0 && !bytes.empty()) {
        const auto first = static_cast<unsigned char>(pendingByte_);
        const auto second = static_cast<unsigned char>(bytes[0]);
        appendUnit(little ? char16_t(first | (second << 8)) : char16_t((first << 8) | second), out);
        pendingByte_ = -1;
        i = 1;
    }
    for (; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        appendUnit(little ? char16_t(a | (b << 8)) : char16_t((a << 8) | b), out);
    }
    if (i < bytes.size())
        pendingByte_ = static_cast<unsigned char>(bytes[i]);
}

void NumberTextDecoder::appendUnit(char16_t unit, std::string& out) {
    if (highSurrogate_ != 0) {
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            const char32_t cp =
                0x10000 + ((char32_t(highSurrogate_) - 0xD800) << 10) + (char32_t(unit) - 0xDC00);
            highSurrogate_ = 0;
            Common::appendUtf8(out, cp);
            return;
        }
        highSurrogate_ = 0;
        Common::appendUtf8(out, kReplacement);
    }
    if (unit >= 0xD800 && unit <= 0xDBFF)
        highSurrogate_ = unit;
    else if (unit >= 0xDC00 && unit <= 0xDFFF)
        Common::appendUtf8(out, kReplacement);
    else
        Common::appendUtf8(out, unit);
}
