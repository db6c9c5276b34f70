// tempmon-cli publishing over TLS (mqtts://) to real Mosquitto brokers on loopback, inside a network
// namespace of the test's own (as root; skipped otherwise), with certificates made for the test and
// readersim on a pseudo-terminal.
#include "BrokerProcess.h"
#include "CliProcess.h"
#include "MeasurementStore.h"
#include "NetNamespace.h"
#include "SimProcess.h"
#include "Subscriber.h"
#include "TestCertificates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The simulator is mapped to this COM number before the first CLI run, because `configure` and the
// later `measure` runs reach it through that mapping.
constexpr int kSimPort = 3;
// The simulator is started without a uid of the test's choosing, so this is the uid it has to
// report on its own. The published payload is compared with it.
const char* const kUid = "E03E48201A2B3C4D";
// Shares the word "horse" with the wrong password in the case table, so one search of the output
// finds a leak of either. A new password here must keep that word.
const char* const kPassword = "correct-horse-battery";

// Gives each test its own scratch folder, certificates, network namespace and a simulated reader
// that is already configured. The brokers are left to the test body, which runs after SetUp has
// entered the namespace, so their fixed port numbers cannot collide with a broker on the host.
class PublishTlsTest : public ::testing::Test {
protected:
    // The order matters: the environment is set before the first CLI run, and the namespace is
    // entered before any process that must live in it is started. The history path points into the
    // scratch folder, and credentials from the developer's shell are dropped so that they cannot
    // reach the cases without a password.
    void SetUp() override {
        const std::string why = NetNamespace::Unavailable();
        if (!why.empty()) {
            // Returns from SetUp with scratch_ still empty. GoogleTest calls TearDown even then,
            // which is why TearDown checks for the empty path.
            GTEST_SKIP() << why;
        }
        scratch_ = SealedScratch("tempmon-publish-tls");
        std::filesystem::create_directories(scratch_);
        const std::string history = (scratch_ / "history.sqlite3").string();
        ::setenv(MeasurementStore::kPathVariable, history.c_str(), 1);
        ::unsetenv("TEMPMON_MQTT_USER");
        ::unsetenv("TEMPMON_MQTT_PASSWORD");
        certificates_ = std::make_unique<TestCertificates>(scratch_.string());
        namespace_ = std::make_unique<NetNamespace>();
        namespace_->Enter();
        sim_ = std::make_unique<SimProcess>(std::vector<std::string>{"--temp", "21.5"});
        sim_->mapToCom(kSimPort);
        const CliResult configure = RunCli({"configure"});
        // A fatal failure here keeps the test body from running, so a reader that could not be
        // configured is not mistaken for a TLS failure.
        ASSERT_EQ(configure.exitCode, 0) << configure.err;
    }

    // Also runs after a skip or a failed SetUp, so each step has to cope with members that were
    // never set: reset() on an empty unique_ptr does nothing. The simulator goes before the
    // namespace it was started in, and the folder goes last.
    void TearDown() override {
        ::unsetenv("TEMPMON_MQTT_USER");
        ::unsetenv("TEMPMON_MQTT_PASSWORD");
        sim_.reset();
        namespace_.reset();
        if (!scratch_.empty()) {
            std::filesystem::remove_all(scratch_);
        }
    }

    std::filesystem::path scratch_;
    std::unique_ptr<TestCertificates> certificates_;
    std::unique_ptr<NetNamespace> namespace_;
    std::unique_ptr<SimProcess> sim_;
};

// Runs `measure` once per row of a table against three brokers and compares exit code, error text,
// reader traffic and printed lines. A subscriber on the first broker then shows which runs really
// delivered something.
TEST_F(PublishTlsTest, OnlyTheRightCaAndHostPublishAndEveryTlsFailureSaysItsReasonAndTheFix) {
    const TestCertificates& certs = *certificates_;
    // Each broker has a plain port and a TLS port. This one is also reached by its plain port,
    // both by the subscriber and by the "a plain listener" case.
    BrokerProcess broker(1883, {}, {}, {8883, certs.server, certs.serverKey});
    // Uses a certificate from the same CA as the first broker, so with the right CA file the host
    // name is the one thing left to refuse.
    BrokerProcess otherHost(1884, {}, {}, {8884, certs.otherHost, certs.otherHostKey});
    BrokerProcess guarded(1885, "site", kPassword, {8885, certs.server, certs.serverKey});
    // Subscribes before the first case runs and over the plain port, so what it receives does not
    // depend on the TLS setup under test. The + stands for exactly one topic level.
    Subscriber subscriber(broker.port(), "tempmon/+/measurement");
    const std::string missingCa = (scratch_ / "missing-ca.pem").string();
    const std::string notACa = (scratch_ / "not-a-ca.pem").string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the CLI reads it.
    std::ofstream(notACa) << "not a certificate\n";
    struct Case {
        const char* name;
        std::vector<std::string> options;
        const char* password; // nullptr: no credentials
        int exitCode;
        // Each text must occur somewhere in the error output. An empty list together with exit
        // code 0 demands that the error output is empty.
        std::vector<std::string> says;
        // Whether the run gets as far as the reader: true expects commands in the simulator's log
        // and one line of output, false expects neither.
        bool measures;
    };
    // The exit codes fall into three groups: 2 for a CA file that cannot be used, 1 for a broker
    // that is refused or refuses, 0 for a run that measures, even if publishing has not worked
    // yet.
    const Case cases[] = {
        {"the right CA", {"--publish", broker.TlsUrl(), "--mqtt-ca", certs.ca}, nullptr, 0, {}, true},
        {"the right password over TLS",
         {"--publish", guarded.TlsUrl(), "--mqtt-ca", certs.ca},
         kPassword,
         0,
         {},
         true},
        {"another CA",
         {"--publish", broker.TlsUrl(), "--mqtt-ca", certs.otherCa},
         nullptr,
         1,
         {"cannot publish to mqtts://127.0.0.1:8883/tempmon: the broker's certificate is not signed by a CA "
          "in " +
              certs.otherCa,
          "--mqtt-ca"},
         false},
        {"the system's CAs only",
         {"--publish", broker.TlsUrl()},
         nullptr,
         1,
         {"the broker's certificate is not signed by a CA the system trusts (/etc/ssl/certs)", "--mqtt-ca"},
         false},
        {"a certificate for another host",
         {"--publish", otherHost.TlsUrl(), "--mqtt-ca", certs.ca},
         nullptr,
         1,
         {"cannot publish to mqtts://127.0.0.1:8884/tempmon: the broker's certificate is not made out for "
          "127.0.0.1"},
         false},
        {"a plain listener",
         {"--publish", "mqtts://127.0.0.1:1883", "--mqtt-ca", certs.ca},
         nullptr,
         1,
         {"cannot publish to mqtts://127.0.0.1:1883/tempmon:", "does not speak TLS", "mqtt://"},
         false},
        {"a wrong password over TLS",
         {"--publish", guarded.TlsUrl(), "--mqtt-ca", certs.ca},
         "wrong-horse-staple",
         1,
         {"check the user name or password"},
         false},
        {"a missing CA file",
         {"--publish", broker.TlsUrl(), "--mqtt-ca", missingCa},
         nullptr,
         2,
         {"--mqtt-ca: cannot read " + missingCa},
         false},
        {"a CA file without a certificate",
         {"--publish", broker.TlsUrl(), "--mqtt-ca", notACa},
         nullptr,
         2,
         {"--mqtt-ca: " + notACa + " holds no certificate in PEM form"},
         false},
        // The broker only closes the connection: it may be starting, so the run measures on and says
        // what to try.
        {"plain MQTT to a TLS listener",
         {"--publish", "mqtt://127.0.0.1:8883"},
         nullptr,
         0,
         {"cannot publish to mqtt://127.0.0.1:8883/tempmon yet", "mqtts://"},
         true},
    };
    for (const Case& c : cases) {
        // One simulator serves all the cases; without this, the commands of an earlier run would
        // make a refused run look as if it had measured.
        sim_->clearLog();
        // The environment outlives the iteration, so the variables are removed again for cases
        // without a password. Otherwise the case after a guarded one would log in with its
        // credentials.
        if (c.password != nullptr) {
            ::setenv("TEMPMON_MQTT_USER", "site", 1);
            ::setenv("TEMPMON_MQTT_PASSWORD", c.password, 1);
        } else {
            ::unsetenv("TEMPMON_MQTT_USER");
            ::unsetenv("TEMPMON_MQTT_PASSWORD");
        }
        std::vector<std::string> args = {"measure", "--load", "1"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliResult run = RunCli(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.err;
        for (const std::string& text : c.says) {
            EXPECT_THAT(run.err, HasSubstr(text)) << c.name;
        }
        // The last case exits with 0 but has a warning to give, so the exit code alone does not
        // call for an empty error output.
        if (c.exitCode == 0 && c.says.empty()) {
            EXPECT_EQ(run.err, "") << c.name;
        }
        // Both passwords contain this word, so neither may show up in the normal or the error
        // output, whether the login worked or not.
        EXPECT_THAT(run.out + run.err, Not(HasSubstr("horse"))) << c.name;
        // A refused run must stop before it sends the reader any command, not merely withhold the
        // result.
        EXPECT_EQ(!sim_->receivedCommands().empty(), c.measures) << c.name;
        EXPECT_EQ(run.outLines().size(), c.measures ? 1u : 0u) << c.name << ": " << run.out;
    }
    // The positive control: its measurement arrived, and no failing case published one.
    ASSERT_TRUE(subscriber.WaitFor([](const auto& messages) { return !messages.empty(); }));
    const auto messages = subscriber.Messages();
    // Two cases publish successfully, but the one with the right password goes to the guarded
    // broker, so this subscriber must hold exactly one message. The check is fatal because
    // messages[0] is read next.
    ASSERT_EQ(messages.size(), 1u);
    const json payload = json::parse(messages[0].payload);
    EXPECT_EQ(payload["uid"], kUid);
    // The temperature given to the simulator in SetUp, having passed through the reader, the CLI
    // and the broker.
    EXPECT_EQ(payload["temperature_c"], 21.5);
}

} // namespace
