/*
 * Keeps pairs in insertion order and finds keys by scanning from the front; setValue and
 * appendValue add a pair only when the scan finds none, so no key occurs twice.
 */
#include "engine/core/FCPropertyBag.h"

std::string FCPropertyBag::getValue(int key) const
{
    for (const auto& p : pairs_)
        if (p.first == key)
            return p.second;
    // An absent key reads like a stored empty text; hasKey tells them apart.
    return {};
}

bool FCPropertyBag::hasKey(int key) const
{
    for (const auto& p : pairs_)
        if (p.first == key)
            return true;
    return false;
}

void FCPropertyBag::setValue(int key, std::string value)
{
    for (auto& p : pairs_) {
        if (p.first == key) {
            p.second = std::move(value);
            return;
        }
    }
    pairs_.emplace_back(key, std::move(value));
}

void FCPropertyBag::appendValue(int key, const std::string& text)
{
    for (auto& p : pairs_) {
        if (p.first == key) {
            p.second += text;
            return;
        }
    }
    pairs_.emplace_back(key, text);
}
