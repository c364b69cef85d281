// The demo language file: German texts for the captions, lists and messages the objects look
// up, written beside the demo database so `rhLngFile` and `Lng` have something to read.
#pragma once

#include <string>

namespace sorrel::refdb {

// Writes the demo language file (UTF-8, CR LF) to `path`, replacing any file there. Throws
// sorrel::Error when it cannot be written.
void WriteDemoLanguageFile(const std::string& path);

}  // namespace sorrel::refdb
