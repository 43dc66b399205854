// SPDX-License-Identifier: Apache-2.0
// Who is let in, what he may do, and that nothing takes the place of a server that is not reached.
#include <dlfcn.h>
#include <signal.h>

#include <chrono>
#include <filesystem>

#include "server_test.h"
#include "silent_server.h"

namespace {

namespace fs = std::filesystem;

class Access : public ServerTest {
protected:
    // Makes a user that has `rights` in this test's database; what $VEKDB_SERVER is for him.
    std::string user_with(const std::string& rights, const std::string& password) {
        static int users = 0;
        const std::string name = "user" + std::to_string(++users);
        const std::string database = name_of(address());
        const std::uint32_t db = open_database();
        EXPECT_EQ(raw(db, "CREATE USER " + name + "@localhost IDENTIFIED BY 'p:s/t@1'"), 0);
        EXPECT_EQ(raw(db, "GRANT " + rights + " ON " + database + ".* TO " + name + "@localhost"),
                  0);
        vek_db_close(db);
        user_ = name;
        return shared_server().address(password.empty() ? name : name + ":" + password, database);
    }

    std::string user_;
};

TEST_F(Access, PasswordIsTakenFromTheAddress) {
    const EnvironmentVariable server{"VEKDB_SERVER", user_with("ALL", "p%3As%2Ft%401")};
    const std::uint32_t db = open_database();

    EXPECT_EQ(select(db, "select user()='" + user_ + "@localhost'", 1), (Table{{1}}));
    vek_db_close(db);
}

TEST_F(Access, WrongPasswordIsAFailedOpenThatDoesNotShowIt) {
    const EnvironmentVariable server{"VEKDB_SERVER", user_with("ALL", "mistaken")};

    EXPECT_EQ(open_database(), 0u);
    EXPECT_TRUE(log_tells("Access denied"));
    EXPECT_TRUE(log_tells("VEKDB_SERVER"));
    EXPECT_FALSE(log_tells("mistaken"));
    expect_no_files();
}

TEST_F(Access, OptionFileBringsUserAndPassword) {
    user_with("ALL", "");
    TempFile home;
    std::ofstream{home.directory() + "/.my.cnf"} << "[vekdb]\nuser=" << user_
                                                 << "\npassword=p:s/t@1\n";
    const EnvironmentVariable directory{"HOME", home.directory()};
    std::string anonymous = shared_server().address("", name_of(address()));
    anonymous.erase(anonymous.find('@'), 1);
    const EnvironmentVariable server{"VEKDB_SERVER", anonymous};
    const std::uint32_t db = open_database();

    EXPECT_EQ(select(db, "select user()='" + user_ + "@localhost'", 1), (Table{{1}}));
    vek_db_close(db);
}

TEST_F(Access, UserWhoMayOnlyReadIsToldThatItIsReadOnly) {
    const std::string server_text = user_with("SELECT", "p%3As%2Ft%401");
    const EnvironmentVariable server{"VEKDB_SERVER", server_text};
    const std::uint32_t db = open_database();

    EXPECT_EQ(select(db, "select * from HistPowers24HrMem", 1), Table{});
    EXPECT_EQ(insert_slot(db, "HistPowers24HrMem", 1, 30, 1), kReadOnly);
    EXPECT_EQ(insert_slot(db, "HistPowers24Hr", 1, 30, 1), kReadOnly);
    EXPECT_EQ(raw(db, "TRUNCATE TABLE PsuPropertyMem"), kReadOnly);
    EXPECT_EQ(raw(db, "select * from Nothing"), kRefused);
    vek_db_close(db);
}

TEST_F(Access, UserWhoMayNotMakeTablesOpensAlsoWhenOneIsMissing) {
    const std::string server_text = user_with("SELECT", "p%3As%2Ft%401");
    const std::uint32_t owner = open_database();
    const EnvironmentVariable server{"VEKDB_SERVER", server_text};
    const std::uint32_t db = open_database();
    raw(owner, "DROP TABLE PowerPolicy");
    EXPECT_EQ(raw(owner, "select * from PowerPolicy"), kRefused);
    vek_db_close(db);
    EXPECT_NE(raw(open_database(), "select * from PowerPolicy"), 0);
    const std::uint32_t again = open_database();

    EXPECT_EQ(select(again, "select * from HistPowers24HrMem", 1), Table{});
    vek_db_close(again);
    vek_db_close(owner);
}

TEST_F(Access, UserWhoMayNotMakeTablesEmptiesThemAllTheSame) {
    const std::string server_text = user_with("SELECT, INSERT, UPDATE, DELETE", "p%3As%2Ft%401");
    const EnvironmentVariable server{"VEKDB_SERVER", server_text};
    const std::uint32_t db = open_database();
    insert_slot(db, "HistPowers24HrMem", 1, 30, 1);
    insert_slot(db, "HistCpuPowersMem", 1, 30, 1);

    EXPECT_EQ(raw(db, "TRUNCATE TABLE HistPowers24HrMem"), 0);
    EXPECT_EQ(select(db, "select * from HistPowers24HrMem", 1), Table{});
    EXPECT_EQ(vek_db_delete(db, "HistCpuPowersMem", nullptr), 0);
    EXPECT_EQ(select(db, "select * from HistCpuPowersMem", 1), Table{});
    vek_db_close(db);
}

TEST_F(Access, DatabaseThatMayNotBeMadeIsAFailedOpen) {
    const std::string server_text = user_with("ALL", "p%3As%2Ft%401");
    const EnvironmentVariable server{"VEKDB_SERVER", server_text + "_of_others"};

    EXPECT_EQ(open_database(), 0u);
    EXPECT_TRUE(log_tells("Access denied"));
}

TEST_F(Access, PathOfTheSocketIsAServerWithTheUsualNames) {
    const EnvironmentVariable server{"VEKDB_SERVER", shared_server().socket()};
    TempFile home;
    std::ofstream{home.directory() + "/.my.cnf"} << "[vekdb]\nuser=root\n";
    const EnvironmentVariable directory{"HOME", home.directory()};
    const std::uint32_t db = open_database();

    EXPECT_EQ(select(db, "select database()='vek_pwr_db'", 1), (Table{{1}}));
    EXPECT_EQ(raw(db, "DROP DATABASE vek_pwr_db"), 0);
    vek_db_close(db);
}

TEST_F(Access, WhatNamesNoServerIsAFailedOpen) {
    for (const char* text : {"localhost", "mysql://user:secret@host", "mariadb://user:sec/ret@host",
                             "mariadb://%2Fnowhere%2Fat%2Fall"}) {
        const EnvironmentVariable server{"VEKDB_SERVER", text};
        log_lines().clear();

        EXPECT_EQ(open_database(), 0u) << text;
        ASSERT_EQ(log_lines().size(), 1u) << text;
        EXPECT_NE(log_lines()[0].find("did not open: VEKDB_SERVER: "), std::string::npos);
        EXPECT_EQ(log_lines()[0].find("secret"), std::string::npos);
        EXPECT_EQ(log_lines()[0].find("sec/ret"), std::string::npos);
    }
    expect_no_files();
}

TEST_F(Access, WithoutTheModuleAnOpenFailsAndSaysWhatIsMissing) {
    TempFile alone;
    const std::string copy = alone.directory() + "/client.so";
    fs::copy_file(VEKDB_CLIENT, copy);
    void* const client = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(client, nullptr);
    const auto open = reinterpret_cast<decltype(&vek_db_open)>(dlsym(client, "vek_db_open"));

    EXPECT_EQ(open("localhost", "root", "", "vek_pwr_db", 0), 0u);
    EXPECT_TRUE(log_tells("libvekdb_mariadb.so"));
    expect_no_files();
}

TEST_F(Access, ServerThatDoesNotAnswerIsGivenUp) {
    TempFile home;
    std::ofstream{home.directory() + "/.my.cnf"} << "[vekdb]\nconnect-timeout=1\n";
    const EnvironmentVariable directory{"HOME", home.directory()};
    const SilentServer silent;
    const EnvironmentVariable server{"VEKDB_SERVER", silent.socket()};
    const auto start = std::chrono::steady_clock::now();

    EXPECT_EQ(open_database(), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST_F(Access, WhatTheProgramDoesOnABrokenPipeStaysItsOwn) {
    EXPECT_EQ(in_child([] {
                  signal(SIGPIPE, SIG_DFL);
                  const std::uint32_t db = open_database();
                  if (raw(db, "select 1") != 0) return 1;
                  struct sigaction now {};
                  sigaction(SIGPIPE, nullptr, &now);
                  sigset_t blocked{};
                  sigprocmask(SIG_BLOCK, nullptr, &blocked);
                  if (sigismember(&blocked, SIGPIPE) != 0) return 2;
                  return now.sa_handler == SIG_DFL ? 0 : 3;
              }),
              0);
}

TEST_F(Access, KeptConnectionOfFilesIsNotTheServers) {
    const std::string server_text = address();
    const EnvironmentVariable none{"VEKDB_SERVER"};
    const std::uint32_t files = open_database();
    raw(files, "insert into PowerPolicy (_id) values (0)");
    vek_db_close(files);
    std::uint32_t server = 0;
    {
        const EnvironmentVariable named{"VEKDB_SERVER", server_text};
        server = open_database();
    }
    const std::uint32_t again = open_database();

    EXPECT_EQ(select(server, "select * from PowerPolicy", 1).size(), 0u);
    EXPECT_EQ(select(again, "select * from PowerPolicy", 1).size(), 1u);
    vek_db_close(server);
    vek_db_close(again);
}

}  // namespace
