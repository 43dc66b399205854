// SPDX-License-Identifier: Apache-2.0
// Whose turn it is, and when the session has to be another one.
#include "module.h"

#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>

#include "session.h"

namespace pwrmgt::ipmi::openipmi {
namespace {

using namespace std::chrono_literals;

// Some controllers lock out a user who tries too often.
constexpr auto kQuietAfterRefusal = 30s;

const char* reason_of(Send result) {
    switch (result) {
        case Send::unknown_transport:
            return "not lan://user:password@host:port, nothing is sent";
        case Send::refused:
            return "the controller refused the log-in, no other for 30 seconds";
        case Send::unreachable:
            return "that host has no address, nothing is sent";
        default:
            return nullptr;
    }
}

class Transport {
public:
    // Never taken apart: at exit other threads may still be in it.
    static Transport& only() {
        static auto& transport = *new Transport;
        return transport;
    }
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    Send exchange(const std::string& setting, const Deadline& deadline, const Request& request,
                  Response& response) {
        const std::unique_lock turn(turn_, deadline.until);
        if (!turn.owns_lock()) return Send::timed_out;
        const InLibrary in_library;
        if (const Send opened = ready(setting, deadline); opened != Send::done) return opened;
        const Send result = session_.exchange(request, deadline, response);
        if (result == Send::timed_out || result == Send::no_answer) session_.close();
        return result;
    }

    // A session that is left open takes one of the controller's few places for a minute.
    void end() {
        const std::unique_lock turn(turn_, std::try_to_lock);
        if (inherited_ || !turn.owns_lock()) return;
        const InLibrary in_library;
        session_.close();
    }

private:
    Transport() { pthread_atfork(nullptr, nullptr, forked); }

    // Another thread of the parent may have had its turn.
    static void forked() {
        Transport& inherited = only();
        new (&inherited.turn_) std::timed_mutex;
        inherited.inherited_ = true;
    }

    Send ready(const std::string& setting, const Deadline& deadline) {
        if (inherited_) session_.abandon();
        inherited_ = false;
        const bool same = setting == setting_ && deadline.timeout == timeout_;
        if (same && session_.is_open() && !session_.stale()) return Send::done;
        if (setting == setting_ && Clock::now() < quiet_until_) return Send::refused;
        session_.close();
        setting_ = setting;
        timeout_ = deadline.timeout;
        const auto target = parse_target(setting);
        if (!target) return Send::unknown_transport;
        const Send result = session_.open(*target, deadline);
        quiet_until_ = Clock::now();
        if (result == Send::refused) quiet_until_ += kQuietAfterRefusal;
        if (result == Send::done) end_at_exit();
        return result;
    }

    // Behind the first log-in, which sets the cryptography up: what was set up last ends first.
    static void end_at_exit() {
        static const int registered = std::atexit([] { only().end(); });
        static_cast<void>(registered);
    }

    std::timed_mutex turn_;
    Session session_;
    std::string setting_;  // what the session was opened by, or refused to
    std::chrono::milliseconds timeout_{};
    Clock::time_point quiet_until_;
    bool inherited_ = false;
};

// A thread that is cancelled while it waits would keep its turn.
class NoCancel {
public:
    NoCancel() { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &before_); }
    ~NoCancel() { pthread_setcancelstate(before_, nullptr); }
    NoCancel(const NoCancel&) = delete;
    NoCancel& operator=(const NoCancel&) = delete;

private:
    int before_ = 0;
};

Send exchange(const char* setting, std::uint32_t timeout_ms, const Request& request,
              Response& response) {
    const NoCancel no_cancel;
    const std::chrono::milliseconds timeout(timeout_ms);
    return Transport::only().exchange(setting, {timeout, Clock::now() + timeout}, request,
                                      response);
}

}  // namespace
}  // namespace pwrmgt::ipmi::openipmi

extern "C" [[gnu::visibility("default")]] int ipmiraw_openipmi_exchange(
    const char* setting, std::uint32_t timeout_ms, const std::uint8_t* request,
    std::size_t request_length, std::uint8_t* response, std::size_t* response_length,
    const char** reason) {
    using namespace pwrmgt::ipmi;
    try {
        Response answer;
        const Send result =
            openipmi::exchange(setting, timeout_ms, Request({request, request_length}), answer);
        *reason = openipmi::reason_of(result);
        if (result == Send::done) std::ranges::copy(answer.bytes(), response);
        *response_length = answer.length();
        return static_cast<int>(result);
    } catch (...) {  // a C caller cannot take an exception
        return static_cast<int>(Send::out_of_resources);
    }
}
