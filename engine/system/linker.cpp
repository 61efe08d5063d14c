/*
 * Keeps the two sides of a link in step. A connect rules out null, repeated and cyclic links, lets
 * the master put the slave into its list, and then records the master on the slave's side.
 * Unlinking begun by the slave calls the master's removeSlave; unlinking begun by the master calls
 * the slave's disconnect with notify false, so the two do not call each other in circles. Long
 * slave lists also carry an address index that stores list iterators, so list and index have to
 * change together.
 */
#include "engine/system/linker.h"

#include "engine/system/linkerSteps.h"

#include <algorithm>
#include <iterator>

#include "engine/system/console.h"

namespace VYR::SYSTEM {

namespace {

// One counter per thread, so counting needs no lock.
thread_local std::uint64_t steps = 0;

// Position of the first entry equal to l, counting the entries passed.
template <class List, class T> auto findCounted(List& list, T l)
{
    auto it = list.begin();
    for (; it != list.end() && *it != l; ++it)
        ++steps;
    // The deciding test counts too: finding the third entry costs 3 steps, a miss in a list of
    // three costs 4.
    ++steps;
    return it;
}

template <class List> auto entryAt(List& list, int i) -> typename List::value_type
{
    if (i < 0 || i >= static_cast<int>(list.size()))
        return nullptr;
    return *std::next(list.begin(), i);
}

int indexIn(const linker::linkerList& list, const linker* l)
{
    int i = 0;
    for (const linker* entry : list) {
        if (entry == l)
            return i;
        ++i;
    }
    return -1;
}

} // namespace

std::uint64_t linkerStepsOnThisThread() { return steps; }

linker::linker() = default;

// During construction connectTo resolves to this class's own version; overrides on the master's
// side still run.
linker::linker(linker* master, bool enable) { connectTo(master, enable); }

linker::linker(const linker& other)
    : connectionEnabled(other.connectionEnabled)
    , multipleSlavesAllowed(other.multipleSlavesAllowed)
    , multipleMastersAllowed(other.multipleMastersAllowed)
{
}

linker& linker::operator=(const linker& other)
{
    if (this == &other)
        return *this;
    // Both sides are unlinked, so no former partner keeps a pointer to us.
    disconnectFromAllMaster();
    disconnectSlaves();
    connectionEnabled = other.connectionEnabled;
    multipleSlavesAllowed = other.multipleSlavesAllowed;
    multipleMastersAllowed = other.multipleMastersAllowed;
    return *this;
}

linker::~linker()
{
    // Virtual calls here reach this class's own versions only.
    linker::disconnectFromAllMaster();
    disconnectSlaves();
}

void linker::disconnect(linker* master) { disconnect(master, true); }

void linker::disconnect() { disconnect(true); }

void linker::disconnect(linker* master, bool notify)
{
    const auto it = findCounted(masters, master);
    if (it == masters.end())
        return;
    masters.erase(it);
    if (notify)
        master->removeSlave(this);
}

void linker::disconnect(bool notify)
{
    if (masters.empty())
        return;
    // The master is told while it is still at the front, because the pop below removes our only
    // pointer to it.
    if (notify)
        masters.front()->removeSlave(this);
    masters.pop_front();
}

void linker::disconnectFromAllMaster()
{
    while (!masters.empty()) {
        masters.front()->removeSlave(this);
        masters.pop_front();
    }
}

void linker::disconnectSlaves()
{
    // Each slave drops us from its master list; a slave's override may
    // change our list meanwhile, so walk a snapshot.
    const linkerList current = slaves;
    // With notify false the slave does not call our removeSlave, so the list can be emptied in one
    // go below.
    for (linker* slave : current)
        slave->disconnect(this, false);
    slaves.clear();
    // Clearing the list invalidated the iterators the index holds.
    forgetSlaveIndex();
}

linker* linker::connect(linker* master, bool enable) { return connectTo(master, enable); }

linker* linker::connectBefore(linker* master, linker* sibling, bool enable)
{
    return connectToBefore(master, sibling, enable);
}

linker* linker::connectAfter(linker* master, linker* sibling, bool enable)
{
    return connectToAfter(master, sibling, enable);
}

linker* linker::connectTo(linker* master, bool enable) { return connectWith(master, nullptr, enable, placement::back); }

linker* linker::connectToBefore(linker* master, linker* sibling, bool enable)
{
    if (!sibling)
        return nullptr;
    return connectWith(master, sibling, enable, placement::before);
}

linker* linker::connectToAfter(linker* master, linker* sibling, bool enable)
{
    if (!sibling)
        return nullptr;
    return connectWith(master, sibling, enable, placement::after);
}

linker* linker::connectWith(linker* master, linker* sibling, bool enable, placement where)
{
    if (!master || isConnectTo(master))
        return nullptr;
    // A link closing a cycle would make reads and notification recurse
    // without end.
    if (master == this || master->isChildOf(this))
        return nullptr;
    bool accepted = false;
    switch (where) {
    case placement::back:
        // The master's list changes first; our own side is touched only once the master has
        // accepted.
        accepted = master->addSlave(this);
        break;
    case placement::before:
        accepted = master->addSlaveBefore(this, sibling);
        break;
    case placement::after:
        accepted = master->addSlaveAfter(this, sibling);
        break;
    }
    if (!accepted)
        return nullptr;
    connectionEnabled = enable;
    // Waiting until the master has accepted keeps the former masters linked when it refuses. The
    // new master normally joins our list only further down, so this drops just the earlier ones.
    if (!multipleMastersAllowed)
        disconnectFromAllMaster();
    if (isConnectTo(master)) {
        // Only possible when the master's addSlave made the link itself.
        consoleLine("masters g\xE0 presente");
        return this;
    }
    masters.push_back(master);
    ++steps;
    return this;
}

void linker::evictFirstSlave()
{
    // Makes room in a linker limited to one slave: with [A] listed, adding B leaves [B].
    if (multipleSlavesAllowed || slaves.empty())
        return;
    linker* first = slaves.front();
    first->disconnect(this, false);
    // The evicted slave's override may already have changed our list.
    if (!slaves.empty() && slaves.front() == first) {
        // The index entry goes with the list entry, or a later lookup would return a dangling
        // iterator.
        if (slavesByAddress)
            slavesByAddress->erase(first);
        slaves.pop_front();
    }
}

bool linker::addSlave(linker* slave)
{
    evictFirstSlave();
    if (findSlave(slave) != slaves.end()) {
        consoleLine("slave g\xE0 presente");
        // Still counts as accepted, so connectWith goes on to record the master on the slave's
        // side.
        return true;
    }
    appendSlave(slave);
    return true;
}

void linker::appendSlave(linker* slave)
{
    slaves.push_back(slave);
    indexSlave(std::prev(slaves.end()));
}

void linker::moveSlaveToBack(linker* slave)
{
    const auto it = findSlave(slave);
    // A splice keeps the iterator, so the index stays right.
    if (it != slaves.end())
        slaves.splice(slaves.end(), slaves, it);
}

linker::linkerList::iterator linker::findSlave(const linker* slave)
{
    if (slavesByAddress) {
        const auto hit = slavesByAddress->find(slave);
        ++steps;
        // An index miss becomes slaves.end(), so callers test both kinds of search the same way.
        return hit == slavesByAddress->end() ? slaves.end() : hit->second;
    }
    return findCounted(slaves, slave);
}

void linker::indexSlave(linkerList::iterator at)
{
    if (slavesByAddress) {
        if (!slavesByAddress->emplace(*at, at).second)
            forgetSlaveIndex(); // a repeated address: back to searching
        return;
    }
    // The new entry is already counted: the 31st slave leaves the list unindexed, the 32nd builds
    // the index. Once built, it stays even if the list shrinks again.
    if (slaves.size() < INDEXED_SLAVES)
        return;
    auto index = std::make_unique<slaveIndex>();
    index->reserve(slaves.size() * 2);
    steps += slaves.size();
    // A repeated address abandons the half-built local index, since the map can hold just one
    // iterator per address; searching then continues entry by entry.
    for (auto it = slaves.begin(); it != slaves.end(); ++it)
        if (!index->emplace(*it, it).second)
            return;
    slavesByAddress = std::move(index);
}

bool linker::addSlaveBefore(linker* slave, linker* sibling) { return insertSlave(slave, sibling, placement::before); }

bool linker::addSlaveAfter(linker* slave, linker* sibling) { return insertSlave(slave, sibling, placement::after); }

bool linker::insertSlave(linker* slave, linker* sibling, placement where)
{
    evictFirstSlave();
    auto it = findSlave(sibling);
    if (it == slaves.end())
        return false;
    // A list insert goes in front of its iterator, so "after" steps one further: placing S by A in
    // [A, B] gives [S, A, B] before and [A, S, B] after.
    if (where == placement::after)
        ++it;
    indexSlave(slaves.insert(it, slave));
    return true;
}

void linker::removeSlave(linker* slave)
{
    ++steps;
    if (slavesByAddress) {
        // Indexed addresses are unique: one entry at most.
        const auto hit = slavesByAddress->find(slave);
        if (hit != slavesByAddress->end()) {
            // The list entry goes first because its iterator is read from hit, which the next
            // erase invalidates.
            slaves.erase(hit->second);
            slavesByAddress->erase(hit);
        }
        return;
    }
    // Without an index the whole list is walked, as remove drops every equal entry and does not
    // stop at the first.
    steps += slaves.size();
    slaves.remove(slave);
}

linker* linker::getMasterFrontFirst() const { return masters.empty() ? nullptr : masters.front(); }

void linker::clearSlaves()
{
    slaves.clear();
    forgetSlaveIndex();
}

void linker::clearMasters() { masters.clear(); }

linker* linker::getMasterAtIndex(int i) { return entryAt(masters, i); }
const linker* linker::getMasterAtIndex(int i) const { return entryAt(masters, i); }
linker* linker::getSlaveAtIndex(int i) { return entryAt(slaves, i); }
const linker* linker::getSlaveAtIndex(int i) const { return entryAt(slaves, i); }

int linker::getIndexOfMaster(const linker* l) const { return indexIn(masters, l); }
int linker::getIndexOfSlave(const linker* l) const { return indexIn(slaves, l); }

bool linker::isConnectTo(linker* master) const { return findCounted(masters, master) != masters.end(); }

bool linker::isConnectTo(linker* master, linkerList::iterator& where)
{
    where = findCounted(masters, master);
    return where != masters.end();
}

bool linker::isChildOf(const linker* ancestor) const
{
    for (const linker* master : masters) {
        ++steps;
        // Depth-first search up the masters. It ends because the graph has no cycles; an ancestor
        // shared by several paths may be visited once for each path.
        if (master == ancestor || master->isChildOf(ancestor))
            return true;
    }
    return false;
}

} // namespace VYR::SYSTEM
