// Desktop: the atomic rename already made the save lasting.
#include "engine/core/PersistentStorage.h"

namespace kemora {

void PersistentStorage::Flush() {}

}  // namespace kemora
