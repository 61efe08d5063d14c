// Progress of the processing operations: a value is sent only when it
// differs from the callback's current one.
#pragma once

#include "engine/system/callBack.h"

namespace VYR::MESH::POSTPROCESSING {

inline void reportProgress(SYSTEM::callBack* progress, int value)
{
    if (progress && progress->value.cV() != float(value))
        progress->setValue(float(value));
}

} // namespace VYR::MESH::POSTPROCESSING
