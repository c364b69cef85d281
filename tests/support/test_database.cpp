#include "support/test_database.h"

#include <sys/stat.h>

#include <cstdio>

#include "refdb/reference_database.h"

namespace sorrel::testing {

TestDatabase::TestDatabase(Content content)
    : env_(dir_.File("host/"), dir_.File("log/")),
      file_(dir_.File("reference.db")),
      connection_string_(refdb::ConnectionStringFor(file_)),
      cn_(env_) {
  mkdir(env_.HostFolder().c_str(), 0755);
  mkdir(env_.LogFolder().c_str(), 0755);
  if (content == Content::kDemo) {
    refdb::CreateDemoDatabase(file_, env_);
  } else {
    refdb::CreateReferenceDatabase(file_);
  }
  cn_.SetConnectionString(connection_string_);
}

std::string TestDatabase::Scalar(const std::string& sql) {
  auto result = cn_.OpenQuery(sql, true);
  return result->Eof() ? std::string() : result->Field(0).AsText();
}

void TestDatabase::SetDebugMode(bool on) {
  const std::string marker = env_.HostFolder() + "debug.id";
  if (on) {
    WriteFileBytes(marker, "");
  } else {
    std::remove(marker.c_str());
  }
}

}  // namespace sorrel::testing
