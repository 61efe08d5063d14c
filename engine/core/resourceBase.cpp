/*
 * Gives resources their out-of-line constructors, virtual destructor and neutral answers, so a
 * derived class overrides just the operations it supports.
 */
#include "engine/core/resourceBase.h"

namespace VYR::CORE {

resourceBase::resourceBase() = default;

resourceBase::resourceBase(VYR::RENDERING::renderer* render) : render(render) { }

resourceBase::~resourceBase() = default;

bool resourceBase::cache() { return false; }

bool resourceBase::isCached() const { return false; }

bool resourceBase::discard() { return false; }

bool resourceBase::clear() { return false; }

} // namespace VYR::CORE
