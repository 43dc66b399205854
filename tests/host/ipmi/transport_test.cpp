// SPDX-License-Identifier: Apache-2.0
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "exchange.h"
#include "ipmiraw.h"
#include "stand_ins.h"
#include "support/environment.h"
#include "support/temp_file.h"

namespace {

class Transport : public testing::Test {
protected:
    // The log tells a setting once in a row; this setting is no test's own.
    void SetUp() override {
        {
            const EnvironmentVariable other("VEKDB_IPMI", "between tests");
            exchanged(kRealtimeRequest);
        }
        log_lines.clear();
    }

    TempFile place_;
    EnvironmentVariable runtime_{"VEKDB_RUNTIME_DIR", place_.directory() + "/run"};
    EnvironmentVariable no_trace_{"VEKDB_SIM_TRACE"};
    std::uint8_t request_[9] = {0x20, 0x3A, 0, 0x32, 0x01, 0, 0, 0, 0};
    std::uint8_t response_[256] = {};
    std::uint32_t request_length_ = 9;
    std::uint32_t response_length_ = 0;
};

TEST_F(Transport, NullRequestIsRefused) {
    EXPECT_EQ(send_ipmi_cmd(nullptr, &request_length_, response_, &response_length_),
              kNullArgument);
}

TEST_F(Transport, NullRequestLengthIsRefused) {
    EXPECT_EQ(send_ipmi_cmd(request_, nullptr, response_, &response_length_), kNullArgument);
}

TEST_F(Transport, NullResponseIsRefused) {
    EXPECT_EQ(send_ipmi_cmd(request_, &request_length_, nullptr, &response_length_), kNullArgument);
}

TEST_F(Transport, NullResponseLengthIsRefused) {
    EXPECT_EQ(send_ipmi_cmd(request_, &request_length_, response_, nullptr), kNullArgument);
}

TEST_F(Transport, FrameOf3BytesIsRefusedAndOneOf4IsSent) {
    const EnvironmentVariable simulator("VEKDB_IPMI", "sim");

    const Exchange of_three = exchanged({0x20, 0x3A, 0});
    const Exchange of_four = exchanged({0x20, 0x3A, 0, 0x32});

    EXPECT_EQ(of_three.result, kNoRequest);
    EXPECT_EQ(of_three.length, 0u);
    EXPECT_TRUE(of_three.clean_behind(0));
    EXPECT_EQ(of_four.result, 0);
    EXPECT_EQ(of_four.completion(), 0xC1);
}

TEST_F(Transport, SimulatorIsTheDefault) {
    for (const char* setting : {"", "sim"}) {
        const EnvironmentVariable transport("VEKDB_IPMI", setting);

        EXPECT_EQ(exchanged(kRealtimeRequest).result, 0);
    }
    const EnvironmentVariable unset("VEKDB_IPMI");

    EXPECT_EQ(exchanged(kRealtimeRequest).result, 0);
    EXPECT_TRUE(log_lines.empty());
}

TEST_F(Transport, OtherResponderDoesNotAnswer) {
    const EnvironmentVariable simulator("VEKDB_IPMI", "sim");

    const Exchange exchange = exchanged({0x2C, 0x3A, 0, 0x32, 0x01, 0, 0, 0, 0});

    EXPECT_EQ(exchange.result, kNoAnswer);
    EXPECT_EQ(exchange.length, 0u);
    EXPECT_TRUE(exchange.clean_behind(0));
}

// A copy of the library in a directory of its own, without its module.
class TransportWithoutModule : public Transport {
protected:
    TransportWithoutModule() {
        const std::filesystem::path copy = alone_.directory() + "/libipmiraw.so.1";
        std::filesystem::copy_file(IPMIRAW_LIBRARY, copy);
        library_ = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    ~TransportWithoutModule() override {
        if (library_ != nullptr) dlclose(library_);
    }

    int sent() {
        using Send = decltype(&send_ipmi_cmd);
        const auto send = reinterpret_cast<Send>(dlsym(library_, "send_ipmi_cmd"));
        return send(request_, &request_length_, response_, &response_length_);
    }

    TempFile alone_;
    void* library_ = nullptr;
};

TEST_F(TransportWithoutModule, LanIsNotBuiltAndTheLogSaysSoOnceWithoutThePassword) {
    ASSERT_NE(library_, nullptr);
    const EnvironmentVariable transport("VEKDB_IPMI", "lan://user:secret@127.0.0.1:623");

    EXPECT_EQ(sent(), kNotBuilt);
    EXPECT_EQ(sent(), kNotBuilt);

    EXPECT_EQ(response_length_, 0u);
    ASSERT_EQ(log_lines.size(), 1u);
    EXPECT_TRUE(log_lines[0].starts_with("VEKDB_IPMI: ")) << log_lines[0];
    EXPECT_NE(log_lines[0].find("libipmiraw_openipmi.so"), std::string::npos) << log_lines[0];
    EXPECT_NE(log_lines[0].find("nothing is sent"), std::string::npos) << log_lines[0];
    EXPECT_EQ(log_lines[0].find("secret"), std::string::npos) << log_lines[0];
}

TEST_F(TransportWithoutModule, SimulatorAnswersAllTheSame) {
    ASSERT_NE(library_, nullptr);
    const EnvironmentVariable simulator("VEKDB_IPMI", "sim");

    EXPECT_EQ(sent(), 0);
}

TEST_F(Transport, UnknownSettingsSendNothingAndSaySoOnceEach) {
    for (const char* setting : {"SIM", "simulator", "/dev/ipmi", "/dev/ipmi0x", "lan://", "lan"}) {
        const EnvironmentVariable transport("VEKDB_IPMI", setting);
        log_lines.clear();

        EXPECT_EQ(exchanged(kRealtimeRequest).result, kUnknownTransport) << setting;
        EXPECT_EQ(exchanged(kRealtimeRequest).result, kUnknownTransport) << setting;

        ASSERT_EQ(log_lines.size(), 1u) << setting;
        EXPECT_EQ(log_lines[0],
                  "VEKDB_IPMI: neither sim, /dev/ipmiN nor lan://..., nothing is sent");
    }
}

}  // namespace
