// SPDX-License-Identifier: Apache-2.0
#include "db/state_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "database_test.h"

namespace {

using pwrmgt::vekdb::choose_directories;
using pwrmgt::vekdb::without_password;

class StateDirectories : public testing::Test {
protected:
    EnvironmentVariable state_{"VEKDB_STATE_DIR"};
    EnvironmentVariable runtime_{"VEKDB_RUNTIME_DIR"};
    EnvironmentVariable xdg_state_{"XDG_STATE_HOME", "/somewhere/state"};
    EnvironmentVariable xdg_runtime_{"XDG_RUNTIME_DIR", "/somewhere/run"};
    EnvironmentVariable home_{"HOME", "/somewhere/user"};

    // Runs as a user for whom the system's directories are not; 0 when `body` holds there.
    template <class Body>
    static int as_user(Body body) {
        return in_child([&] {
            if (geteuid() == 0 && setuid(65534) != 0) return 2;
            if (access("/var/lib/vekdb", W_OK) == 0) return 0;
            return body() ? 0 : 1;
        });
    }
};

TEST_F(StateDirectories, EnvironmentNamesBoth) {
    const EnvironmentVariable state{"VEKDB_STATE_DIR", "/a"};
    const EnvironmentVariable runtime{"VEKDB_RUNTIME_DIR", "/b"};

    EXPECT_EQ(choose_directories().persistent_path(), "/a/vek_pwr_db.sqlite");
    EXPECT_EQ(choose_directories().memory_path(), "/b/vek_pwr_db-mem.sqlite");
}

TEST_F(StateDirectories, RootUsesTheSystemsDirectories) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";

    EXPECT_EQ(choose_directories().state, "/var/lib/vekdb");
    EXPECT_EQ(choose_directories().runtime, "/run/vekdb");
}

TEST_F(StateDirectories, OrdinaryUserHasHisOwn) {
    EXPECT_EQ(as_user([] {
                  return choose_directories().state == "/somewhere/state/vekdb" &&
                         choose_directories().runtime == "/somewhere/run/vekdb";
              }),
              0);
}

TEST_F(StateDirectories, WithoutXdgVariablesTheyAreUnderHomeAndSharedMemory) {
    const EnvironmentVariable no_state{"XDG_STATE_HOME"};
    const EnvironmentVariable no_runtime{"XDG_RUNTIME_DIR"};

    EXPECT_EQ(as_user([] {
                  return choose_directories().state == "/somewhere/user/.local/state/vekdb" &&
                         choose_directories().runtime ==
                             "/dev/shm/vekdb-" + std::to_string(geteuid());
              }),
              0);
}

TEST_F(StateDirectories, RelativeXdgPathCountsAsUnset) {
    const EnvironmentVariable state{"XDG_STATE_HOME", "relative"};

    EXPECT_EQ(
        as_user([] { return choose_directories().state == "/somewhere/user/.local/state/vekdb"; }),
        0);
}

TEST(Server, IsWhatTheEnvironmentNames) {
    const EnvironmentVariable server{"VEKDB_SERVER", "mariadb://host"};

    EXPECT_EQ(pwrmgt::vekdb::choose_server(), "mariadb://host");
}

TEST(Server, IsShownWithoutItsPassword) {
    EXPECT_EQ(without_password("mariadb://user:secret@host:3306/day"),
              "mariadb://user@host:3306/day");
    EXPECT_EQ(without_password("mariadb://user@host:3306/day"), "mariadb://user@host:3306/day");
    EXPECT_EQ(without_password("mariadb://host:3306/day"), "mariadb://host:3306/day");
    EXPECT_EQ(without_password("/run/mysqld/mysqld.sock"), "/run/mysqld/mysqld.sock");
}

TEST(Server, PasswordThatIsNotWrittenAsItShouldBeIsNotShownEither) {
    EXPECT_EQ(without_password("mariadb://user:a/b@c:d@host"), "mariadb://user@host");
    EXPECT_EQ(without_password("user:secret@host"), "user@host");
}

}  // namespace
