#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace CodecTest {

// The PDUs of encodeSubmitPdus, split at ",".
inline std::vector<std::string> splitPdus(const std::string& pdus) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (true) {
        const std::size_t comma = pdus.find(',', from);
        parts.push_back(pdus.substr(from, comma - from));
        if (comma == std::string::npos)
            return parts;
        from = comma + 1;
    }
}

// An SMS-DELIVER line as a modem reports it, built field by field from hex
// text: empty service-centre field, originating address, PID 00, the data
// coding, a fixed stamp (2024-05-06 07:08:09), then TP-UDL and TP-UD as given.
inline std::string deliverPdu(std::string_view addressField, std::string_view coding,
                              std::string_view lengthAndData, std::string_view firstOctet = "04") {
    std::string pdu = "00";
    pdu += firstOctet;
    pdu += addressField;
    pdu += "00";
    pdu += coding;
    pdu += "42506070809000";
    pdu += lengthAndData;
    return pdu;
}

// The DELIVER a recipient would get for one of our SUBMIT PDUs: the submit's
// TP-UDL and TP-UD, with TP-UDHI taken over from its first octet.
inline std::string deliverForSubmit(const std::string& submit, std::string_view addressField) {
    // Submit layout: 00, first octet, 00, destination field, 000800, UDL, UD.
    const bool hasHeader = submit.compare(2, 2, "71") == 0;
    const std::size_t destinationDigits = std::stoul(submit.substr(6, 2), nullptr, 16);
    const std::size_t udlAt = 6 + 4 + (destinationDigits + 1) / 2 * 2 + 6;
    return deliverPdu(addressField, "08", submit.substr(udlAt), hasHeader ? "44" : "04");
}

} // namespace CodecTest

namespace CodecTest {

// TP-UDL and TP-UD of 7-bit data: the header octets (may be empty), fill bits
// up to the next septet boundary, then the septets (one value per byte),
// packed least significant bit first.
inline std::string sevenBitUserData(std::string_view header, std::string_view septets) {
    const std::size_t headerSeptets = (header.size() * 8 + 6) / 7;
    const std::size_t total = headerSeptets + septets.size();
    std::string octets(header);
    octets.resize((total * 7 + 7) / 8, '\0');
    std::size_t bit = headerSeptets * 7;
    for (unsigned char septet : septets) {
        for (unsigned b = 0; b < 7; ++b, ++bit) {
            if (septet & (1u << b))
                octets[bit / 8] = static_cast<char>(octets[bit / 8] | (1u << (bit % 8)));
        }
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex += kDigits[(total >> 4) & 0xF];
    hex += kDigits[total & 0xF];
    for (unsigned char octet : octets) {
        hex += kDigits[octet >> 4];
        hex += kDigits[octet & 0xF];
    }
    return hex;
}

} // namespace CodecTest
