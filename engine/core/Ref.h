// Convenience include: Ref<T> lives in Object.h.
#pragma once
#include "engine/core/Object.h"
