// The Windows build has no MQTT client library: --publish says so before anything is measured, and
// nothing pretends to have published.
#include "MqttCredentials.h"
#include "MqttPublisher.h"

#include <utility>

namespace {
constexpr const char* kUnavailable = "publishing to an MQTT broker is not part of the Windows build";
} // namespace

std::optional<MqttCredentials> MqttCredentials::FromEnvironment(std::string& error) {
    error = kUnavailable;
    return std::nullopt;
}

std::optional<MqttCredentials> MqttCredentials::FromFile(const std::string&, std::string& error) {
    error = kUnavailable;
    return std::nullopt;
}

std::string MqttPublisher::CaFileProblem(const std::string&) {
    return kUnavailable;
}

MqttPublisher::MqttPublisher(Settings settings, PublishQueue& queue, EventHandler handler)
    : m_settings(std::move(settings)), m_queue(queue), m_handler(std::move(handler)) {}

MqttPublisher::~MqttPublisher() = default;

MqttPublisher::Event MqttPublisher::Start(int) {
    Event event;
    event.kind = EventKind::ConnectFailed;
    event.text = kUnavailable;
    event.fatal = true;
    return event;
}

void MqttPublisher::Wake() {}

int64_t MqttPublisher::Stop(int) {
    return m_queue.Pending();
}
