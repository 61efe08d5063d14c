#include "platform/dialog/dialog.h"

#include "platform/win/codepage.h"
#include "platform/win/messageBox.h"
#include "platform/window/mainThread.h"
#include "platform/window/window.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace plat::dialog {

namespace {

std::mutex providerMutex;
std::shared_ptr<Provider>& installed()
{
    static std::shared_ptr<Provider> p = std::make_shared<SystemProvider>();
    return p;
}

// Disables the owner while its box or dialog is up.
class OwnerDisabled {
public:
    explicit OwnerDisabled(win::HWND owner) : owner_(owner && window::isWindow(owner) ? owner : 0)
    {
        if (owner_)
            wasDisabled_ = window::enableWindow(owner_, false);
    }
    ~OwnerDisabled()
    {
        if (owner_ && !wasDisabled_)
            window::enableWindow(owner_, true);
    }

private:
    win::HWND owner_;
    bool wasDisabled_ = false;
};

std::mutex redrawMutex;
std::function<void()>& redrawBeforeWait()
{
    static std::function<void()> redraw;
    return redraw;
}

template <class F> auto modal(win::HWND owner, F&& fn)
{
    return runOnMainThread([&] {
        std::function<void()> redraw;
        {
            std::lock_guard lock(redrawMutex);
            redraw = redrawBeforeWait();
        }
        if (redraw)
            redraw();
        OwnerDisabled guard(owner);
        return fn();
    });
}

// The dialog program now on screen (0: none), and whether the program is
// ending, so that a dialog started meanwhile is ended at once.
std::atomic<pid_t> runningDialog{0};
std::atomic<bool> dialogsDismissed{false};
// Whether SDL's own box is up: SDL shows it from a copy of this process
// made by fork, and waits for that copy to end. A box without an owner
// that its X11 code cannot show, SDL shows through a zenity of its own.
std::atomic<bool> sdlBoxShown{false};

// What shows SDL's box, among the children of this process: the copies
// that still run this executable (a child that went on to start another
// program no longer counts) and a zenity SDL started. Each is ended at once.
void endSdlBoxPrograms()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return;
    const pid_t parent = ::getpid();
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // "pid (comm) state ppid ...": the name may hold blanks and brackets.
        std::FILE* stat = std::fopen((entry.path() / "stat").c_str(), "r");
        if (!stat)
            continue;
        char line[512] = {};
        const size_t n = std::fread(line, 1, sizeof line - 1, stat);
        std::fclose(stat);
        const std::string text(line, n);
        const size_t close = text.rfind(')');
        char state = 0;
        int ppid = 0;
        if (close == std::string::npos || std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) != 2
            || ppid != parent)
            continue;
        std::error_code linkError;
        const std::filesystem::path exe = std::filesystem::read_symlink(entry.path() / "exe", linkError);
        if (!linkError && (exe == self || exe.filename() == "zenity"))
            ::kill(static_cast<pid_t>(std::stoi(name)), SIGKILL);
    }
}

// Runs a program (argv, no shell) and collects its standard output.
// Returns the exit status, -1 when it could not be started or was killed.
int runCapture(const std::vector<std::string>& argv, std::string& output)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        return -1;
    }
    runningDialog = pid;
    if (dialogsDismissed)
        ::kill(pid, SIGTERM);
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            output.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    runningDialog = 0;
    // What the person gave the program's windows while the dialog was up
    // went, on Windows, to a disabled owner and was lost: it must not come
    // as new commands now.
    window::discardWaitingInput();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What Escape or closing the box answers: Cancel, No, or OK for a box
// with OK alone.
int escapeAnswer(win::UINT flags)
{
    switch (flags & win::MB_TYPEMASK) {
    case win::MB_OKCANCEL:
    case win::MB_YESNOCANCEL:
        return win::IDCANCEL;
    case win::MB_YESNO:
        return win::IDNO;
    default:
        return win::IDOK;
    }
}

std::string firstLine(const std::string& text)
{
    const auto end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

void logBox(const std::string& caption, const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

// zenity reads escapes (\n, \t, \ooo) in a box's text: a backslash stays one.
std::string zenityText(const std::string& text)
{
    std::string out;
    for (const char c : win::utf8FromCp1252(text)) {
        if (c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// Runs zenity; 0 chosen (output filled), 1 cancelled, -1 no zenity.
int zenity(const std::vector<std::string>& arguments, std::string& output)
{
    std::vector<std::string> argv{"zenity"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const int status = runCapture(argv, output);
    if (status < 0 || status == 127) {
        if (!dialogsDismissed) {
            std::printf("dialog: zenity is not available\n");
            std::fflush(stdout);
        }
        return -1;
    }
    output = firstLine(output);
    return status == 0 ? 0 : 1;
}

} // namespace

Provider& provider()
{
    std::lock_guard lock(providerMutex);
    return *installed();
}

std::shared_ptr<Provider> setProvider(std::shared_ptr<Provider> p)
{
    std::lock_guard lock(providerMutex);
    std::shared_ptr<Provider> previous = std::move(installed());
    installed() = p ? std::move(p) : std::make_shared<SystemProvider>();
    return previous;
}

void setRedrawBeforeWait(std::function<void()> redraw)
{
    std::lock_guard lock(redrawMutex);
    redrawBeforeWait() = std::move(redraw);
}

int defaultAnswer(win::UINT flags)
{
    const bool second = (flags & win::MB_DEFMASK) == win::MB_DEFBUTTON2;
    switch (flags & win::MB_TYPEMASK) {
    case win::MB_OKCANCEL:
        return second ? win::IDCANCEL : win::IDOK;
    case win::MB_YESNO:
    case win::MB_YESNOCANCEL:
        return second ? win::IDNO : win::IDYES;
    default:
        return win::IDOK;
    }
}

int proceedAnswer(win::UINT flags)
{
    switch (flags & win::MB_TYPEMASK) {
    case win::MB_YESNO:
    case win::MB_YESNOCANCEL:
        return win::IDYES;
    default:
        return win::IDOK;
    }
}

void dismissOpenDialogs()
{
    dialogsDismissed = true;
    if (const pid_t pid = runningDialog.load())
        ::kill(pid, SIGTERM);
    // SDL's box: its copy may still be on its way (the fork comes after
    // the box was marked as shown), so it is looked for until the box is
    // gone, for a bounded time.
    for (int attempt = 0; sdlBoxShown.load() && attempt < 100; ++attempt) {
        endSdlBoxPrograms();
        ::usleep(50 * 1000);
    }
}

void allowDialogsAgain() { dialogsDismissed = false; }

int messageBox(win::HWND owner, const std::string& text, const std::string& caption, win::UINT flags)
{
    return modal(owner, [&] { return provider().messageBox(owner, text, caption, flags); });
}

bool openFile(const FileRequest& request, std::string& path)
{
    return modal(request.owner, [&] { return provider().openFile(request, path); });
}

bool saveFile(const FileRequest& request, std::string& path)
{
    return modal(request.owner, [&] { return provider().saveFile(request, path); });
}

bool chooseColor(ColorRequest& request)
{
    return modal(request.owner, [&] { return provider().chooseColor(request); });
}

bool browseFolder(win::HWND owner, const std::string& title, std::string& folder)
{
    return modal(owner, [&] { return provider().browseFolder(owner, title, folder); });
}

// ---- system provider ------------------------------------------------------------

int SystemProvider::messageBox(win::HWND owner, const std::string& text, const std::string& caption, win::UINT flags)
{
    if (!window::videoActive()) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        std::fflush(stderr);
        return defaultAnswer(flags);
    }
    struct ButtonSpec {
        int id;
        const char* label;
    };
    std::vector<ButtonSpec> buttons;
    switch (flags & win::MB_TYPEMASK) {
    case win::MB_OKCANCEL:
        buttons = {{win::IDOK, "OK"}, {win::IDCANCEL, "Cancel"}};
        break;
    case win::MB_YESNO:
        buttons = {{win::IDYES, "Yes"}, {win::IDNO, "No"}};
        break;
    case win::MB_YESNOCANCEL:
        buttons = {{win::IDYES, "Yes"}, {win::IDNO, "No"}, {win::IDCANCEL, "Cancel"}};
        break;
    default:
        buttons = {{win::IDOK, "OK"}};
        break;
    }
    const int defaultId = defaultAnswer(flags);
    const int escapeId = escapeAnswer(flags);
    std::vector<SDL_MessageBoxButtonData> data;
    for (const auto& b : buttons) {
        Uint32 f = 0;
        if (b.id == defaultId)
            f |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (b.id == escapeId)
            f |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back(SDL_MessageBoxButtonData{f, b.id, b.label});
    }
    Uint32 boxFlags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    switch (flags & win::MB_ICONMASK) {
    case win::MB_ICONERROR:
        boxFlags |= SDL_MESSAGEBOX_ERROR;
        break;
    case win::MB_ICONWARNING:
        boxFlags |= SDL_MESSAGEBOX_WARNING;
        break;
    default:
        boxFlags |= SDL_MESSAGEBOX_INFORMATION;
        break;
    }
    SDL_Window* const ownerWindow = static_cast<SDL_Window*>(window::nativeWindow(owner));
    if (!ownerWindow) {
        // SDL shows a box without an owner through a zenity of its own,
        // which reads the kind from the whole flags word and takes the
        // left-to-right flag above (which its X11 box needs) for none: a
        // warning or an error came with the information icon. Such a box
        // goes to zenity here, with its kind, and to SDL only where zenity
        // cannot show it.
        const int shown = zenityMessageBox(text, caption, flags);
        if (shown >= 0)
            return shown;
    }
    const std::string title = win::utf8FromCp1252(caption);
    const std::string message = win::utf8FromCp1252(text);
    SDL_MessageBoxData box{};
    box.flags = boxFlags;
    box.window = ownerWindow;
    box.title = title.c_str();
    box.message = message.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int answer = -1;
    sdlBoxShown = true;
    const bool sdlShown = !dialogsDismissed && SDL_ShowMessageBox(&box, &answer) == 0;
    sdlBoxShown = false;
    if (!sdlShown) {
        // SDL could not show it, or its box was ended as the program ends
        // (zenity was asked first for a box without an owner).
        const int shown = ownerWindow ? zenityMessageBox(text, caption, flags) : -1;
        if (shown >= 0)
            return shown;
        logBox(caption, text);
        return proceedAnswer(flags);
    }
    window::discardWaitingInput(); // as after a dialog
    return answer < 0 ? escapeId : answer;
}

std::vector<std::string> SystemProvider::messageBoxArguments(
    const std::string& text, const std::string& caption, win::UINT flags)
{
    std::vector<std::string> args;
    const win::UINT icon = flags & win::MB_ICONMASK;
    const bool secondDefault = (flags & win::MB_DEFMASK) == win::MB_DEFBUTTON2;
    switch (flags & win::MB_TYPEMASK) {
    case win::MB_OKCANCEL:
        args = {"--question", "--ok-label=OK", "--cancel-label=Cancel"};
        if (secondDefault)
            args.push_back("--default-cancel");
        break;
    case win::MB_YESNO:
        args = {"--question", "--ok-label=Yes", "--cancel-label=No"};
        if (secondDefault)
            args.push_back("--default-cancel");
        break;
    case win::MB_YESNOCANCEL:
        // No is the extra button, so that Escape and closing answer Cancel.
        args = {"--question", "--ok-label=Yes", "--cancel-label=Cancel", "--extra-button=No"};
        break;
    default:
        args = {icon == win::MB_ICONERROR ? "--error" : icon == win::MB_ICONWARNING ? "--warning" : "--info"};
        break;
    }
    if (args.front() == "--question" && (icon == win::MB_ICONERROR || icon == win::MB_ICONWARNING))
        args.push_back(icon == win::MB_ICONERROR ? "--icon-name=dialog-error" : "--icon-name=dialog-warning");
    args.push_back("--title=" + win::utf8FromCp1252(caption));
    args.push_back("--text=" + zenityText(text));
    args.push_back("--no-markup");
    return args;
}

int SystemProvider::messageBoxAnswer(win::UINT flags, int status, const std::string& output)
{
    const win::UINT type = flags & win::MB_TYPEMASK;
    if (status == 0)
        return type == win::MB_YESNO || type == win::MB_YESNOCANCEL ? win::IDYES : win::IDOK;
    if (status != 1)
        return -1;
    switch (type) {
    case win::MB_OKCANCEL:
        return win::IDCANCEL;
    case win::MB_YESNO:
        return win::IDNO;
    case win::MB_YESNOCANCEL:
        return output == "No" ? win::IDNO : win::IDCANCEL;
    default:
        return win::IDOK;
    }
}

int SystemProvider::zenityMessageBox(const std::string& text, const std::string& caption, win::UINT flags)
{
    // Once the program is ending, a box comes up no more, and one ended on
    // screen answers as Escape does: nothing (a deletion, an overwrite) is
    // done in the user's name on the way out.
    if (dialogsDismissed)
        return escapeAnswer(flags);
    std::vector<std::string> argv{"zenity"};
    const auto args = messageBoxArguments(text, caption, flags);
    argv.insert(argv.end(), args.begin(), args.end());
    std::string output;
    const int status = runCapture(argv, output);
    if (status < 0 && dialogsDismissed)
        return escapeAnswer(flags);
    return messageBoxAnswer(flags, status, firstLine(output));
}

std::vector<std::string> SystemProvider::fileArguments(const FileRequest& request, bool save)
{
    std::vector<std::string> args{"--file-selection"};
    if (!request.title.empty())
        args.push_back("--title=" + win::utf8FromCp1252(request.title));
    if (save) {
        args.push_back("--save");
        if (request.confirmOverwrite)
            args.push_back("--confirm-overwrite");
    }
    if (!request.initialName.empty())
        args.push_back("--filename=" + request.initialName);
    for (const auto& [name, patterns] : request.filters) {
        std::string spaced;
        for (const char c : patterns)
            spaced.push_back(c == ';' ? ' ' : c);
        args.push_back("--file-filter=" + win::utf8FromCp1252(name) + " | " + spaced);
    }
    return args;
}

std::string SystemProvider::withDefaultExtension(const std::string& path, const std::string& extension)
{
    if (extension.empty())
        return path;
    const std::filesystem::path p(path);
    if (p.has_extension())
        return path;
    return path + "." + extension;
}

bool SystemProvider::parseColor(const std::string& text, std::uint32_t& color)
{
    unsigned r = 0, g = 0, b = 0;
    if (std::sscanf(text.c_str(), "rgb(%u,%u,%u)", &r, &g, &b) == 3
        || std::sscanf(text.c_str(), "rgba(%u,%u,%u", &r, &g, &b) == 3
        || std::sscanf(text.c_str(), "#%2x%2x%2x", &r, &g, &b) == 3) {
        if (r > 255 || g > 255 || b > 255)
            return false;
        color = r | (g << 8) | (b << 16);
        return true;
    }
    return false;
}

bool SystemProvider::openFile(const FileRequest& request, std::string& path)
{
    std::string out;
    if (zenity(fileArguments(request, false), out) != 0 || out.empty())
        return false;
    if (request.mustExist && !std::filesystem::exists(out))
        return false;
    path = out;
    return true;
}

bool SystemProvider::saveFile(const FileRequest& request, std::string& path)
{
    std::string out;
    if (zenity(fileArguments(request, true), out) != 0 || out.empty())
        return false;
    path = withDefaultExtension(out, request.defaultExtension);
    return true;
}

bool SystemProvider::chooseColor(ColorRequest& request)
{
    char initial[32];
    std::snprintf(initial, sizeof initial, "--color=rgb(%u,%u,%u)", request.color & 0xFF, (request.color >> 8) & 0xFF,
        (request.color >> 16) & 0xFF);
    std::string out;
    if (zenity({"--color-selection", initial}, out) != 0)
        return false;
    return parseColor(out, request.color);
}

bool SystemProvider::browseFolder(win::HWND owner, const std::string& title, std::string& folder)
{
    std::vector<std::string> args{"--file-selection", "--directory"};
    if (!title.empty())
        args.push_back("--title=" + win::utf8FromCp1252(title));
    std::string out;
    if (zenity(args, out) != 0 || out.empty())
        return false;
    folder = out;
    return true;
}

} // namespace plat::dialog
