// Message boxes and the open, save, colour and folder dialogs.
//
// Every request goes through the installed Provider, on the main thread;
// the calling thread waits for the answer, as in a modal loop, and the
// owner window takes no input meanwhile. Texts are Windows-1252. The
// system provider shows SDL message boxes and zenity dialogs; the shared
// test main installs a ScriptedProvider, because a real box would block a
// test forever.
#pragma once

#include "platform/win/types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace plat::dialog {

struct FileRequest {
    win::HWND owner = 0;
    std::string title;
    // (shown name, patterns "*.a;*.b") pairs, in order.
    std::vector<std::pair<std::string, std::string>> filters;
    std::string initialName;
    std::string defaultExtension; // without dot
    bool mustExist = false;
    bool confirmOverwrite = false;
};

struct ColorRequest {
    win::HWND owner = 0;
    std::uint32_t color = 0; // 0x00BBGGRR, as COLORREF
    std::array<std::uint32_t, 16> custom{};
};

class Provider {
public:
    virtual ~Provider() = default;
    // Returns IDOK, IDCANCEL, IDYES or IDNO.
    virtual int messageBox(win::HWND owner, const std::string& text, const std::string& caption, win::UINT flags) = 0;
    // True with the chosen path; false when cancelled or impossible.
    virtual bool openFile(const FileRequest& request, std::string& path) = 0;
    virtual bool saveFile(const FileRequest& request, std::string& path) = 0;
    // True with request.color replaced by the chosen colour.
    virtual bool chooseColor(ColorRequest& request) = 0;
    virtual bool browseFolder(win::HWND owner, const std::string& title, std::string& folder) = 0;
};

// The provider in use; a SystemProvider until another is installed.
Provider& provider();
// Installs a provider (null: a new SystemProvider); returns the one it
// replaced, for who puts it back.
std::shared_ptr<Provider> setProvider(std::shared_ptr<Provider> provider);

// Run on the main thread before each box or dialog, which then holds the
// main thread until it is answered: the program draws its windows again
// there, so that where a dialog closed a moment before they show
// themselves, not the dialog's last picture (X keeps no picture of what a
// window covered, and a window that cannot draw leaves it). Empty: none.
void setRedrawBeforeWait(std::function<void()> redraw);

// The answer a box gives when nobody can answer it: its default button
// (MB_DEFBUTTON2 picks the second).
int defaultAnswer(win::UINT flags);
// The answer that lets the user go on when a box cannot be shown at all:
// OK, or Yes for a question (a close question then closes).
int proceedAnswer(win::UINT flags);

// Ends the outside dialog program now on screen (the program is ending):
// its dialog returns as cancelled and its box as Escape answers it (Cancel,
// No, or OK for an OK-only box), as does every box or dialog asked for
// after. Any thread.
void dismissOpenDialogs();
// Lets boxes and dialogs come up again after dismissOpenDialogs: for a test
// that ended one nobody answered and goes on.
void allowDialogsAgain();

// The calls the system makes: marshalled to the main thread, owner disabled.
int messageBox(win::HWND owner, const std::string& text, const std::string& caption, win::UINT flags);
bool openFile(const FileRequest& request, std::string& path);
bool saveFile(const FileRequest& request, std::string& path);
bool chooseColor(ColorRequest& request);
bool browseFolder(win::HWND owner, const std::string& title, std::string& folder);

// SDL message boxes (stderr and the default answer without video), the
// same box through zenity where SDL cannot show one (its X11 box needs core
// X fonts, which a desktop may lack) and, first, for a box without an owner
// (SDL's own zenity box would show any warning or error as information),
// and zenity dialogs (false and one console line without zenity). A box that neither can show goes to stderr
// and gets proceedAnswer. Presses, moves, wheel turns and typing that
// reached the program's windows while a box or dialog was on screen are
// dropped when it closes (releases stay), as a disabled owner never gets
// them.
class SystemProvider : public Provider {
public:
    int messageBox(win::HWND owner, const std::string& text, const std::string& caption, win::UINT flags) override;
    bool openFile(const FileRequest& request, std::string& path) override;
    bool saveFile(const FileRequest& request, std::string& path) override;
    bool chooseColor(ColorRequest& request) override;
    bool browseFolder(win::HWND owner, const std::string& title, std::string& folder) override;

    // The zenity arguments of a file request (tested without zenity).
    static std::vector<std::string> fileArguments(const FileRequest& request, bool save);
    // A saved name without extension gets the default one.
    static std::string withDefaultExtension(const std::string& path, const std::string& extension);
    // Parses zenity's "rgb(r,g,b)" or "#rrggbb" into 0x00BBGGRR.
    static bool parseColor(const std::string& text, std::uint32_t& color);

    // The message box through zenity, for a desktop where SDL cannot show
    // one: the same texts, buttons and default. -1 when zenity cannot show
    // it; once dismissOpenDialogs has run, what Escape answers.
    static int zenityMessageBox(const std::string& text, const std::string& caption, win::UINT flags);
    // Its zenity arguments (tested without zenity) and the answer for
    // zenity's exit status and output (-1 when zenity failed).
    static std::vector<std::string> messageBoxArguments(
        const std::string& text, const std::string& caption, win::UINT flags);
    static int messageBoxAnswer(win::UINT flags, int status, const std::string& output);
};

} // namespace plat::dialog
