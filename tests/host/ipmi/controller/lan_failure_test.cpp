// SPDX-License-Identifier: Apache-2.0
// Controllers that refuse, keep silent, vanish or are not there: a documented return, in bounded
// time.
#include <thread>

#include "controller_test.h"
#include "steady_clock.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kBound = 15s;

class LanFailure : public ControllerTest {
protected:
    // Nobody's, for all that is known.
    static int closed_port() { return Relay(1).port(); }

    // Until the library is told otherwise it gives up soon.
    EnvironmentVariable hurry_{"VEKDB_IPMI_TIMEOUT_MS", "500"};
};

class Refused : public ControllerTest {
protected:
    int with(const std::string& user, const std::string& password) const {
        const EnvironmentVariable other("VEKDB_IPMI", lan_setting(relay_.port(), user, password));
        return exchanged(kDeviceId).result;
    }
};

TEST_F(Refused, WrongPassword) {
    EXPECT_EQ(with("operator", "wrong"), kRefused);
    EXPECT_EQ(exchanged(kDeviceId).result, 0);
}

TEST_F(Refused, UnknownUser) {
    EXPECT_EQ(with("nobody", "pass:w@rd"), kRefused);
}

TEST_F(Refused, EmptyPassword) {
    EXPECT_EQ(with("operator", ""), kRefused);
}

TEST_F(Refused, IsNotTriedAgainFor30Seconds) {
    EXPECT_EQ(with("operator", "stale"), kRefused);
    EXPECT_EQ(with("operator", "stale"), kRefused);
    clock_ahead_s += 29;
    EXPECT_EQ(with("operator", "stale"), kRefused);
    EXPECT_EQ(relay_.logins(), 1);

    clock_ahead_s += 2;

    EXPECT_EQ(with("operator", "stale"), kRefused);
    EXPECT_EQ(relay_.logins(), 2);
}

TEST_F(Refused, TheLogTellsItOnceAndNoPassword) {
    with("operator", "mistaken");
    with("operator", "mistaken");

    ASSERT_EQ(log_lines.size(), 1u);
    EXPECT_EQ(log_lines[0],
              "VEKDB_IPMI: the controller refused the log-in, no other for 30 seconds");
}

TEST_F(LanFailure, SilentControllerIsGivenUp) {
    relay_.swallow_answers();
    const Stopwatch watch;

    const Exchange exchange = exchanged(kDeviceId);

    EXPECT_EQ(exchange.result, kTimedOut);
    EXPECT_EQ(exchange.length, 0u);
    EXPECT_TRUE(exchange.clean_behind(0));
    EXPECT_TRUE(watch.within(kBound));
}

TEST_F(LanFailure, ControllerThatDiesWithinASessionIsGivenUp) {
    EXPECT_EQ(exchanged(kDeviceId).result, 0);
    peer_.die();
    const Stopwatch watch;

    const Exchange exchange = exchanged(kDeviceId);

    EXPECT_EQ(exchange.result, kTimedOut);
    EXPECT_TRUE(exchange.clean_behind(0));
    EXPECT_TRUE(watch.within(kBound));
}

TEST_F(LanFailure, NoAnswerIsMadeUpHoweverLongItIsWaitedFor) {
    const EnvironmentVariable patience("VEKDB_IPMI_TIMEOUT_MS", "8000");
    EXPECT_EQ(exchanged(kDeviceId).result, 0);
    peer_.die();

    const Exchange exchange = exchanged(kDeviceId);

    EXPECT_TRUE(exchange.result == kTimedOut || exchange.result == kNoAnswer) << exchange.result;
    EXPECT_TRUE(exchange.clean_behind(0));
}

TEST_F(LanFailure, ClosedPortIsGivenUp) {
    const EnvironmentVariable closed("VEKDB_IPMI", lan_setting(closed_port()));
    const Stopwatch watch;

    EXPECT_EQ(exchanged(kDeviceId).result, kTimedOut);
    EXPECT_TRUE(watch.within(kBound));
}

TEST_F(LanFailure, WaitingForAnotherThreadCountsToo) {
    relay_.swallow_answers();
    const Stopwatch watch;
    std::vector<std::thread> threads;

    for (int i = 0; i < 8; ++i)
        threads.emplace_back([] { EXPECT_EQ(exchanged(kDeviceId).result, kTimedOut); });
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_TRUE(watch.within(kBound));
}

TEST_F(LanFailure, SilentControllerLeavesNoDescriptorBehind) {
    const EnvironmentVariable silent("VEKDB_IPMI", lan_setting(closed_port()));
    const EnvironmentVariable more_hurry("VEKDB_IPMI_TIMEOUT_MS", "100");
    exchanged(kDeviceId);
    const auto before = open_descriptors();

    for (int i = 0; i < 5; ++i)
        exchanged(kDeviceId);

    EXPECT_EQ(open_descriptors(), before);
}

TEST_F(LanFailure, MalformedSettingSendsNothingAndTheLogTellsNoPassword) {
    const EnvironmentVariable malformed("VEKDB_IPMI", "lan://user:secret@bmc:port");

    EXPECT_EQ(exchanged(kDeviceId).result, kUnknownTransport);
    ASSERT_EQ(log_lines.size(), 1u);
    EXPECT_EQ(log_lines[0], "VEKDB_IPMI: not lan://user:password@host:port, nothing is sent");
}

TEST_F(LanFailure, HostWithoutAnAddressIsUnreachable) {
    const EnvironmentVariable nowhere("VEKDB_IPMI", "lan://operator:pass@no-such-host.invalid:623");
    const EnvironmentVariable patience("VEKDB_IPMI_TIMEOUT_MS", "20000");

    EXPECT_EQ(exchanged(kDeviceId).result, kUnreachable);
    ASSERT_EQ(log_lines.size(), 1u);
    EXPECT_EQ(log_lines[0], "VEKDB_IPMI: that host has no address, nothing is sent");
}

TEST_F(LanFailure, FramesThatIpmiCannotCarryAreNotSent) {
    const std::vector<std::vector<std::uint8_t>> frames{
        {0x20, 0x3B, 0, 0x32},  // an answer's function
        {0x20, 0x40, 0, 0x32},  // a function above 6 bits
        {0x20, 0x3A, 4, 0x32},  // a LUN above 2 bits
        std::vector<std::uint8_t>(4 + 257, 0x00),
    };
    for (const auto& frame : frames)
        EXPECT_EQ(exchanged(frame).result, kNoRequest);

    EXPECT_EQ(relay_.requests(), 0);
}

TEST_F(LanFailure, OtherResponderDoesNotAnswer) {
    EXPECT_EQ(exchanged({0x2C, 0x06, 0, 0x01}).result, kNoAnswer);
    EXPECT_EQ(relay_.requests(), 0);
}

TEST_F(LanFailure, TimeoutThatIsNoneIsTheDefault) {
    for (const char* text : {"", "soon", "99", "60001", "500x", "-1", "5000"}) {
        const EnvironmentVariable timeout("VEKDB_IPMI_TIMEOUT_MS", text);

        EXPECT_EQ(exchanged(kDeviceId).result, 0) << text;
    }
    // All of them were the same: the session was kept.
    EXPECT_EQ(relay_.logins(), 1);
}

}  // namespace
