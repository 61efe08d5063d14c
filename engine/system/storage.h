// Container of named objects: an ordered map from a non-empty name to an
// entry, with the names also kept in the order they were added, so entries
// are found by name and walked by position. Hands out generated names
// "RESOURCE0", "RESOURCE1", ... for callers that have none.
//
// The entry type decides ownership: a sharedPointer entry is one reference
// (released on erase, clear, overwrite, destruction); a plain pointer entry is
// borrowed and never touched. Failed look-ups return a reference to the null
// entry or the empty null name. Nothing here locks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace VYR::CORE {

template <class T> class storage {
public:
    storage() = default;
    storage(const storage&) = default;
    storage& operator=(const storage&) = default;
    virtual ~storage() = default;

    // Stores a copy of entry under name; false, changing nothing, for an
    // empty name or a name already present. A null entry is accepted.
    virtual bool addEntry(const std::string& name, const T& entry);
    // False for the empty name; else whether name is present.
    virtual bool isValid(const std::string& name) const;
    // By position in adding order (0 = first added); the null entry when out
    // of range.
    virtual const T& getEntry(int index) const;
    virtual T& getEntry(int index);
    // By name; the null entry when absent.
    virtual const T& getEntry(const std::string& name) const;
    virtual T& getEntry(const std::string& name);
    // Name at a position; the empty null name when out of range.
    virtual const std::string& getName(int index) const;
    // First name, in ascending byte order, whose entry is the same as entry.
    virtual const std::string& getName(const T& entry) const;
    // Moves an entry to a new name, keeping its position and its reference
    // count. False, changing nothing, when oldName is absent or newName is
    // empty, present or equal to oldName.
    virtual bool renameEntry(const std::string& oldName, const std::string& newName);
    virtual int getEntryCount() const;
    // Removes every entry; generated names keep counting where they were.
    virtual void clear();
    // False when name is absent.
    virtual bool erase(const std::string& name);
    // A name that is not present, "RESOURCE<n>"; n never repeats. Not
    // reserved; the reference stays valid until the next call.
    virtual const std::string& getUniqueId();

private:
    struct stored {
        T entry;
        std::size_t slot; // index in order
    };
    // Adding order, with erased names left as empty slots (no name is
    // empty), so an erase touches no other slot. live counts the names per
    // slot range as a Fenwick tree, which finds the n-th name still present
    // in O(log n). The slots are compacted once most of them are empty.
    const std::string* nameAt(int index) const;
    void pushSlot();
    void compact();

    std::map<std::string, stored> entries;
    std::vector<std::string> order;
    std::vector<int> live; // Fenwick tree over order, 1-based: live[0] unused
    T nullEntry{};
    std::string nullName;
    std::string lastId;
    std::int32_t idCounter = 0;
};

template <class T> void storage<T>::pushSlot()
{
    // Fenwick node i covers slots (i - lowbit(i), i]: all present but the
    // new one, so it is the sum of the nodes that cover that range below i.
    if (live.empty())
        live.push_back(0);
    const std::size_t i = live.size();
    int sum = 1;
    for (std::size_t covered = i - 1, stop = i - (i & (~i + 1)); covered > stop; covered -= covered & (~covered + 1))
        sum += live[covered];
    live.push_back(sum);
}

template <class T> const std::string* storage<T>::nameAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return nullptr;
    // Descend the Fenwick tree to the slot holding the (index + 1)-th name.
    std::size_t at = 0;
    int left = index + 1;
    std::size_t step = 1;
    while (step * 2 < live.size())
        step *= 2;
    for (; step > 0; step /= 2) {
        if (at + step < live.size() && live[at + step] < left) {
            at += step;
            left -= live[at];
        }
    }
    return &order[at]; // slot at + 1, 1-based
}

template <class T> void storage<T>::compact()
{
    std::vector<std::string> kept;
    kept.reserve(entries.size());
    for (std::string& name : order)
        if (!name.empty()) {
            entries.find(name)->second.slot = kept.size();
            kept.push_back(std::move(name));
        }
    order.swap(kept);
    live.clear();
    for (std::size_t i = 0; i < order.size(); ++i)
        pushSlot();
}

template <class T> bool storage<T>::addEntry(const std::string& name, const T& entry)
{
    if (name.empty())
        return false;
    if (!entries.emplace(name, stored{entry, order.size()}).second)
        return false;
    order.push_back(name);
    pushSlot();
    return true;
}

template <class T> bool storage<T>::isValid(const std::string& name) const
{
    return !name.empty() && entries.find(name) != entries.end();
}

template <class T> const T& storage<T>::getEntry(int index) const
{
    const std::string* name = nameAt(index);
    return name ? getEntry(*name) : nullEntry;
}

template <class T> T& storage<T>::getEntry(int index)
{
    const std::string* name = nameAt(index);
    return name ? getEntry(*name) : nullEntry;
}

template <class T> const T& storage<T>::getEntry(const std::string& name) const
{
    const auto it = entries.find(name);
    return it == entries.end() ? nullEntry : it->second.entry;
}

template <class T> T& storage<T>::getEntry(const std::string& name)
{
    const auto it = entries.find(name);
    return it == entries.end() ? nullEntry : it->second.entry;
}

template <class T> const std::string& storage<T>::getName(int index) const
{
    const std::string* name = nameAt(index);
    return name ? *name : nullName;
}

template <class T> const std::string& storage<T>::getName(const T& entry) const
{
    for (const auto& [name, kept] : entries) {
        if (kept.entry == entry)
            return name;
    }
    return nullName;
}

template <class T> bool storage<T>::renameEntry(const std::string& oldName, const std::string& newName)
{
    if (!storage::isValid(oldName))
        return false;
    if (newName.empty() || newName == oldName || storage::isValid(newName))
        return false;
    // The entry itself moves to its new key, so a shared entry keeps its
    // one reference.
    auto node = entries.extract(oldName);
    node.key() = newName;
    order[node.mapped().slot] = newName;
    entries.insert(std::move(node));
    return true;
}

template <class T> int storage<T>::getEntryCount() const { return static_cast<int>(entries.size()); }

template <class T> void storage<T>::clear()
{
    entries.clear();
    order.clear();
    live.clear();
}

template <class T> bool storage<T>::erase(const std::string& name)
{
    const auto it = entries.find(name);
    if (name.empty() || it == entries.end())
        return false;
    const std::size_t slot = it->second.slot;
    order[slot].clear();
    for (std::size_t i = slot + 1; i < live.size(); i += i & (~i + 1))
        --live[i];
    entries.erase(it);
    if (order.size() > 64 && entries.size() < order.size() / 4)
        compact();
    return true;
}

template <class T> const std::string& storage<T>::getUniqueId()
{
    for (;;) {
        std::string candidate = "RESOURCE" + std::to_string(idCounter);
        ++idCounter;
        if (!isValid(candidate)) {
            lastId = std::move(candidate);
            return lastId;
        }
    }
}

} // namespace VYR::CORE
