// One file or folder dropped on a window, delivered at once to the drop
// delegates of the widget under the drop point.
#pragma once

#include "platform/fs/find.h"

#include <string>

namespace VYR::GUI {
class widget;
}

namespace VYR::SYSTEM::INPUT {

class dropFileEvent {
public:
    dropFileEvent() = default;
    dropFileEvent(GUI::widget* widget, GUI::widget* sourceWidget);
    dropFileEvent(GUI::widget* widget, GUI::widget* sourceWidget, float x, float y, std::string path,
        std::string extension, bool isDirectory, void* findHandle, plat::fs::FindData findData);
    // A member-wise copy of *other; the copy shares the find handle.
    explicit dropFileEvent(const dropFileEvent* other);
    dropFileEvent(const dropFileEvent&) = default;
    dropFileEvent& operator=(const dropFileEvent&) = default;
    virtual ~dropFileEvent() = default;

    GUI::widget* widget = nullptr;       // under the drop point
    GUI::widget* sourceWidget = nullptr; // null from the window procedure
    float x = 0;                         // GUI coordinates
    float y = 0;
    std::string path;      // full path of the file or folder
    std::string extension; // with its dot; empty when there is none
    bool isDirectory = false;
    void* findHandle = nullptr; // null on this platform; never kept by receivers
    plat::fs::FindData findData;
};

} // namespace VYR::SYSTEM::INPUT
