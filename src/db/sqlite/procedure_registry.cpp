/*
 * ProcedureContext forwards each call to the SqliteDatabase it wraps, and QueryForUpdate adapts a
 * handler's before_post into one that gets a context on the database it is run with.
 * ProcedureRegistry holds definitions in declaration order, each with the return-value parameter
 * put first, and finds them by bare name, ignoring case. The process-wide registry is an atomic
 * pointer read by EmbeddedProcedures, which falls back to an empty registry.
 */
#include "db/sqlite/procedure_registry.h"

#include <atomic>
#include <stdexcept>

#include "frame/ascii_case.h"
#include "db/date_time.h"
#include "db/sqlite/sqlite_database.h"
#include "frame/error.h"

namespace sorrel::db {
namespace {

// Atomic so that the host's store and the connections' loads do not race; null until set.
std::atomic<const ProcedureRegistry*> g_embedded_procedures{nullptr};

}  // namespace

std::unique_ptr<ResultSet> ProcedureContext::Query(const std::string& sql,
                                                   const std::vector<Value>& binds) {
  return database_.Query(sql, binds);
}

void ProcedureContext::Exec(const std::string& sql, const std::vector<Value>& binds) {
  database_.Exec(sql, binds);
}

std::unique_ptr<ResultSet> ProcedureContext::QueryWithBlob(const std::string& sql,
                                                           const std::vector<Value>& binds,
                                                           const std::string& table,
                                                           const std::string& blob_column) {
  return database_.QueryWithBlob(sql, binds, table, blob_column);
}

void ProcedureContext::CopyBlob(const std::string& from_table, int64_t from_rowid,
                                const std::string& to_table, int64_t to_rowid, const std::string& column) {
  database_.CopyBlob(from_table, from_rowid, to_table, to_rowid, column);
}

std::unique_ptr<ResultSet> ProcedureContext::QueryForUpdate(const std::string& sql,
                                                            const std::vector<Value>& binds,
                                                            const std::string& table,
                                                            const std::vector<std::string>& key_columns,
                                                            BeforePost before_post) {
  SqliteDatabase::BeforePost in_database;
  if (before_post) {
    // The handler is moved into the closure, and a fresh context is built on whichever database
    // the post passes in.
    in_database = [before_post = std::move(before_post)](SqliteDatabase& database) {
      ProcedureContext context(database);
      before_post(context);
    };
  }
  return database_.QueryForUpdate(sql, binds, table, key_columns, std::move(in_database));
}

int64_t ProcedureContext::LastInsertRowId() const { return database_.LastInsertRowId(); }

int ProcedureContext::Changes() const { return database_.Changes(); }

Env& ProcedureContext::env() const { return database_.env(); }

std::string ProcedureContext::Now() const { return FormatIsoDateTime(database_.env().Now()); }

const std::string& ProcedureContext::host_name() const { return database_.host_name(); }

void ProcedureRegistry::Add(std::string name, std::vector<ParamInfo> params,
                            ProcedureHandler handler) {
  // Names are compared through Find, so "dbo.uspX;1" and "uspx" count as the same procedure.
  if (Find(name) != nullptr) throw std::logic_error("Procedure declared twice: " + name);
  // The declared parameters thus sit from position 1, matching the positions the caller uses.
  params.insert(params.begin(), ReturnValueParam());
  procedures_.push_back({std::move(name), std::move(params), std::move(handler)});
}

void ProcedureRegistry::AddReader(std::string name, std::vector<ParamInfo> params,
                                  ProcedureHandler handler) {
  Add(std::move(name), std::move(params), std::move(handler));
  // Add either throws or appends, so back() is the definition just added.
  procedures_.back().reads_only = true;
}

const ProcedureDefinition* ProcedureRegistry::Find(std::string_view name) const {
  const std::string bare = BareProcedureName(name);
  for (const ProcedureDefinition& procedure : procedures_) {
    // Each stored name is stripped on every lookup; for example, Find("DBO.uspEventLog") matches
    // "uspEventLog;1".
    if (EqualsIgnoringCase(BareProcedureName(procedure.name), bare)) return &procedure;
  }
  return nullptr;
}

ParamInfo InParam(std::string name, ParamType type, int size) {
  return ParamInfo{std::move(name), type, size, ParamDirection::kInput, Value()};
}

const Value& Arg(const std::vector<ParamInfo>& params, std::string_view name) {
  for (const ParamInfo& param : params) {
    // The first name that matches wins; the reference stays valid as long as the list lives.
    if (EqualsIgnoringCase(param.name, name)) return param.value;
  }
  throw DatabaseError("The procedure declares no parameter " + std::string(name));
}

void SetEmbeddedProcedures(const ProcedureRegistry* registry) {
  g_embedded_procedures.store(registry);
}

const ProcedureRegistry& EmbeddedProcedures() {
  // An empty registry, so every lookup before SetEmbeddedProcedures, or after it is given nullptr,
  // finds nothing.
  static const ProcedureRegistry kNone;
  const ProcedureRegistry* registry = g_embedded_procedures.load();
  return registry != nullptr ? *registry : kNone;
}

}  // namespace sorrel::db
