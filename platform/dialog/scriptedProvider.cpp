/*
 * Answers boxes and dialogs from a queue of expectations filled beforehand. Each request is
 * recorded, then compared with the front expectation alone; a match consumes it and supplies the
 * answer, so the script must follow the order in which the program asks. A mismatch consumes
 * nothing and ends as a cancelled dialog or a box's default button. One mutex guards both the
 * queue and the record.
 */
#include "platform/dialog/scriptedProvider.h"

#include "platform/win/messageBox.h"

namespace plat::dialog {

namespace {

const char* kindName(ScriptedProvider::Kind kind)
{
    switch (kind) {
    case ScriptedProvider::Kind::MessageBox:
        return "message box";
    case ScriptedProvider::Kind::OpenFile:
        return "open dialog";
    case ScriptedProvider::Kind::SaveFile:
        return "save dialog";
    case ScriptedProvider::Kind::ChooseColor:
        return "colour dialog";
    case ScriptedProvider::Kind::BrowseFolder:
        return "folder dialog";
    }
    return "dialog";
}

} // namespace

void ScriptedProvider::expect(Kind kind, std::string textContains, Answer answer)
{
    std::lock_guard lock(mutex_);
    expected_.push_back(Expectation{kind, std::move(textContains), std::move(answer)});
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on asking.
std::vector<ScriptedProvider::Request> ScriptedProvider::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t ScriptedProvider::pendingExpectations() const
{
    std::lock_guard lock(mutex_);
    return expected_.size();
}

void ScriptedProvider::clear()
{
    std::lock_guard lock(mutex_);
    expected_.clear();
    requests_.clear();
}

// With "Save?" and then "Quit?" expected, a box saying "Quit?" is unexpected and both entries stay
// queued. An empty textContains matches every text of its kind.
bool ScriptedProvider::take(const Request& request, Answer& answer)
{
    std::function<void(const std::string&)> report;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        if (!expected_.empty() && expected_.front().kind == request.kind
            && request.text.find(expected_.front().textContains) != std::string::npos) {
            answer = expected_.front().answer;
            expected_.pop_front();
            return true;
        }
        // Copied here and called after the lock is released, since the callback may itself call
        // requests() or clear(), which take the same non-recursive mutex.
        report = onUnexpected;
    }
    if (report)
        report(std::string("unexpected ") + kindName(request.kind) + ": \"" + request.text + "\" (" + request.caption
            + ")");
    return false;
}

int ScriptedProvider::messageBox(win::HWND owner, const std::string& text, const std::string& caption, win::UINT flags)
{
    Answer answer;
    // A matched answer with button 0 still uses up its expectation before the default is returned.
    if (take(Request{Kind::MessageBox, owner, text, caption, flags, {}}, answer) && answer.button != 0)
        return answer.button;
    return defaultAnswer(flags);
}

bool ScriptedProvider::openFile(const FileRequest& request, std::string& path)
{
    Answer answer;
    // A refusal, scripted or unexpected, leaves path as the caller had it.
    if (!take(Request{Kind::OpenFile, request.owner, request.title, {}, 0, request}, answer) || !answer.accepted)
        return false;
    path = answer.path;
    return true;
}

bool ScriptedProvider::saveFile(const FileRequest& request, std::string& path)
{
    Answer answer;
    if (!take(Request{Kind::SaveFile, request.owner, request.title, {}, 0, request}, answer) || !answer.accepted)
        return false;
    // Applies the system provider's extension rule, so a scripted path without an extension comes
    // back with the request's default one.
    path = SystemProvider::withDefaultExtension(answer.path, request.defaultExtension);
    return true;
}

bool ScriptedProvider::chooseColor(ColorRequest& request)
{
    Answer answer;
    // The request text is empty here, so only an expectation with an empty textContains can match.
    if (!take(Request{Kind::ChooseColor, request.owner, {}, {}, 0, {}}, answer) || !answer.accepted)
        return false;
    request.color = answer.color;
    return true;
}

bool ScriptedProvider::browseFolder(win::HWND owner, const std::string& title, std::string& folder)
{
    Answer answer;
    if (!take(Request{Kind::BrowseFolder, owner, title, {}, 0, {}}, answer) || !answer.accepted)
        return false;
    folder = answer.path;
    return true;
}

ScriptedProvider* scriptedProvider() { return dynamic_cast<ScriptedProvider*>(&provider()); }

} // namespace plat::dialog
