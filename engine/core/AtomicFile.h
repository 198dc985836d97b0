// Replaces a file so that a crash leaves either the old contents or the new ones: a fresh
// temporary file beside it (created exclusively, never through a planted link), synced, renamed
// over the target, then the folder synced and the data folder flushed to lasting storage.
#pragma once
#include <string>

namespace kemora {

// False with `why` set (one short phrase) when the file could not be replaced; the old file stays.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& why);

}  // namespace kemora
