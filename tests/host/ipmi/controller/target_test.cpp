// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "ipmi/openipmi/target.h"

namespace {

using pwrmgt::ipmi::openipmi::address_of;
using pwrmgt::ipmi::openipmi::Clock;
using pwrmgt::ipmi::openipmi::parse_target;
using pwrmgt::ipmi::openipmi::Target;

struct Named {
    const char* setting;
    const char* user;
    const char* password;
    const char* host;
    const char* port;
};

const Named kNamed[] = {
    {"lan://user:secret@bmc", "user", "secret", "bmc", "623"},
    {"lan://user:secret@bmc:1", "user", "secret", "bmc", "1"},
    {"lan://user:secret@192.0.2.7:65535", "user", "secret", "192.0.2.7", "65535"},
    {"lan://user:secret@[2001:db8::7]", "user", "secret", "2001:db8::7", "623"},
    {"lan://user:secret@[fe80::1%eth0]:6230", "user", "secret", "fe80::1%eth0", "6230"},
    {"lan://user:a:b@c@bmc", "user", "a:b@c", "bmc", "623"},
    {"lan://:@bmc", "", "", "bmc", "623"},
    {"lan://sixteen-letters-:twenty-letters-and-o@bmc", "sixteen-letters-", "twenty-letters-and-o",
     "bmc", "623"},
};

TEST(Target, PartsOfALanSetting) {
    for (const Named& named : kNamed) {
        const auto target = parse_target(named.setting);

        ASSERT_TRUE(target.has_value()) << named.setting;
        EXPECT_EQ(target->user, named.user);
        EXPECT_EQ(target->password, named.password);
        EXPECT_EQ(target->host, named.host);
        EXPECT_EQ(target->port, named.port);
    }
}

TEST(Target, MalformedLanSettings) {
    for (const char* setting :
         {"lan://", "lan://bmc", "lan://bmc:623", "lan://user@bmc", "lan://user:secret@",
          "lan://user:secret@:623", "lan://user:secret@bmc:", "lan://user:secret@bmc:0",
          "lan://user:secret@bmc:65536", "lan://user:secret@bmc:six", "lan://user:secret@bmc:6x",
          "lan://user:secret@2001:db8::7", "lan://user:secret@[2001:db8::7", "lan://user:secret@[]",
          "lan://user:secret@[2001:db8::7]623", "lan://seventeen-letters:secret@bmc",
          "lan://user:twenty-one-letters-no@bmc"}) {
        EXPECT_FALSE(parse_target(setting).has_value()) << setting;
    }
}

std::optional<std::string> address(const std::string& host) {
    Target target;
    target.host = host;
    target.port = "623";
    return address_of(target, Clock::now() + std::chrono::seconds(20));
}

std::ptrdiff_t threads() {
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                         std::filesystem::directory_iterator());
}

TEST(Target, AddressesStandForThemselves) {
    EXPECT_EQ(address("192.0.2.7"), "192.0.2.7");
    EXPECT_EQ(address("2001:DB8:0::7"), "2001:db8::7");
}

TEST(Target, OfANameTheIpv4AddressIsTaken) {
    EXPECT_EQ(address("localhost"), "127.0.0.1");
}

TEST(Target, LookUpThatHasNoTimeIsGivenUp) {
    Target target;
    target.host = "no-such-host.invalid";
    target.port = "623";

    const auto threads_before = threads();

    EXPECT_FALSE(address_of(target, Clock::now()).has_value());

    // It goes on without us, and ends.
    while (threads() > threads_before)
        std::this_thread::yield();
}

}  // namespace
