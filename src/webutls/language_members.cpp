// The language members of TWebUtls: which language file `rh` reads, and a look-up in it.

#include "frame/file_system.h"
#include "webutls/web_utls.h"

namespace sorrel {
// The path itself is never handed out: only the complaint when there is no file.
Variant TWebUtls::GetrhLngFile() const {
  if (FileExists(rh.LanguageFile())) return Variant::Empty();
  return Variant::Text("Lng File does not exist: " + rh.LanguageFile());
}

void TWebUtls::SetrhLngFile(const Variant& path) { rh.SetLanguageFile(path.AsText()); }

// Errors of the look-up (a collection file that cannot be written in debug mode) escape.
Variant TWebUtls::Lng(const Variant& group, const Variant& section, const Variant& default_value) {
  if (!FileExists(rh.LanguageFile())) {
    return Variant::Text("Datei nicht vorhanden: " + rh.LanguageFile());
  }
  return Variant::Text(
      rh.LngReadEntry(group.AsText(), section.AsText(), default_value.AsText(), true));
}

}  // namespace sorrel
