// Where saved files must reach lasting storage: on the desktop a file is lasting once renamed
// into place; in the browser the data folder lives in IndexedDB and Flush() copies it there
// (asynchronously; a later Flush() while one runs is queued, so the last save always lands).
//
//   write tmp, fsync, rename(tmp, path);  PersistentStorage::Flush();
#pragma once

namespace kemora {

class PersistentStorage {
public:
    PersistentStorage() = delete;
    // Call after every atomic save into the data folder.
    static void Flush();
};

}  // namespace kemora
