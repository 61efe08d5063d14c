// A GUI font face of 6-pixel advances, so that tests measure text without
// opening a platform font.
#pragma once

#include "engine/rendering/font.h"

#include <memory>
#include <string>

namespace testing_support {

struct fixedFace : VYR::GUI::fontFace {
    bool measure(const std::string& text, int& width) const override
    {
        width = 6 * static_cast<int>(text.size());
        return true;
    }
    static std::unique_ptr<VYR::GUI::fontFace> load(const std::string&, int, bool, bool)
    {
        return std::make_unique<fixedFace>();
    }
};

} // namespace testing_support
