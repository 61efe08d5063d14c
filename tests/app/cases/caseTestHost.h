// A program around a worksheet for the case tests: an application object
// with settings (data folder in the test's private home), a state manager
// whose progress values are recorded, the texts 3, 60 and 380 to 382, a scripted message
// box provider, recording main-window hooks and an in-memory case table
// standing in for the patient database.
#pragma once

#include "app/cases/workSheet.h"
#include "app/frame/applicationInterface.h"
#include "app/frame/applicationSettings.h"
#include "app/frame/applicationStateManager.h"
#include "engine/system/delegate.h"
#include "engine/system/sharedPointer.h"
#include "platform/dialog/scriptedProvider.h"
#include "platform/win/messageBox.h"
#include "platform/window/mainThread.h"
#include "tests/app/frame/addressSpaceRoom.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace casetest {

namespace fs = std::filesystem;

inline const std::string TEXT_NOT_OPENED = "The case could not be opened.";
// A case not opened for want of memory.
inline const std::string TEXT_NOT_OPENED_NO_MEMORY = "Not opened: memory ran short.";
inline const std::string TEXT_OPENED = "The case is open.";
// Said below TEXT_OPENED when the patient data were left out.
inline const std::string TEXT_INFORMATION_TOO_LARGE = "Patient data left out: too large.";
inline const std::string TEXT_INFORMATION_UNREADABLE = "Patient data left out: unreadable.";

class progressRecorder {
public:
    void onChange()
    {
        std::lock_guard<std::mutex> guard(lock);
        values.push_back(source->value.cV());
    }
    std::vector<float> take()
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<float> out;
        out.swap(values);
        return out;
    }
    VYR::SYSTEM::callBack* source = nullptr;
    std::mutex lock;
    std::vector<float> values;
};

using frameTesting::addressSpaceRoom;

class caseTestHost {
public:
    caseTestHost()
        : root(fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp").parent_path())
        , app("", "Plenvue", (root / "program").string() + "/")
    {
        fs::create_directories(root / "program");
        fs::create_directories(root / "data" / "plenvue" / "OrthoData");
        settings.dataFolder = (root / "data" / "plenvue").string();
        settings.caseSubFolder = "OrthoData";
        app.settings = &settings;
        app.stateManager = &manager;
        manager.application = &app;
        app.title = "Plenvue";
        app.translations[0].assign(383, std::string());
        app.translations[0][3] = TEXT_NOT_OPENED;
        app.translations[0][60] = TEXT_OPENED;
        app.translations[0][380] = TEXT_INFORMATION_TOO_LARGE;
        app.translations[0][381] = TEXT_INFORMATION_UNREADABLE;
        app.translations[0][382] = TEXT_NOT_OPENED_NO_MEMORY;
        progress.source = &manager.progress;
        manager.progress.setOnChange(VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate>(
            VYR::SYSTEM::delegate::fromMethod<&progressRecorder::onChange>(&progress)));
        boxes = std::make_shared<plat::dialog::ScriptedProvider>();
        boxes->onUnexpected = [](const std::string&) {};
        plat::dialog::setProvider(boxes);
        sheet.setApplication(&app);
        sheet.programFolder = (root / "program").string() + "/";
        sheet.clear();
        sheet.windowHandle = 77;
        sheet.host.enableMainWindow = [this](bool on) { enableCalls.push_back(on); };
        sheet.host.flatShading = [this] { ++flatShadingCalls; };
        sheet.host.resetForNewCase = [this] { resetsSaw.push_back(sheet.getCaseId()); };
        sheet.host.database.addCase = [this](const std::string& fileName, const std::string& patient) {
            if (failAddCase)
                return false;
            rows.push_back({fileName, patient});
            return true;
        };
        sheet.host.database.selectAllCases = [this](const std::function<void(const std::string&)>& row) {
            for (const auto& r : rows)
                row(r.first);
            return true;
        };
    }

    ~caseTestHost() { manager.progress.setOnChange({}); }

    // Texts of the message boxes shown so far.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const auto& r : boxes->requests())
            out.push_back(r.text);
        return out;
    }
    // The icon of each message box shown so far (MB_ICONINFORMATION,
    // MB_ICONWARNING, ...).
    std::vector<plat::win::UINT> icons() const
    {
        std::vector<plat::win::UINT> out;
        for (const auto& r : boxes->requests())
            out.push_back(r.flags & plat::win::MB_ICONMASK);
        return out;
    }
    // The owner window of each message box shown so far.
    std::vector<plat::win::HWND> owners() const
    {
        std::vector<plat::win::HWND> out;
        for (const auto& r : boxes->requests())
            out.push_back(r.owner);
        return out;
    }
    std::string savedCases() const { return (root / "data" / "plenvue" / "OrthoData").string() + "/"; }

    // Pumps the main-thread queue until the load worker has finished.
    void waitForLoad()
    {
        while (sheet.isLoading()) {
            plat::drainMainThreadCalls();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        sheet.joinLoad();
        plat::drainMainThreadCalls();
    }

    fs::path root;
    applicationSettings settings;
    applicationStateManager manager;
    applicationInterface app;
    progressRecorder progress;
    std::shared_ptr<plat::dialog::ScriptedProvider> boxes;
    orthoWorkSheet sheet;
    std::vector<bool> enableCalls;
    int flatShadingCalls = 0;
    // The open case's code each time the program was asked to reset for a
    // case that was read.
    std::vector<std::string> resetsSaw;
    std::vector<std::pair<std::string, std::string>> rows;
    bool failAddCase = false;
};

// Every regular file under folder with its bytes, for "nothing changed" checks.
inline std::map<std::string, std::string> snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> out;
    std::error_code ec;
    if (!fs::exists(folder, ec))
        return out;
    for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (ec)
            break;
        const auto status = it->symlink_status();
        if (fs::is_regular_file(status)) {
            std::ifstream in(it->path(), std::ios::binary);
            out[it->path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        } else {
            out[it->path().string()] = fs::is_directory(status) ? "<dir>" : "<other>";
        }
    }
    return out;
}

inline void writeBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace casetest
