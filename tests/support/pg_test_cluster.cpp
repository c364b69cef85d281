#include "support/pg_test_cluster.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "db/connection.h"
#include "frame/error.h"
#include "refdb/demo_postgres.h"
#include "support/fake_env.h"

namespace sorrel::testing {
namespace {

constexpr const char* kClusterDatabase = "Database=sorreltest";
constexpr const char* kTestsOnPostgres = "SORREL_TEST_POSTGRES";
constexpr const char* kDemoTemplate = "sorrel_demo";

}  // namespace

void RunOnPg(const std::string& connection_string, const std::string& sql) {
  FakeEnv env("/nonexistent/", "/nonexistent/");
  db::Connection cn(env);
  cn.SetConnectionString(connection_string);
  cn.ExecuteStatement(sql);
}

std::optional<std::string> PgClusterConnection(const char* variable) {
  const char* info = std::getenv(variable);
  if (info == nullptr) return std::nullopt;
  std::ifstream in(info);
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  return line;
}

std::string WithPgDatabase(const std::string& connection_string, const std::string& database) {
  const size_t at = connection_string.find(kClusterDatabase);
  if (at == std::string::npos) return connection_string;
  return connection_string.substr(0, at) + "Database=" + database +
         connection_string.substr(at + std::string(kClusterDatabase).size());
}

bool TestsUsePostgres() { return std::getenv(kTestsOnPostgres) != nullptr; }

// Makes the demo template once per cluster, with the demo rows dated by a FakeEnv's clock as
// the embedded demo databases of the tests are. The test processes run at once: a session
// lock of the server lets one make it while the others wait.
void EnsureDemoTemplate(const std::string& cluster) {
  FakeEnv env("/nonexistent/", "/nonexistent/");
  db::Connection lock(env);
  lock.SetConnectionString(cluster);
  lock.OpenQuery("SELECT pg_advisory_lock(7411)", true);  // released when lock closes
  if (lock.OpenQuery("SELECT count(*) FROM pg_database WHERE datname = '" + std::string(kDemoTemplate) + "'",
                     true)->Field(0).AsInteger() > 0) {
    return;
  }
  lock.ExecuteStatement(std::string("CREATE DATABASE ") + kDemoTemplate);
  try {
    db::Connection cn(env);
    cn.SetConnectionString(WithPgDatabase(cluster, kDemoTemplate));
    refdb::CreatePostgresDemoDatabase(cn, env);
  } catch (...) {
    lock.ExecuteStatement(std::string("DROP DATABASE ") + kDemoTemplate + " WITH (FORCE)");
    throw;
  }
}

PgTestDatabase::PgTestDatabase(const std::string& template_name) {
  const auto cluster = PgClusterConnection(kTestsOnPostgres);
  if (!cluster) throw DatabaseError("no PostgreSQL cluster for this run (SORREL_TEST_POSTGRES)");
  cluster_ = *cluster;
  if (template_name == kDemoTemplate) EnsureDemoTemplate(cluster_);
  static int counter = 0;
  name_ = "t" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  RunOnPg(cluster_, "CREATE DATABASE " + name_ + " TEMPLATE " + template_name);
  connection_string_ = WithPgDatabase(cluster_, name_);
}

PgTestDatabase::~PgTestDatabase() {
  try {
    RunOnPg(cluster_, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  } catch (...) {
    // The cluster goes with the run anyway.
  }
}

}  // namespace sorrel::testing
