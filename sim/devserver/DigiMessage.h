#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Discovery and configuration datagrams of the device server: "DIGI", type (big-endian 16 bits),
// payload length (big-endian 16 bits), payload.
namespace digi {

constexpr size_t headerSize = 8;
constexpr uint16_t searchRequest = 1;
constexpr uint16_t searchAnswer = 2;
constexpr uint16_t setAddressRequest = 3;
constexpr uint16_t setAddressAnswer = 4;
constexpr uint16_t restartRequest = 5;
constexpr uint16_t restartAnswer = 6;
constexpr uint16_t dhcpRequest = 7;
constexpr uint16_t dhcpAnswer = 8;

struct Message {
    uint16_t type = 0;
    std::vector<uint8_t> payload;
};

// False when the datagram is not a whole message (wrong magic, payload shorter than announced).
bool Parse(const uint8_t* data, size_t length, Message& message);
std::vector<uint8_t> Build(uint16_t type, const std::vector<uint8_t>& payload);

} // namespace digi
