// Browser: the data folder is an IndexedDB-backed file system mounted by the page before the
// game starts (web/kemora-web.js); a save is lasting once the page has copied it to IndexedDB.
#include <emscripten.h>

#include "engine/core/PersistentStorage.h"

namespace kemora {

void PersistentStorage::Flush() {
    EM_ASM({ if (Module.kemoraFlush) Module.kemoraFlush(); });
}

}  // namespace kemora
