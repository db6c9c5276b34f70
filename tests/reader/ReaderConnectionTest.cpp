// Finding, configuring, resetting and disconnecting a reader on a serial port.
#include "SimReaderTest.h"

#include "ReaderCommands.h"
#include "dravlink.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kConfiguration = cmd::kConfigureReader;

// Appends the configuration to the commands expected before it: {kResetReader} becomes the reset
// followed by each configuration command in order. The parameter is a copy, so the caller's list
// stays as it was.
std::vector<std::string> WithConfiguration(std::vector<std::string> commands) {
    commands.insert(commands.end(), kConfiguration.begin(), kConfiguration.end());
    return commands;
}

// The console lines of the configuration, whose answers echo the commands.
std::vector<std::string> ConfigurationLines() {
    std::vector<std::string> lines;
    // Each command gives two lines that differ in direction and in the leading letter, S for sent
    // and A for answered.
    for (const std::string& command : kConfiguration) {
        lines.push_back("TX >> S" + command + "\n");
        lines.push_back("RX << A" + command + "\n");
    }
    return lines;
}

// The session must have closed the port: it opens again.
void ExpectPortFree(const std::string& port) {
    // openPort takes a mutable, zero-terminated name, which the string's own buffer is not used
    // for.
    std::vector<char> name(port.begin(), port.end());
    name.push_back('\0');
    EXPECT_EQ(openPort(name.data()), 0) << port << " was left open";
    // Closes the port again so that the probe itself does not keep it occupied.
    closePort(name.data());
}

using ReaderConnectionTest = SimReaderTest;

// Follows a whole successful scan: the reset answer "RKB-01[SP]readersim" supplies the reader's
// name up to the [SP] and the family RKB, which selects "TORVEXA RKB". The configuration comes
// after that.
TEST_F(ReaderConnectionTest, ScanIdentifiesAndConfiguresTheReader) {
    StartSim({"--family", "RKB"});

    EXPECT_TRUE(reader->ScanPort(kPort));

    std::vector<std::string> expected = {"Scan COM Port 03\n", "TX >> S1001\n",
                                         "RX << ARKB-01[SP]readersim\n", "Connected Reader: RKB-01\n"};
    std::vector<std::string> configuration = ConfigurationLines();
    expected.insert(expected.end(), configuration.begin(), configuration.end());
    EXPECT_EQ(console.lines, expected);
    // Checked at the simulator as well as on the console, so a line that was logged but not sent
    // would be noticed.
    EXPECT_EQ(Sent(), WithConfiguration({cmd::kResetReader}));
    char name[CReader::kBufferSize];
    reader->GetReaderName(name);
    EXPECT_STREQ(name, "TORVEXA RKB");
    EXPECT_TRUE(reader->IsConnected());
    EXPECT_EQ(reader->GetLinkState(), CReader::kLinkStateReady);
    EXPECT_EQ(reader->PortName(), "COM3");
}

// Scanning the connected port and scanning a different one both return true, yet each adds just
// its own console line. No command is sent, and the session stays on COM3 even after the scan of
// port 5.
TEST_F(ReaderConnectionTest, SecondScanWhileConnectedChangesNothing) {
    StartSim();
    Connect();
    EXPECT_TRUE(reader->ScanPort(kPort));
    EXPECT_TRUE(reader->ScanPort(5));
    EXPECT_EQ(console.lines, (std::vector<std::string>{"Scan COM Port 03\n", "Scan COM Port 05\n"}));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(reader->PortName(), "COM3");
}

TEST_F(ReaderConnectionTest, EachFamilySelectsItsReaderType) {
    const struct {
        const char* family;
        const char* name;
        char code;
    } cases[] = {{"RKA", "TORVEXA RKA", 'g'}, {"RKC", "TORVEXA RKC", 'i'}};
    for (const auto& c : cases) {
        StartSim({"--family", c.family});
        EXPECT_TRUE(reader->ScanPort(kPort)) << c.family;
        EXPECT_STREQ(reader->GetReaderType().name, c.name);
        EXPECT_EQ(reader->GetReaderType().code, c.code);
        // Needed before the next family: a scan while connected keeps the current reader, so the
        // second case would otherwise still see the first type.
        reader->Disconnect();
    }
}

// An unknown family is found out only from the answer to the reset, when the port is already open.
// The session then closes it without a sign-off and without sending any configuration.
TEST_F(ReaderConnectionTest, UnknownFamilyClosesThePort) {
    StartSim({"--family", "XYZ"});

    EXPECT_FALSE(reader->ScanPort(kPort));

    EXPECT_EQ(console.lines,
              (std::vector<std::string>{"Scan COM Port 03\n", "TX >> S1001\n", "RX << AXYZ-01[SP]readersim\n",
                                        "TORVEXA close PORT\n"}));
    EXPECT_EQ(Sent(), std::vector<std::string>{cmd::kResetReader});
    EXPECT_FALSE(reader->IsConnected());
    EXPECT_EQ(reader->GetLinkState(), CReader::kLinkStateNone);
    // PortName() still has to name the port after the failed scan, since the probe opens it by
    // that name.
    ExpectPortFree(reader->PortName());
}

TEST_F(ReaderConnectionTest, MissingPortReportsPowerOff) {
    // Maps COM 7 to a path that does not exist, so opening fails before any command can be sent.
    setenv("DRAVLINK_COM7", "/nonexistent/ttyReader", 1);

    EXPECT_FALSE(reader->ScanPort(7));

    EXPECT_EQ(console.lines, (std::vector<std::string>{"Scan COM Port 07\n", "TORVEXA power off\n"}));
    EXPECT_EQ(reader->GetLinkState(), CReader::kLinkStateNone);
    // A failed scan leaves this at 0, unlike a failed reopening in ResetReader, which the test
    // further down expects to give 102.
    EXPECT_EQ(reader->OpenResult(), 0);
}

// The sign-off has to go out while the port is still open, so its command and answer come before
// the close line.
TEST_F(ReaderConnectionTest, DisconnectSignsOffAndClosesThePort) {
    StartSim();
    Connect();

    reader->Disconnect();

    EXPECT_EQ(console.lines, (std::vector<std::string>{"Disconnect Reader\n", "TX >> S1000\n",
                                                       "RX << A1000\n", "TORVEXA close PORT\n"}));
    EXPECT_EQ(Sent(), std::vector<std::string>{cmd::kReleaseReader});
    EXPECT_FALSE(reader->IsConnected());
    EXPECT_EQ(reader->GetLinkState(), CReader::kLinkStateNone);
    EXPECT_STREQ(reader->GetReaderType().name, "No Reader Connected");

    // A second Disconnect has nothing to end: it must neither log nor send.
    ClearRecords();
    reader->Disconnect();
    EXPECT_TRUE(console.lines.empty());
    EXPECT_TRUE(reader->ScanPort(kPort)) << "the port can be scanned again";
}

TEST_F(ReaderConnectionTest, DestroyingTheSessionDisconnects) {
    StartSim();
    Connect();
    reader.reset();
    // The simulator outlives the session, so its log can still show that the destructor signed
    // off.
    EXPECT_EQ(Sent(), std::vector<std::string>{cmd::kReleaseReader});
    EXPECT_EQ(console.lines.front(), "Disconnect Reader\n");
}

// The end after an interrupt: one field-off command and one "1000", answered or not, where RfOff would
// try ten times.
TEST_F(ReaderConnectionTest, QuickGoodbyeTriesTheFieldOffAndTheSignOffOnceEachEvenWhenTheReaderIsMute) {
    // Both rounds expect the same two commands, so silence from the reader must not cause a retry
    // or keep the port open.
    for (const bool mute : {false, true}) {
        SCOPED_TRACE(mute ? "mute reader" : "answering reader");
        StartSim();
        Connect();
        ASSERT_EQ(reader->RfOn(), 0);
        if (mute) {
            // rfind with position 0 tests for a prefix: the simulator must have accepted the
            // fault, or the mute round would prove nothing.
            ASSERT_EQ(sim->control("fault silent 100").rfind("OK", 0), 0u);
        }
        // Drops the records of connecting and RfOn, leaving just those of the goodbye.
        ClearRecords();

        reader->SayGoodbyeQuickly();

        EXPECT_EQ(Sent(), (std::vector<std::string>{cmd::kFieldOff, cmd::kReleaseReader}));
        EXPECT_FALSE(reader->IsConnected());
        EXPECT_EQ(reader->GetLinkState(), CReader::kLinkStateNone);
        ExpectPortFree(reader->PortName());
    }
}

// The reader is reset over the open port, which is then closed, waited for, opened again and
// configured. Reopening adds no console line, so the configuration follows the close line
// directly.
TEST_F(ReaderConnectionTest, ResetRestartsTheReaderAndConfiguresItAgain) {
    StartSim();
    Connect();

    reader->ResetReader();

    std::vector<std::string> expected = {"Reset Reader\n", "TX >> S1001\n", "RX << ARKB-01[SP]readersim\n",
                                         "TORVEXA close PORT\n"};
    std::vector<std::string> configuration = ConfigurationLines();
    expected.insert(expected.end(), configuration.begin(), configuration.end());
    EXPECT_EQ(console.lines, expected);
    EXPECT_EQ(Sent(), WithConfiguration({cmd::kResetReader}));
    // Exactly one wait is allowed, and it is recorded by the test's clock.
    EXPECT_EQ(clock.sleeps, std::vector<int>{static_cast<int>(CReader::kReaderRestartWaitMs)});
    EXPECT_EQ(reader->OpenResult(), 0);
    EXPECT_TRUE(reader->IsConnected());
    // Sends a real command, since the state checks above would not show whether the reopened port
    // works.
    EXPECT_EQ(reader->RfOn(), 0) << "the port was opened again";
}

TEST_F(ReaderConnectionTest, ResetWhosePortDoesNotReturnLeavesTheCommandsUnanswered) {
    StartSim();
    Connect();
    // Set after Connect, so the reset itself still reaches the reader and it is the reopening that
    // fails.
    setenv("DRAVLINK_COM3", "/nonexistent/ttyReader", 1); // the adapter is gone after the restart

    reader->ResetReader();

    EXPECT_EQ(Sent(), std::vector<std::string>{cmd::kResetReader});
    EXPECT_EQ(reader->OpenResult(), 102);
    // Index 4 comes after the reset line, the command, its answer and the close line.
    EXPECT_EQ(console.lines[4], "TORVEXA power off\n");
    // The configuration is still attempted without a port, so the console ends with a sent line
    // that has no answer below it, while the simulator has seen nothing but the reset.
    EXPECT_EQ(console.lines.back(), "TX >> S1c31030001\n") << "no answer without a port";
    EXPECT_EQ(reader->ConfigResult(), -2);
}

// Connect is left out on purpose: a simulator is running, but the session has no port, so the
// reset must stop after its console line.
TEST_F(ReaderConnectionTest, ResetWithoutReaderOnlyLogs) {
    StartSim();
    reader->ResetReader();
    EXPECT_EQ(console.lines, std::vector<std::string>{"Reset Reader\n"});
    EXPECT_TRUE(Sent().empty());
}

} // namespace
