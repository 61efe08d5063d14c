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

template <class T>
class storage {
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
    std::map<std::string, T> entries;
    std::vector<std::string> names;
    T nullEntry{};
    std::string nullName;
    std::string lastId;
    std::int32_t idCounter = 0;
};

template <class T>
bool storage<T>::addEntry(const std::string& name, const T& entry)
{
    if (name.empty())
        return false;
    if (!entries.emplace(name, entry).second)
        return false;
    names.push_back(name);
    return true;
}

template <class T>
bool storage<T>::isValid(const std::string& name) const
{
    return !name.empty() && entries.find(name) != entries.end();
}

template <class T>
const T& storage<T>::getEntry(int index) const
{
    if (index < 0 || index >= static_cast<int>(names.size()))
        return nullEntry;
    return getEntry(names[static_cast<std::size_t>(index)]);
}

template <class T>
T& storage<T>::getEntry(int index)
{
    if (index < 0 || index >= static_cast<int>(names.size()))
        return nullEntry;
    return getEntry(names[static_cast<std::size_t>(index)]);
}

template <class T>
const T& storage<T>::getEntry(const std::string& name) const
{
    const auto it = entries.find(name);
    return it == entries.end() ? nullEntry : it->second;
}

template <class T>
T& storage<T>::getEntry(const std::string& name)
{
    const auto it = entries.find(name);
    return it == entries.end() ? nullEntry : it->second;
}

template <class T>
const std::string& storage<T>::getName(int index) const
{
    if (index < 0 || index >= static_cast<int>(names.size()))
        return nullName;
    return names[static_cast<std::size_t>(index)];
}

template <class T>
const std::string& storage<T>::getName(const T& entry) const
{
    for (const auto& [name, stored] : entries) {
        if (stored == entry)
            return name;
    }
    return nullName;
}

template <class T>
bool storage<T>::renameEntry(const std::string& oldName, const std::string& newName)
{
    if (!storage::isValid(oldName))
        return false;
    if (newName.empty() || newName == oldName || storage::isValid(newName))
        return false;
    // The entry itself moves to its new key, so a shared entry keeps its
    // one reference.
    auto node = entries.extract(oldName);
    node.key() = newName;
    entries.insert(std::move(node));
    *std::find(names.begin(), names.end(), oldName) = newName;
    return true;
}

template <class T>
int storage<T>::getEntryCount() const
{
    return static_cast<int>(entries.size());
}

template <class T>
void storage<T>::clear()
{
    entries.clear();
    names.clear();
}

template <class T>
bool storage<T>::erase(const std::string& name)
{
    const auto it = entries.find(name);
    if (name.empty() || it == entries.end())
        return false;
    const auto at = std::find(names.begin(), names.end(), name);
    if (at != names.end())
        names.erase(at);
    entries.erase(it);
    return true;
}

template <class T>
const std::string& storage<T>::getUniqueId()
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
