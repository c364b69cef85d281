// The server databases a host names at start (odbc_server_databases.h), against the test
// cluster: the password that pages never carry, a wrong one, and the pool of connections.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "db/connection.h"
#include "db/odbc/odbc_server_databases.h"
#include "frame/error.h"
#include "support/fake_env.h"
#include "support/pg_test_cluster.h"

namespace sorrel::testing {
namespace {

constexpr const char* kPassword = "Geheim-42";

// Line 3 of the cluster's file: the role that must give its password.
std::string PasswordRoleConnection() {
  const char* info = std::getenv("SORREL_PG_INFO");
  if (info == nullptr) return std::string();
  std::ifstream in(info);
  std::string line;
  for (int i = 0; i < 3 && std::getline(in, line); ++i) {
  }
  return line;
}

class ServerDatabasesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cluster_ = PgClusterConnection().value_or("");
    role_ = PasswordRoleConnection();
    if (cluster_.empty() || role_.empty()) GTEST_SKIP() << "the PostgreSQL cluster is not set up for this run";
  }
  void TearDown() override { db::ClearServerDatabases(); }

  int64_t BackendPid(const std::string& connection_string) {
    db::Connection cn(env_);
    cn.SetConnectionString(connection_string);
    return cn.OpenQuery("SELECT pg_backend_pid()", true)->Field(0).AsInt64();
  }

  FakeEnv env_{"/nonexistent/", "/nonexistent/"};
  std::string cluster_;
  std::string role_;
};

TEST_F(ServerDatabasesTest, APageConnectsWithThePasswordTheHostWasGiven) {
  db::Connection cn(env_);
  cn.SetConnectionString(role_);
  EXPECT_THROW(cn.Open(), DatabaseError) << "not named: no password";

  db::AddServerDatabase(role_, kPassword, 2);
  cn.SetConnectionString(role_);
  EXPECT_EQ(cn.OpenQuery("SELECT current_user", true)->Field(0).AsText(), "sorrel_pw");
}

TEST_F(ServerDatabasesTest, AWrongPasswordIsAClearErrorThatNeverShowsIt) {
  db::AddServerDatabase(role_, "Falsch-17", 2);
  db::Connection cn(env_);
  cn.SetConnectionString(role_);
  try {
    cn.Open();
    FAIL() << "the server refuses the password";
  } catch (const DatabaseError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("password authentication failed"), std::string::npos) << message;
    EXPECT_EQ(message.find("Falsch-17"), std::string::npos) << message;
  }
}

TEST_F(ServerDatabasesTest, ANamedDatabaseKeepsItsConnectionsOpenAndDropsDeadOnes) {
  EXPECT_NE(BackendPid(cluster_), BackendPid(cluster_)) << "not named: a login each time";

  db::AddServerDatabase(cluster_, "", 2);
  const int64_t pooled = BackendPid(cluster_);
  EXPECT_EQ(BackendPid(cluster_), pooled) << "the idle connection serves the next one";

  // The server drops the idle connection (a restart, an administrator): the next one logs in
  // anew instead of failing.
  db::Connection other(env_);
  other.SetConnectionString(WithPgDatabase(cluster_, "postgres"));
  other.OpenQuery("SELECT pg_terminate_backend(" + std::to_string(pooled) + ")", true);
  other.Close();
  int64_t next = 0;
  ASSERT_NO_THROW(next = BackendPid(cluster_));
  EXPECT_NE(next, pooled);
}

}  // namespace
}  // namespace sorrel::testing
