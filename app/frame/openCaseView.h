// What the frame's windows read of the open case, without knowing how
// cases are stored: the two arches of the current model set and the case's
// texts. The application hands the windows an adapter over its worksheet.
#pragma once

#include "app/frame/gInfo.h"

#include <mutex>

namespace VYR::MESH::EDITING {
class editMeshNode;
}

class openCaseView {
public:
    enum ARCH : int { UPPER = 0, LOWER = 1 };
    virtual ~openCaseView() = default;
    // Held by a view for as long as it uses the models it got: while it is
    // held the case's models are neither replaced nor deleted. Without a
    // lock of its own the view's case gives an empty one.
    virtual std::unique_lock<std::recursive_mutex> lockModels() { return {}; }
    // The current model set's mesh of that arch, its files read on first
    // use; null when there is none (also while a case is being opened).
    virtual VYR::MESH::EDITING::editMeshNode* getModel(int arch) = 0;
    // The case's texts and the model set's date.
    virtual caseInformation getCaseInformation() = 0;
};
