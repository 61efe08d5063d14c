// A provider that answers from a script, for tests: each expected request
// carries its answer, every request is recorded, and a request nobody
// expected is reported (through onUnexpected) and gets the default answer.
#pragma once

#include "platform/dialog/dialog.h"

#include <deque>
#include <functional>
#include <mutex>

namespace plat::dialog {

class ScriptedProvider : public Provider {
public:
    enum class Kind { MessageBox, OpenFile, SaveFile, ChooseColor, BrowseFolder };

    struct Request {
        Kind kind = Kind::MessageBox;
        win::HWND owner = 0;
        std::string text;    // box text, dialog title
        std::string caption; // box caption
        win::UINT flags = 0;
        FileRequest file;
    };

    struct Answer {
        int button = 0;          // boxes; 0 = the default answer
        bool accepted = false;   // dialogs
        std::string path;        // file and folder dialogs
        std::uint32_t color = 0; // colour dialog
    };

    // Expects a request of `kind` whose text contains `textContains`.
    void expect(Kind kind, std::string textContains, Answer answer);
    void expectMessageBox(std::string textContains, int button)
    {
        expect(Kind::MessageBox, std::move(textContains), Answer{button, false, {}, 0});
    }

    std::vector<Request> requests() const;
    std::size_t pendingExpectations() const;
    void clear();

    // Called with a description of every unexpected request.
    std::function<void(const std::string&)> onUnexpected;

    int messageBox(win::HWND owner, const std::string& text, const std::string& caption, win::UINT flags) override;
    bool openFile(const FileRequest& request, std::string& path) override;
    bool saveFile(const FileRequest& request, std::string& path) override;
    bool chooseColor(ColorRequest& request) override;
    bool browseFolder(win::HWND owner, const std::string& title, std::string& folder) override;

private:
    struct Expectation {
        Kind kind;
        std::string textContains;
        Answer answer;
    };
    bool take(const Request& request, Answer& answer);

    mutable std::mutex mutex_;
    std::deque<Expectation> expected_;
    std::vector<Request> requests_;
};

// The installed provider when it is a ScriptedProvider, else null.
ScriptedProvider* scriptedProvider();

} // namespace plat::dialog
