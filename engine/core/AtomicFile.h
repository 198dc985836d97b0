// Replaces a file so that a crash leaves either the old contents or the new ones: a fresh
// temporary file beside it (a new name, created exclusively and never through a link), written
// whole, synced, renamed over the target, then the folder synced and the data folder flushed
// to lasting storage. Every file the game saves goes through this one writer.
#pragma once
#include <functional>
#include <string>

namespace kemora {

// False with `why` set (one short phrase) when the file could not be replaced; the old file stays.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& why);

// For tests: runs before every write, on the thread that writes. A non-zero result fails the
// write with that errno (ENOSPC: a full disk); the hook may also hold the write back (a slow
// disk). An empty function removes it.
void SetWriteHookForTests(std::function<int(const std::string& path)> hook);

}  // namespace kemora
