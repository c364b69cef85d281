#include "host/demo_database.h"

#include <iostream>

#include "frame/env.h"
#include "refdb/demo_language_file.h"
#include "refdb/reference_database.h"

namespace sorrel::host {

int CreateDemoDatabaseCommand(const std::string& file) {
  refdb::CreateDemoDatabase(file, Env::Default());
  // The demo language file lies beside the database.
  const std::string language_file = file.substr(0, file.find_last_of('/') + 1) + "ger.lng";
  refdb::WriteDemoLanguageFile(language_file);
  std::cout << "wrote " << language_file << "\n";
  std::cout << "created " << file << " (" << refdb::ConnectionStringFor(file) << ")\n";
  return 0;
}

}  // namespace sorrel::host
