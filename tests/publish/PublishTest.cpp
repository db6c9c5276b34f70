// Publishing to a real Mosquitto broker on loopback inside a network namespace of the test's own (as
// root; skipped otherwise), with the queue kept in a real history file.
#include "BrokerAddress.h"
#include "BrokerProcess.h"
#include "MeasurementStore.h"
#include "MqttCredentials.h"
#include "MqttPublisher.h"
#include "NetNamespace.h"
#include "PublishOutbox.h"
#include "PublishQueue.h"
#include "Subscriber.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

std::string ScratchFolder() {
    char folder[] = "/tmp/tempmon-publish-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    return folder;
}

TEST(BrokerAddressTest, UrlsGetTheirDefaultsOrAreRefusedWithTheirReason) {
    struct Case {
        const char* url;
        const char* text; // the full form, or empty when refused
        const char* reason;
    };
    const Case cases[] = {
        {"mqtt://broker", "mqtt://broker:1883/tempmon", ""},
        {"mqtts://broker", "mqtts://broker:8883/tempmon", ""},
        {"mqtt://broker/", "mqtt://broker:1883/tempmon", ""},
        {"mqtt://10.0.0.5:1884/site/cold-room", "mqtt://10.0.0.5:1884/site/cold-room", ""},
        {"mqtts://[::1]:9000/x", "mqtts://[::1]:9000/x", ""},
        {"http://broker", "", "mqtt:// or mqtts://"},
        {"mqtt://", "", "host name is missing"},
        {"mqtt://:1883", "", "host name is missing"},
        {"mqtt://broker:0", "", "1 to 65535"},
        {"mqtt://broker:65536", "", "1 to 65535"},
        {"mqtt://broker:18x3", "", "1 to 65535"},
        {"mqtt://broker:", "", "port is empty"},
        {"mqtt://user:secret@broker", "", "do not belong in the URL"},
        {"mqtt://broker/a/+/b", "", "wildcards"},
        {"mqtt://broker/a/#", "", "query"},
        {"mqtt://broker/a//b", "", "empty level"},
        {"mqtt://broker/a/", "", "empty level"},
        {"mqtt://bro ker", "", "blank"},
        {"mqtt://[::1", "", "closing ]"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto address = BrokerAddress::Parse(c.url, error);
        if (*c.text != '\0') {
            ASSERT_TRUE(address.has_value()) << c.url << ": " << error;
            EXPECT_EQ(address->Text(), c.text) << c.url;
        } else {
            EXPECT_FALSE(address.has_value()) << c.url;
            EXPECT_THAT(error, HasSubstr(c.reason)) << c.url;
            EXPECT_THAT(error, Not(HasSubstr("secret"))) << c.url;
        }
    }
}

TEST(MqttCredentialsTest, AFileIsUsedOnlyWhenRegularAndPrivateAndItsSecretIsNeverQuoted) {
    const std::string folder = ScratchFolder();
    const std::string path = folder + "/credentials";
    struct Case {
        const char* content;
        mode_t mode;
        const char* reason; // empty: accepted
    };
    const Case cases[] = {
        {"user=site\npassword=s3cr3t-word\n", 0600, ""},
        {"# broker of the cold room\r\nuser=site\r\npassword=s3cr3t-word\r\n", 0640, ""},
        {"user=site\npassword=s3cr3t-word\n", 0644, "other users"},
        {"user=site\npassword=s3cr3t-word\n", 0602, "other users"},
        {"password=s3cr3t-word\n", 0600, "without a user name"},
        {"user=site\ns3cr3t-word\n", 0600, "line 2: expected"},
        {"user=site\npassword=a\npassword=s3cr3t-word\n", 0600, "given twice"},
    };
    for (const Case& c : cases) {
        {
            std::ofstream file(path, std::ios::trunc);
            file << c.content;
        }
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        std::string error;
        const auto credentials = MqttCredentials::FromFile(path, error);
        if (*c.reason == '\0') {
            ASSERT_TRUE(credentials.has_value()) << c.content << ": " << error;
            EXPECT_EQ(credentials->user, "site");
            EXPECT_EQ(credentials->password, "s3cr3t-word");
        } else {
            EXPECT_FALSE(credentials.has_value()) << c.content;
            EXPECT_THAT(error, HasSubstr(c.reason)) << c.content;
            EXPECT_THAT(error, Not(HasSubstr("s3cr3t"))) << c.content;
        }
    }
    unlink(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    std::string error;
    EXPECT_FALSE(MqttCredentials::FromFile(path, error).has_value());
    EXPECT_THAT(error, HasSubstr("not a regular file"));
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// Records stored in a real history, each marked for publishing as tempmon-cli does.
class PublisherTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = NetNamespace::Unavailable();
        if (!why.empty()) {
            GTEST_SKIP() << why;
        }
        namespace_ = std::make_unique<NetNamespace>();
        namespace_->Enter();
        folder_ = ScratchFolder();
        history_ = folder_ + "/history.sqlite3";
        ASSERT_TRUE(store_.Open(history_));
    }

    void TearDown() override {
        store_.Close();
        namespace_.reset();
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }

    int64_t StoreAndMark(PublishOutbox& outbox, double celsius) {
        MeasurementRecord record;
        record.unixTime = 1760000000;
        record.tagUid = "E03E48201A2B3C4D";
        record.celsius = celsius;
        record.rawSample = 1000;
        record.reader = "RKC on /dev/pts/9";
        EXPECT_TRUE(store_.Append(record));
        PublishOutbox::Entry entry;
        entry.recordId = record.id;
        entry.topic = record.tagUid + "/measurement";
        entry.stateTopic = record.tagUid + "/state";
        entry.payload = "{\"record_id\":" + std::to_string(record.id) + "}";
        EXPECT_TRUE(outbox.Add(entry));
        return record.id;
    }

    static MqttPublisher::Settings SettingsFor(const std::string& url) {
        std::string error;
        MqttPublisher::Settings settings;
        settings.address = *BrokerAddress::Parse(url, error);
        return settings;
    }

    static std::vector<int64_t> RecordIds(const std::vector<Subscriber::Message>& messages) {
        std::vector<int64_t> ids;
        for (const Subscriber::Message& message : messages) {
            if (message.topic.size() > 12 &&
                message.topic.compare(message.topic.size() - 12, 12, "/measurement") == 0) {
                ids.push_back(std::stoll(message.payload.substr(message.payload.find(':') + 1)));
            }
        }
        return ids;
    }

    std::unique_ptr<NetNamespace> namespace_;
    std::string folder_;
    std::string history_;
    MeasurementStore store_;
};

TEST_F(PublisherTest, WaitingRecordsArriveOldestFirstAreMarkedPublishedAndTheStatusFollowsTheConnection) {
    BrokerProcess broker;
    Subscriber subscriber(broker.port(), "site/#");
    PublishOutbox outbox;
    ASSERT_TRUE(outbox.Open(history_, "mqtt://127.0.0.1:1883/site"));
    // Stored before the publisher ran, as by an earlier run that was killed.
    const int64_t first = StoreAndMark(outbox, 20.5);
    const int64_t second = StoreAndMark(outbox, 21.0);
    HistoryPublishQueue queue(outbox);
    std::vector<MqttPublisher::EventKind> events;
    std::mutex eventsMutex;
    MqttPublisher publisher(SettingsFor(broker.Url("site")), queue, [&](const MqttPublisher::Event& event) {
        std::lock_guard<std::mutex> lock(eventsMutex);
        events.push_back(event.kind);
    });
    const MqttPublisher::Event outcome = publisher.Start(5000);
    ASSERT_EQ(outcome.kind, MqttPublisher::EventKind::Connected) << outcome.text;
    const int64_t third = StoreAndMark(outbox, 21.5);
    publisher.Wake();
    ASSERT_TRUE(subscriber.WaitFor([](const auto& messages) { return RecordIds(messages).size() >= 3; }));
    EXPECT_EQ(RecordIds(subscriber.Messages()), (std::vector<int64_t>{first, second, third}));
    const std::string latest = "{\"record_id\":" + std::to_string(third) + "}";
    EXPECT_TRUE(subscriber.WaitFor([&](const auto& messages) {
        return messages.back().topic == "site/E03E48201A2B3C4D/state" && messages.back().payload == latest;
    }));
    EXPECT_EQ(publisher.Stop(5000), 0);
    int64_t pending = -1;
    ASSERT_TRUE(outbox.CountPending(pending));
    EXPECT_EQ(pending, 0);
    ASSERT_TRUE(subscriber.WaitFor([](const auto& messages) {
        return !messages.empty() && messages.back().topic == "site/status" &&
               messages.back().payload == "offline";
    }));
    const auto status = subscriber.On("site/status");
    ASSERT_GE(status.size(), 2u);
    EXPECT_EQ(status.front().payload, "online");
    // A later subscriber learns the program's state from the retained messages.
    Subscriber later(broker.port(), "site/status");
    ASSERT_TRUE(later.WaitFor([](const auto& messages) { return !messages.empty(); }));
    EXPECT_TRUE(later.Messages().front().retained);
    EXPECT_EQ(later.Messages().front().payload, "offline");
    // The marks stay in the history: another destination has its own.
    PublishOutbox elsewhere;
    ASSERT_TRUE(elsewhere.Open(history_, "mqtt://127.0.0.1:1883/other"));
    std::vector<PublishOutbox::Entry> entries;
    ASSERT_TRUE(elsewhere.Next(0, 10, entries));
    EXPECT_TRUE(entries.empty());
}

TEST_F(PublisherTest, ABrokerThatGoesAwayGetsEveryRecordOnceItIsBackAndTheRunSaysItFellBehindAndCaughtUp) {
    BrokerProcess broker;
    Subscriber subscriber(broker.port(), "tempmon/+/measurement");
    PublishOutbox outbox;
    ASSERT_TRUE(outbox.Open(history_, "mqtt://127.0.0.1:1883/tempmon"));
    HistoryPublishQueue queue(outbox);
    std::mutex eventsMutex;
    std::condition_variable eventsChanged;
    std::vector<MqttPublisher::Event> events;
    MqttPublisher publisher(SettingsFor(broker.Url()), queue, [&](const MqttPublisher::Event& event) {
        std::lock_guard<std::mutex> lock(eventsMutex);
        events.push_back(event);
        eventsChanged.notify_all();
    });
    auto sawEvent = [&](MqttPublisher::EventKind kind, size_t from) {
        std::unique_lock<std::mutex> lock(eventsMutex);
        return eventsChanged.wait_for(lock, std::chrono::seconds(20), [&] {
            for (size_t i = from; i < events.size(); ++i) {
                if (events[i].kind == kind) {
                    return true;
                }
            }
            return false;
        });
    };
    ASSERT_EQ(publisher.Start(5000).kind, MqttPublisher::EventKind::Connected);
    std::vector<int64_t> stored;
    for (int i = 0; i < 3; ++i) {
        stored.push_back(StoreAndMark(outbox, 20 + i));
        publisher.Wake();
    }
    ASSERT_TRUE(subscriber.WaitFor([](const auto& messages) { return RecordIds(messages).size() >= 3; }));
    broker.Stop();
    ASSERT_TRUE(sawEvent(MqttPublisher::EventKind::Lost, 0));
    for (int i = 0; i < 4; ++i) {
        stored.push_back(StoreAndMark(outbox, 30 + i));
        publisher.Wake();
    }
    ASSERT_TRUE(sawEvent(MqttPublisher::EventKind::Behind, 0));
    {
        std::lock_guard<std::mutex> lock(eventsMutex);
        for (const auto& event : events) {
            if (event.kind == MqttPublisher::EventKind::Behind) {
                EXPECT_GE(event.waiting, 1);
            }
        }
    }
    broker.Start();
    ASSERT_TRUE(sawEvent(MqttPublisher::EventKind::CaughtUp, 0));
    ASSERT_TRUE(subscriber.WaitFor([&](const auto& messages) {
        const auto ids = RecordIds(messages);
        return std::set<int64_t>(ids.begin(), ids.end()).size() == stored.size();
    }));
    const std::vector<int64_t> received = RecordIds(subscriber.Messages());
    EXPECT_EQ(std::set<int64_t>(received.begin(), received.end()),
              std::set<int64_t>(stored.begin(), stored.end()));
    // Oldest first: each record first arrives after every older one.
    std::vector<int64_t> firstArrivals;
    std::set<int64_t> seen;
    for (const int64_t id : received) {
        if (seen.insert(id).second) {
            firstArrivals.push_back(id);
        }
    }
    EXPECT_EQ(firstArrivals, stored);
    EXPECT_EQ(publisher.Stop(5000), 0);
}

TEST_F(PublisherTest, ARefusedConnectionAndWrongCredentialsAreClearErrorsThatNeverQuoteThePassword) {
    MemoryPublishQueue queue;
    {
        MqttPublisher publisher(SettingsFor("mqtt://127.0.0.1:1883"), queue, nullptr);
        const MqttPublisher::Event outcome = publisher.Start(5000);
        EXPECT_EQ(outcome.kind, MqttPublisher::EventKind::ConnectFailed);
        EXPECT_FALSE(outcome.fatal) << "the broker may come up later";
        EXPECT_THAT(outcome.text, HasSubstr("Connection refused"));
        EXPECT_THAT(outcome.text, HasSubstr("127.0.0.1 port 1883"));
    }
    BrokerProcess broker(1883, "site", "right-horse-battery");
    struct Case {
        const char* user;
        const char* password;
        bool accepted;
    };
    const Case cases[] = {
        {"site", "right-horse-battery", true},
        {"site", "wrong-horse-staple", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        MqttPublisher::Settings settings = SettingsFor(broker.Url());
        settings.credentials.user = c.user;
        settings.credentials.password = c.password;
        settings.credentials.hasPassword = *c.password != '\0';
        MqttPublisher publisher(settings, queue, nullptr);
        const MqttPublisher::Event outcome = publisher.Start(5000);
        if (c.accepted) {
            EXPECT_EQ(outcome.kind, MqttPublisher::EventKind::Connected) << outcome.text;
        } else {
            EXPECT_EQ(outcome.kind, MqttPublisher::EventKind::ConnectFailed) << c.user;
            EXPECT_TRUE(outcome.fatal) << c.user;
            EXPECT_THAT(outcome.text, HasSubstr("user name or password"));
            EXPECT_THAT(outcome.text, Not(HasSubstr("horse")));
        }
    }
}

} // namespace
