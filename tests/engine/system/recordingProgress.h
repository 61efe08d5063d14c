// A progress callback that keeps every value a task reports, in order.
#pragma once

#include "engine/system/callBack.h"

#include <vector>

namespace VYR::TEST {

class recordingProgress : public VYR::SYSTEM::callBack {
public:
    bool setValue(float percentage) override
    {
        values.push_back(percentage);
        return callBack::setValue(percentage);
    }
    std::vector<float> values;
};

} // namespace VYR::TEST
