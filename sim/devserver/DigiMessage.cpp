/*
 * Turns raw datagram bytes into a Message and back; Build writes the same header layout that Parse
 * checks and reads.
 */
#include "DigiMessage.h"

#include <cstring>

namespace digi {

namespace {
const char magic[4] = {'D', 'I', 'G', 'I'};
}

bool Parse(const uint8_t* data, size_t length, Message& message) {
    // The length is tested first, so neither memcmp nor the header reads below run past a short
    // datagram.
    if (length < headerSize || std::memcmp(data, magic, sizeof magic) != 0) {
        return false;
    }
    size_t payloadLength = (size_t(data[6]) << 8) | data[7];
    // Bytes beyond the announced payload are ignored: 12 bytes announcing 2 give a 2-byte payload.
    if (length < headerSize + payloadLength) {
        return false;
    }
    message.type = static_cast<uint16_t>((data[4] << 8) | data[5]);
    message.payload.assign(data + headerSize, data + headerSize + payloadLength);
    return true;
}

std::vector<uint8_t> Build(uint16_t type, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> bytes(magic, magic + sizeof magic);
    bytes.push_back(static_cast<uint8_t>(type >> 8));
    bytes.push_back(static_cast<uint8_t>(type));
    bytes.push_back(static_cast<uint8_t>(payload.size() >> 8));
    bytes.push_back(static_cast<uint8_t>(payload.size()));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

} // namespace digi
