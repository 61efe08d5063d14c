// The main window on the sample case the program itself would open, driven
// through the X server; the button a test leaves down goes up in tear-down.
#pragma once

#include "tests/app/main/mainWindowSupport.h"

#include <string>

namespace mainWindowTesting {

class sampleCaseFixture : public mainWindowFixture {
protected:
    void TearDown() override
    {
        if (!xid.empty())
            pt::xdotoolOn(xid, {"mouseup", "--window", "1"});
        mainWindowFixture::TearDown();
    }

    // Starts the program on the sample case, answers its "opened" box and
    // waits for the work page.
    void openSample()
    {
        boxes->expectMessageBox("", plat::win::IDOK);
        start(PLENVUE_SAMPLE_CASE);
        ASSERT_TRUE(pumpUntil([&] { return state() == STATE_WORK; }, 120000)) << "the case did not open";
        pumpFor(300);
    }
};

} // namespace mainWindowTesting
