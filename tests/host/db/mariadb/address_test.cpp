// SPDX-License-Identifier: Apache-2.0
#include "db/mariadb/address.h"

#include <gtest/gtest.h>

namespace {

using pwrmgt::vekdb::mariadb::Address;
using pwrmgt::vekdb::mariadb::parse_address;

Address address_of(const char* setting) {
    std::string why;
    const std::optional<Address> address = parse_address(setting, why);
    EXPECT_TRUE(address) << setting << ": " << why;
    return address.value_or(Address{});
}

TEST(ServerAddress, HostAloneIsThatHostsUsualPortAndDatabase) {
    EXPECT_EQ(address_of("mariadb://db.example"), (Address{.user = {},
                                                           .password = {},
                                                           .host = "db.example",
                                                           .socket = "",
                                                           .port = 0,
                                                           .database = "vek_pwr_db"}));
}

TEST(ServerAddress, EveryPartIsTaken) {
    EXPECT_EQ(address_of("mariadb://bmc:secret@10.0.0.7:3307/node4"),
              (Address{.user = "bmc",
                       .password = "secret",
                       .host = "10.0.0.7",
                       .socket = "",
                       .port = 3307,
                       .database = "node4"}));
}

TEST(ServerAddress, PathIsASocket) {
    const Address address = address_of("/run/mysqld/mysqld.sock");

    EXPECT_EQ(address.socket, "/run/mysqld/mysqld.sock");
    EXPECT_EQ(address.host, "");
    EXPECT_EQ(address.database, "vek_pwr_db");
}

TEST(ServerAddress, HostMayBeASocketToo) {
    const Address address = address_of("mariadb://bmc@%2Frun%2fdb.sock/node4");

    EXPECT_EQ(address.socket, "/run/db.sock");
    EXPECT_EQ(address.host, "");
    EXPECT_EQ(address.user, "bmc");
    EXPECT_EQ(address.database, "node4");
}

TEST(ServerAddress, Ipv6AddressStandsInBrackets) {
    EXPECT_EQ(address_of("mariadb://[::1]").host, "::1");
    EXPECT_EQ(address_of("mariadb://[::1]:3307").port, 3307u);
}

TEST(ServerAddress, PercentSignsStandForCharactersThatSeparate) {
    const Address address = address_of("mariadb://a%40b:p%3As%2Fs%25@host/d%2Fb");

    EXPECT_EQ(address.user, "a@b");
    EXPECT_EQ(address.password, "p:s/s%");
    EXPECT_EQ(address.database, "d/b");
}

TEST(ServerAddress, PasswordMayHoldColonsAndAtSignsAsTheyAre) {
    EXPECT_EQ(address_of("mariadb://user:a:b@c@host").password, "a:b@c");
}

TEST(ServerAddress, EmptyPasswordIsGivenAndAnAbsentOneIsNot) {
    EXPECT_EQ(address_of("mariadb://user:@host").password, "");
    EXPECT_EQ(address_of("mariadb://user@host").password, std::nullopt);
    EXPECT_EQ(address_of("mariadb://:secret@host").user, std::nullopt);
}

TEST(ServerAddress, WhatIsNoneIsRefusedWithoutShowingIt) {
    for (const char* setting : {"",
                                "host",
                                "mysql://host",
                                "mariadb:host",
                                "mariadb://",
                                "mariadb:///node4",
                                "mariadb://user:secret@",
                                "mariadb://host:",
                                "mariadb://host:0",
                                "mariadb://host:65536",
                                "mariadb://host:33o6",
                                "mariadb://host:+1",
                                "mariadb://user:sec/ret@host",
                                "mariadb://[::1",
                                "mariadb://[::1]x",
                                "mariadb://[]",
                                "mariadb://ho%st",
                                "mariadb://host%0",
                                "mariadb://host%00",
                                "mariadb://%2Frun%2Fsock:3306",
                                "mariadb://user:%zz@host",
                                "mariadb://host/%1"}) {
        std::string why;

        EXPECT_FALSE(parse_address(setting, why)) << setting;
        EXPECT_TRUE(why.starts_with("not mariadb://[user[:password]@]host")) << setting;
        EXPECT_EQ(why.find("sec"), std::string::npos) << setting;
    }
}

TEST(ServerAddress, PortsEndAt65535) {
    EXPECT_EQ(address_of("mariadb://host:1").port, 1u);
    EXPECT_EQ(address_of("mariadb://host:65535").port, 65535u);
}

}  // namespace
