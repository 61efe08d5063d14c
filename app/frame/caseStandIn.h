// The open case as the main window sees it, until the cases library brings
// the worksheet, its model sets and the case readers: one model set of an
// upper and a lower arch, the display fields the commands switch, and
// readers that refuse every file.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/editing/editMeshNode.h"
#include "engine/math/matrix4.h"
#include "engine/system/field.h"
#include "engine/system/flags.h"
#include "engine/system/thread.h"
#include "platform/win/types.h"

class applicationInterface;

class orthoModelSet {
public:
    enum MODEL_SET_FLAGS : int { LOADED = 1, VIRTUAL_BASE = 4, LOCAL_ORIGIN = 8 };
    orthoModelSet() : meshes(2) { }
    virtual ~orthoModelSet() = default;
    virtual bool loadFromFiles(bool, const std::string&) { return false; }
    VYR::SYSTEM::flags<int> flags;
    std::vector<VYR::MESH::EDITING::editMeshNode> meshes;
    VYR::MATH::matrix4<float> openedMouthUpper;
    VYR::MATH::matrix4<float> openedMouthLower;
    std::string baseFolder;
};

class orthoWorkSheet {
public:
    orthoWorkSheet() { clear(); }
    virtual ~orthoWorkSheet() = default;
    virtual void clear()
    {
        caseInfo.fill(std::string());
        modelSets.clear();
        modelSets.push_back(std::make_unique<orthoModelSet>());
        openedMouth = false;
        showModelMode = 2;
    }
    void setApplication(applicationInterface* app) { application = app; }
    void setRenderer(VYR::RENDERING::renderer* r)
    {
        for (auto& set : modelSets)
            for (auto& mesh : set->meshes)
                mesh.setRender(r);
    }
    orthoModelSet* getCurrentModelSet() { return modelSets.empty() ? nullptr : modelSets.front().get(); }
    const std::string& getCaseId() const { return caseInfo[15]; }

    applicationInterface* application = nullptr;
    plat::win::HWND windowHandle = 0;
    std::array<std::string, 18> caseInfo;
    std::vector<std::unique_ptr<orthoModelSet>> modelSets;
    std::unique_ptr<VYR::SYSTEM::thread> openThread;
    VYR::SYSTEM::field<bool> openedMouth;
    VYR::SYSTEM::field<unsigned long> showModelMode;
};

inline bool openOrthoCaseFile(orthoWorkSheet&, const std::string&, unsigned long) { return false; }
inline bool openOrthoipadCaseFile(const std::string&, orthoWorkSheet&, unsigned long) { return false; }
