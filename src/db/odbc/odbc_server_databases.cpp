#include "db/odbc/odbc_server_databases.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "db/connection_string.h"
#include "db/odbc/odbc_session.h"

namespace sorrel::db {
namespace {

struct ServerDatabase {
  ConnectionString parts;
  std::string password;
  size_t idle_sessions;
};

struct Registry {
  std::mutex mutex;
  std::vector<ServerDatabase> databases;
  // Idle sessions by ODBC text; each text belongs to a named database.
  std::map<std::string, std::vector<std::shared_ptr<OdbcSession>>> idle;
  std::map<std::string, size_t> room;  // the pool size of each text seen
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// The string without its password, for comparing with the names given at start.
ConnectionString WithoutPassword(const ConnectionString& parts) {
  ConnectionString out = parts;
  out.Remove("PWD");
  out.Remove("Password");
  return out;
}

const ServerDatabase* Find(const Registry& registry, const ConnectionString& parts) {
  const ConnectionString bare = WithoutPassword(parts);
  for (const ServerDatabase& database : registry.databases) {
    if (database.parts == bare) return &database;
  }
  return nullptr;
}

}  // namespace

void AddServerDatabase(const std::string& connection_string, const std::string& password,
                       size_t idle_sessions) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.databases.push_back(
      {WithoutPassword(ConnectionString(connection_string)), password, idle_sessions});
  registry.room.clear();  // texts seen before may belong to this database
}

void ClearServerDatabases() {
  Registry& registry = TheRegistry();
  std::map<std::string, std::vector<std::shared_ptr<OdbcSession>>> closing;
  {
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.databases.clear();
    registry.room.clear();
    closing.swap(registry.idle);
  }
  // The sessions disconnect here, outside the lock.
}

std::string ServerDatabasePassword(const ConnectionString& parts) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const ServerDatabase* database = Find(registry, parts);
  return database != nullptr ? database->password : std::string();
}

std::shared_ptr<OdbcSession> TakeIdleSession(const std::string& odbc_text) {
  std::shared_ptr<OdbcSession> session;
  {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto found = registry.idle.find(odbc_text);
    if (found == registry.idle.end() || found->second.empty()) return nullptr;
    session = std::move(found->second.back());
    found->second.pop_back();
  }
  // A server restarted or a connection killed since: a new login instead.
  return session->Answers() ? session : nullptr;
}

void ReturnIdleSession(const std::string& odbc_text, const ConnectionString& parts,
                       std::shared_ptr<OdbcSession> session) {
  if (!session || session->IsDead()) return;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto room = registry.room.find(odbc_text);
  if (room == registry.room.end()) {
    // The first time this text comes back: is it a named database's?
    const ServerDatabase* database = Find(registry, parts);
    room = registry.room.emplace(odbc_text, database != nullptr ? database->idle_sessions : 0).first;
  }
  std::vector<std::shared_ptr<OdbcSession>>& idle = registry.idle[odbc_text];
  if (idle.size() < room->second) idle.push_back(std::move(session));
}

}  // namespace sorrel::db
