/*
 * Emits the float and double instantiations that the header declares extern.
 */
#include "engine/spatial/spatialIndexingInterface.h"

namespace VYR::MATH::SPATIAL {

template class spatialIndexingInterface<float>;
template class spatialIndexingInterface<double>;

} // namespace VYR::MATH::SPATIAL
