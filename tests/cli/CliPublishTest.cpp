// tempmon-cli publishing its measurements to a real Mosquitto broker on loopback, inside a network
// namespace of the test's own (as root; skipped otherwise), with readersim on pseudo-terminals.
#include "BrokerProcess.h"
#include "CliProcess.h"
#include "MeasurementStore.h"
#include "NetNamespace.h"
#include "SimProcess.h"
#include "Subscriber.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

constexpr int kSimPort = 3;
const char* const kUid = "E03E48201A2B3C4D";

// Each test gets its own scratch folder, history file, network namespace and simulated reader. The
// runs are separate processes that learn of them through the environment and the namespace they
// inherit, so SetUp must finish before a test starts a broker or a run.
class CliPublishTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here leaves scratch_ empty and both pointers null, and GoogleTest still calls
        // TearDown, which has to cope with that.
        const std::string why = NetNamespace::Unavailable();
        if (!why.empty()) {
            GTEST_SKIP() << why;
        }
        scratch_ = SealedScratch("tempmon-cli-publish");
        std::filesystem::create_directories(scratch_);
        history_ = (scratch_ / "history.sqlite3").string();
        ::setenv(MeasurementStore::kPathVariable, history_.c_str(), 1);
        ::unsetenv("TEMPMON_MQTT_USER");
        ::unsetenv("TEMPMON_MQTT_PASSWORD");
        namespace_ = std::make_unique<NetNamespace>();
        // Entered before the simulator, the brokers and the runs start, so that these children
        // inherit the namespace and a fixed port such as 1883 on its loopback is free.
        namespace_->Enter();
        sim_ = std::make_unique<SimProcess>(std::vector<std::string>{"--temp", "21.5"});
        sim_->mapToCom(kSimPort);
        const CliResult configure = RunCli({"configure"});
        ASSERT_EQ(configure.exitCode, 0) << configure.err;
    }

    void TearDown() override {
        ::unsetenv("TEMPMON_MQTT_USER");
        ::unsetenv("TEMPMON_MQTT_PASSWORD");
        sim_.reset();
        namespace_.reset();
        if (!scratch_.empty()) {
            std::filesystem::remove_all(scratch_);
        }
    }

    std::vector<MeasurementRecord> Stored() const {
        // Opened anew on each call, so it sees what the runs have written up to now. A failed open
        // or read marks the test as failed but still returns, possibly with no records.
        MeasurementStore store;
        EXPECT_TRUE(store.Open(history_).Ok());
        std::vector<MeasurementRecord> records;
        EXPECT_TRUE(store.Records(records).Ok());
        return records;
    }

    static std::vector<json> Measurements(const std::vector<Subscriber::Message>& messages,
                                          const std::string& prefix = "tempmon") {
        std::vector<json> payloads;
        for (const Subscriber::Message& message : messages) {
            // The whole topic must match, so the state, status and inventory messages a wildcard
            // subscription may also bring are left out. Payloads keep the order of the messages.
            if (message.topic == prefix + "/" + kUid + "/measurement") {
                payloads.push_back(json::parse(message.payload));
            }
        }
        return payloads;
    }

    // Order and repeats are kept, which lets a caller check the sequence itself or turn it into a
    // set. The conversion throws on a null record_id.
    static std::vector<int64_t> Ids(const std::vector<json>& payloads) {
        std::vector<int64_t> ids;
        for (const json& payload : payloads) {
            ids.push_back(payload["record_id"].get<int64_t>());
        }
        return ids;
    }

    static std::vector<int64_t> Ids(const std::vector<MeasurementRecord>& records) {
        std::vector<int64_t> ids;
        for (const MeasurementRecord& record : records) {
            ids.push_back(record.id);
        }
        return ids;
    }

    std::filesystem::path scratch_;
    std::string history_;
    std::unique_ptr<NetNamespace> namespace_;
    std::unique_ptr<SimProcess> sim_;
};

// Compares three views of the same four measurements: the printed JSON lines, the messages at the
// broker and the rows in the history. They are matched by position, so this also checks that all
// three keep the same order.
TEST_F(CliPublishTest, EveryMeasurementOfASeriesArrivesWithItsJsonLineAsPayloadAndTheLatestIsTheTagsState) {
    BrokerProcess broker;
    Subscriber subscriber(broker.port(), "site/#");
    const CliResult run = RunCli({"--json", "measure", "--load", "1", "--every", "1.2", "--count", "4",
                                  "--publish", broker.Url("site")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<json> lines;
    for (const std::string& line : run.outLines()) {
        const json record = json::parse(line);
        if (record["event"] == "measurement") {
            lines.push_back(record);
        }
    }
    ASSERT_EQ(lines.size(), 4u) << run.out;
    ASSERT_TRUE(
        subscriber.WaitFor([](const auto& messages) { return Measurements(messages, "site").size() >= 4u; }));
    const std::vector<json> payloads = Measurements(subscriber.Messages(), "site");
    const std::vector<MeasurementRecord> stored = Stored();
    ASSERT_EQ(stored.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        json line = lines[i];
        json payload = payloads[i];
        // The payload carries the stored time, while the printed line is not held to it. Both
        // times are therefore dropped before the rest is compared field for field.
        EXPECT_EQ(payload["time"], stored[i].time);
        line.erase("time");
        payload.erase("time");
        EXPECT_EQ(payload, line);
        EXPECT_EQ(payload["record_id"], stored[i].id);
        EXPECT_EQ(payload["temperature_c"], 21.5);
        EXPECT_EQ(payload["port"], "COM3");
    }
    ASSERT_TRUE(subscriber.WaitFor([](const std::vector<Subscriber::Message>& messages) {
        return !messages.empty() && messages.back().topic == "site/status" &&
               messages.back().payload == "offline";
    }));
    // This client connects after the run has ended, so only a message the broker retained can
    // still reach it. It must be the state of the fourth record, not an earlier one.
    Subscriber later(broker.port(), std::string("site/") + kUid + "/state");
    ASSERT_TRUE(later.WaitFor([](const auto& messages) { return !messages.empty(); }));
    EXPECT_TRUE(later.Messages()[0].retained);
    EXPECT_EQ(json::parse(later.Messages()[0].payload)["record_id"], stored.back().id);
}

TEST_F(CliPublishTest, AnInventoryWatchPublishesEachTagItFindsUntilCtrlC) {
    BrokerProcess broker;
    Subscriber subscriber(broker.port(), std::string("tempmon/") + kUid + "/inventory");
    CliProcess run({"--json", "inventory", "--watch", "0.5", "--publish", broker.Url()});
    ASSERT_TRUE(run.WaitForOutLines(3, std::chrono::seconds(20)));
    ASSERT_TRUE(subscriber.WaitFor([](const auto& messages) { return messages.size() >= 2; }));
    run.Signal(SIGINT);
    const CliResult result = run.Finish();
    // 130 is 128 plus 2, the number of SIGINT.
    EXPECT_EQ(result.exitCode, 130) << result.err;
    const json payload = json::parse(subscriber.Messages()[0].payload);
    EXPECT_EQ(payload["event"], "inventory");
    EXPECT_EQ(payload["uid"], kUid);
    EXPECT_EQ(payload["port"], "COM3");
    EXPECT_EQ(payload["found"], true);
    EXPECT_FALSE(subscriber.Messages()[0].retained);
}

// The record ids of every measurement message, whatever its tag (one failed for a lost reader has none).
std::vector<int64_t> AnyTagIds(const std::vector<Subscriber::Message>& messages) {
    std::vector<int64_t> ids;
    const std::string measurement = "/measurement";
    for (const Subscriber::Message& message : messages) {
        // The length is checked first, since the unsigned subtraction would wrap around for a
        // shorter topic. Only the ending counts, so what stands before it may be a UID or anything
        // else.
        if (message.topic.size() > measurement.size() &&
            message.topic.compare(message.topic.size() - measurement.size(), measurement.size(),
                                  measurement) == 0) {
            ids.push_back(json::parse(message.payload)["record_id"].get<int64_t>());
        }
    }
    return ids;
}

// The measurement records of one port that hold a temperature, from what the run printed so far.
size_t MeasuredOn(const CliResult& sofar, const std::string& port) {
    size_t count = 0;
    for (const std::string& line : sofar.outLines()) {
        // The text may stop in the middle of a line while the run is still printing. Parsing
        // without exceptions turns such a piece into a discarded value, which is skipped and can
        // be counted on a later call once complete.
        const json record = json::parse(line, nullptr, false);
        // The order of the tests matters: indexing a const json object with an absent key is
        // undefined, so port and temperature_c are looked up only on a measurement record.
        if (!record.is_discarded() && record["event"] == "measurement" && record["port"] == port &&
            record["temperature_c"].is_number()) {
            ++count;
        }
    }
    return count;
}

// Three readers in one series with publishing: one hangs up for good mid-series and is told lost while
// the other two go on; every measurement is stored once, in its reader's own session, and arrives once at the
// broker; Ctrl-C lets each remaining reader go with its field off.
TEST_F(CliPublishTest, ThreeReadersInOneSeriesStoreAndPublishEachMeasurementOnceWhileOneHangsUp) {
    // more[0] is the reader on COM4 and more[1] the one on COM5; COM3 is the fixture's.
    std::vector<std::unique_ptr<SimProcess>> more;
    for (const int com : {4, 5}) {
        more.push_back(std::make_unique<SimProcess>(std::vector<std::string>{"--temp", "22.5"}));
        more.back()->mapToCom(com);
        const CliResult configure = RunCli({"--port", "COM" + std::to_string(com), "configure"});
        ASSERT_EQ(configure.exitCode, 0) << configure.err;
    }
    BrokerProcess broker;
    Subscriber subscriber(broker.port(), "tempmon/+/measurement");
    CliProcess run({"--json", "measure", "--port", "COM3", "--port", "COM4", "--port", "COM5", "--load", "1",
                    "--every", "1", "--publish", broker.Url()});
    ASSERT_TRUE(run.WaitUntil(
        [](const CliResult& sofar) {
            return MeasuredOn(sofar, "COM3") >= 1 && MeasuredOn(sofar, "COM4") >= 1 &&
                   MeasuredOn(sofar, "COM5") >= 1;
        },
        std::chrono::seconds(20)));
    // COM4's reader hangs up for good: its terminal goes, and with it the name it was opened by.
    more[0].reset();
    size_t before3 = 0;
    size_t before5 = 0;
    ASSERT_TRUE(run.WaitUntil(
        [&](const CliResult& sofar) {
            // The counts are refreshed on each call, so they end up holding the state at the
            // moment the loss is first seen and serve as the baseline for the next wait.
            before3 = MeasuredOn(sofar, "COM3");
            before5 = MeasuredOn(sofar, "COM5");
            return sofar.out.find("\"event\":\"reader_lost\"") != std::string::npos;
        },
        std::chrono::seconds(20)));
    // The other two go on.
    ASSERT_TRUE(run.WaitUntil(
        [&](const CliResult& sofar) {
            // With two and three records counted at the loss, for example, this waits for four on
            // COM3 and five on COM5.
            return MeasuredOn(sofar, "COM3") >= before3 + 2 && MeasuredOn(sofar, "COM5") >= before5 + 2;
        },
        std::chrono::seconds(20)));
    run.Signal(SIGINT);
    // Bounded, because a run that did not stop after losing a reader could otherwise hang the
    // test; a kill would show as exit code -1 instead of 130.
    const CliResult result = run.FinishWithin(std::chrono::seconds(60));
    EXPECT_EQ(result.exitCode, 130) << result.err;

    std::vector<int64_t> printed;
    size_t summaries = 0;
    size_t lost = 0;
    for (const std::string& line : result.outLines()) {
        const json record = json::parse(line);
        if (record["event"] == "reader_lost") {
            EXPECT_EQ(record["port"], "COM4") << line;
            ++lost;
        } else if (record["event"] == "summary") {
            ++summaries;
        } else if (record["event"] == "measurement") {
            ASSERT_TRUE(record["record_id"].is_number()) << line;
            printed.push_back(record["record_id"].get<int64_t>());
        }
    }
    EXPECT_EQ(summaries, 3u) << result.out;
    EXPECT_EQ(lost, 1u) << result.out;
    const std::vector<MeasurementRecord> stored = Stored();
    const std::set<int64_t> storedIds = [&] {
        const std::vector<int64_t> ids = Ids(stored);
        return std::set<int64_t>(ids.begin(), ids.end());
    }();
    // Three checks together make the match one to one: no id is stored twice, as many ids were
    // printed as rows stored, and both hold the same ids. Printed ids 7, 8, 8 against stored 7, 8,
    // 9 would pass the second check but not the third.
    EXPECT_EQ(storedIds.size(), stored.size());
    EXPECT_EQ(printed.size(), stored.size());
    EXPECT_EQ(std::set<int64_t>(printed.begin(), printed.end()), storedIds);
    // Each reader's records are one session of its own.
    std::map<std::string, std::set<int64_t>> sessions;
    for (const MeasurementRecord& record : stored) {
        sessions[record.port].insert(record.session);
    }
    ASSERT_EQ(sessions.size(), 3u);
    std::set<int64_t> distinct;
    for (const auto& [port, ids] : sessions) {
        EXPECT_EQ(ids.size(), 1u) << port;
        distinct.insert(ids.begin(), ids.end());
    }
    EXPECT_EQ(distinct.size(), 3u);
    // Each record arrives once.
    ASSERT_TRUE(subscriber.WaitFor([&](const auto& messages) {
        // Waiting on the set only shows that each id has come; a repeat would go unnoticed. The
        // size comparison after it catches that: ids 7, 8, 8 make a set of two but a list of
        // three.
        const std::vector<int64_t> ids = AnyTagIds(messages);
        return std::set<int64_t>(ids.begin(), ids.end()) == storedIds;
    })) << result.err
        << result.out;
    const std::vector<int64_t> received = AnyTagIds(subscriber.Messages());
    EXPECT_EQ(received.size(), storedIds.size());
    // The readers still there are let go with their field off.
    for (const SimProcess* sim : {sim_.get(), more[1].get()}) {
        const std::vector<std::string> commands = sim->receivedCommands();
        ASSERT_GE(commands.size(), 2u);
        EXPECT_EQ(commands[commands.size() - 2], "F00000");
        EXPECT_EQ(commands.back(), "1000");
    }
}

// Takes the broker away after two lines and brings it back after five, in a series of ten.
// Measuring must go on without it, and the records made meanwhile must still reach the subscriber
// from this one run.
TEST_F(CliPublishTest, ABrokerStoppedMidSeriesGetsEveryRecordOnceBackAndTheRunSaysItFellBehindAndCaughtUp) {
    BrokerProcess broker;
    Subscriber subscriber(broker.port(), "tempmon/+/measurement");
    CliProcess run({"measure", "--load", "1", "--every", "1.2", "--count", "10", "--publish", broker.Url()});
    ASSERT_TRUE(run.WaitForOutLines(2, std::chrono::seconds(20)));
    broker.Stop();
    ASSERT_TRUE(run.WaitForOutLines(5, std::chrono::seconds(20)));
    broker.Start();
    const CliResult result = run.Finish();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.outLines().size(), 10u) << result.out;
    EXPECT_THAT(result.err, HasSubstr("publishing to mqtt://127.0.0.1:1883/tempmon is behind"));
    EXPECT_THAT(result.err, HasSubstr("publishing to mqtt://127.0.0.1:1883/tempmon caught up"));
    const std::vector<int64_t> stored = Ids(Stored());
    ASSERT_EQ(stored.size(), 10u);
    ASSERT_TRUE(subscriber.WaitFor([&](const auto& messages) {
        const std::vector<int64_t> ids = Ids(Measurements(messages));
        return std::set<int64_t>(ids.begin(), ids.end()).size() == stored.size();
    })) << result.err;
    const std::vector<int64_t> received = Ids(Measurements(subscriber.Messages()));
    EXPECT_EQ(std::set<int64_t>(received.begin(), received.end()),
              std::set<int64_t>(stored.begin(), stored.end()));
}

TEST_F(CliPublishTest, ARunKilledBeforeItCouldPublishLeavesItsMeasurementsToTheNextRunOldestFirst) {
    BrokerProcess broker;
    // Starting and stopping the broker gives a usable URL with nothing listening behind it.
    broker.Stop();
    {
        CliProcess run({"measure", "--load", "1", "--every", "1.2", "--publish", broker.Url()});
        ASSERT_TRUE(run.WaitForOutLines(2, std::chrono::seconds(20)));
        // SIGKILL cannot be caught, so the run has no chance to publish or tidy up at its end.
        // Finish then reaps it, and the history is read only when the run can no longer write to
        // it.
        run.Signal(SIGKILL);
        run.Finish();
    }
    const std::vector<int64_t> earlier = Ids(Stored());
    ASSERT_GE(earlier.size(), 2u);
    broker.Start();
    Subscriber subscriber(broker.port(), "tempmon/+/measurement");
    const CliResult next = RunCli({"measure", "--load", "1", "--publish", broker.Url()});
    ASSERT_EQ(next.exitCode, 0) << next.err;
    const std::vector<int64_t> all = Ids(Stored());
    ASSERT_EQ(all.size(), earlier.size() + 1);
    ASSERT_TRUE(subscriber.WaitFor([&](const auto& messages) {
        return Measurements(messages).size() >= all.size();
    })) << next.err;
    // Compared as lists, not sets: with 1 and 2 left over and 3 made by the second run, the
    // messages must come as 1, 2, 3 with no repeats.
    EXPECT_EQ(Ids(Measurements(subscriber.Messages())), all);
}

// Options found wrong give exit code 2, a broker that rejects the login gives 1, and one that
// cannot be reached gives 0, because the measurement is stored and can be published later. The
// reader must receive no command in all but that last case.
TEST_F(CliPublishTest, ABadUrlARefusedConnectionAndWrongCredentialsEachSayWhatIsWrong) {
    BrokerProcess broker(1883, "site", "correct-horse-battery");
    const std::string privateFile = (scratch_ / "credentials").string();
    const std::string sharedFile = (scratch_ / "shared-credentials").string();
    // The file with the wrong password has private permissions and the shared one holds the right
    // password, so each can fail for one reason only: the login or the file mode.
    std::ofstream(privateFile) << "user=site\npassword=wrong-horse-staple\n";
    std::ofstream(sharedFile) << "user=site\npassword=correct-horse-battery\n";
    ::chmod(privateFile.c_str(), 0600);
    ::chmod(sharedFile.c_str(), 0644);
    // options[1] is the value of --publish in each case and labels the failures. measures says
    // whether the reader is expected to receive any command.
    struct Case {
        std::vector<std::string> options;
        int exitCode;
        const char* message;
        bool measures;
    };
    const Case cases[] = {
        {{"--publish", "tcp://127.0.0.1"},
         2,
         "--publish: not a broker URL: it must begin with mqtt://",
         false},
        {{"--publish", "mqtt://site:pw@127.0.0.1"}, 2, "do not belong in the URL", false},
        {{"--publish", "mqtt://127.0.0.1:70000"}, 2, "from 1 to 65535", false},
        {{"--publish", broker.Url(), "--mqtt-credentials", sharedFile},
         2,
         "can be read or written by other users",
         false},
        {{"--publish", broker.Url(), "--mqtt-credentials", privateFile},
         1,
         "cannot publish to mqtt://127.0.0.1:1883/tempmon: the broker did not authorise the connection "
         "(check the "
         "user name or password)",
         false},
        {{"--publish", "mqtt://127.0.0.1:1884"},
         0,
         "cannot publish to mqtt://127.0.0.1:1884/tempmon yet: cannot connect to 127.0.0.1 port 1884 "
         "(Connection refused)",
         true},
    };
    for (const Case& c : cases) {
        sim_->clearLog();
        std::vector<std::string> args = {"measure", "--load", "1"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliResult run = RunCli(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.options[1] << ": " << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.message)) << c.options[1];
        // Both passwords in the files contain this word, so one check covers either of them.
        EXPECT_THAT(run.out + run.err, Not(HasSubstr("horse"))) << c.options[1];
        EXPECT_EQ(!sim_->receivedCommands().empty(), c.measures) << c.options[1];
    }
    // The measurement of the run the broker refused waits in the history for the next run.
    EXPECT_EQ(Stored().size(), 1u);
}

// The process id of the test's tempmon-cli child.
pid_t CliChild() {
    DIR* proc = opendir("/proc");
    pid_t found = -1;
    while (dirent* entry = readdir(proc)) {
        // Entries of /proc that are not processes, such as self, turn into 0 and are passed over.
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) {
            continue;
        }
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The stat text looks like "42 (tempmon-cli) S 17 ...". A process name may itself hold
        // spaces or brackets, so the last closing bracket marks its end; two characters on, the
        // state S and the parent 17 can be read.
        const size_t close = text.rfind(')');
        if (close == std::string::npos || text.find("(tempmon-cli)") == std::string::npos) {
            continue;
        }
        std::istringstream rest(text.substr(close + 2));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        // The parent must be this test process, so a tempmon-cli started by something else is not
        // taken. With several children the last one found wins; the caller has one running at a
        // time.
        if (parent == getpid()) {
            found = pid;
        }
    }
    closedir(proc);
    return found;
}

TEST_F(CliPublishTest, ThePasswordNeverAppearsInOutputTheBrokersLogOrTheCommandLine) {
    const std::string password = "s3cret-staple-7731";
    BrokerProcess broker(1883, "site", password);
    ::setenv("TEMPMON_MQTT_USER", "site", 1);
    ::setenv("TEMPMON_MQTT_PASSWORD", password.c_str(), 1);
    Subscriber subscriber(broker.port(), "tempmon/#", "site", password);
    // Inside the loop json is this flag and hides the nlohmann type of the same name.
    for (const bool json : {false, true}) {
        // No end of its own: the series is still running when its command line is read.
        std::vector<std::string> args = {"-v",      "measure", "--load",    "1",
                                         "--every", "0.5",     "--publish", broker.Url()};
        if (json) {
            args.insert(args.begin(), "--json");
        }
        CliProcess run(args);
        ASSERT_TRUE(run.WaitForOutLines(1, std::chrono::seconds(20)));
        const pid_t pid = CliChild();
        ASSERT_GT(pid, 0);
        std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
        const std::string arguments((std::istreambuf_iterator<char>(cmdline)),
                                    std::istreambuf_iterator<char>());
        // Shows that the right command line was read; an empty text would pass the password check
        // below without proving anything.
        EXPECT_THAT(arguments, HasSubstr("--publish"));
        EXPECT_THAT(arguments, Not(HasSubstr(password)));
        ASSERT_TRUE(run.WaitForOutLines(3, std::chrono::seconds(20)));
        run.Signal(SIGINT);
        const CliResult result = run.Finish();
        EXPECT_EQ(result.exitCode, 130) << result.err;
        EXPECT_THAT(result.out + result.err, Not(HasSubstr(password)));
    }
    ASSERT_TRUE(subscriber.WaitFor([](const auto& messages) { return messages.size() >= 6; }));
    EXPECT_THAT(broker.Log(), Not(HasSubstr(password)));
    // Wrong credentials say so without the password tried.
    ::setenv("TEMPMON_MQTT_PASSWORD", "not-the-s3cret", 1);
    const CliResult refused = RunCli({"measure", "--load", "1", "--publish", broker.Url()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.err, HasSubstr("check the user name or password"));
    EXPECT_THAT(refused.out + refused.err, Not(HasSubstr("not-the-s3cret")));
}

} // namespace
