#include "platform/dialog/dialog.h"

#include "platform/win/codepage.h"
#include "platform/win/messageBox.h"
#include "platform/window/mainThread.h"
#include "platform/window/window.h"

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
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

template <class F> auto modal(win::HWND owner, F&& fn)
{
    return runOnMainThread([&] {
        OwnerDisabled guard(owner);
        return fn();
    });
}

// Runs a program (argv, no shell) and collects its standard output.
// Returns the exit status, -1 when it could not be started.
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
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            output.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string firstLine(const std::string& text)
{
    const auto end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

// Runs zenity; 0 chosen (output filled), 1 cancelled, -1 no zenity.
int zenity(const std::vector<std::string>& arguments, std::string& output)
{
    std::vector<std::string> argv{"zenity"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const int status = runCapture(argv, output);
    if (status < 0 || status == 127) {
        std::printf("dialog: zenity is not available\n");
        std::fflush(stdout);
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

void setProvider(std::shared_ptr<Provider> p)
{
    std::lock_guard lock(providerMutex);
    installed() = p ? std::move(p) : std::make_shared<SystemProvider>();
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
    int escapeAnswer = win::IDOK;
    switch (flags & win::MB_TYPEMASK) {
    case win::MB_OKCANCEL:
        buttons = {{win::IDOK, "OK"}, {win::IDCANCEL, "Cancel"}};
        escapeAnswer = win::IDCANCEL;
        break;
    case win::MB_YESNO:
        buttons = {{win::IDYES, "Yes"}, {win::IDNO, "No"}};
        escapeAnswer = win::IDNO;
        break;
    case win::MB_YESNOCANCEL:
        buttons = {{win::IDYES, "Yes"}, {win::IDNO, "No"}, {win::IDCANCEL, "Cancel"}};
        escapeAnswer = win::IDCANCEL;
        break;
    default:
        buttons = {{win::IDOK, "OK"}};
        break;
    }
    const int defaultId = defaultAnswer(flags);
    std::vector<SDL_MessageBoxButtonData> data;
    for (const auto& b : buttons) {
        Uint32 f = 0;
        if (b.id == defaultId)
            f |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (b.id == escapeAnswer)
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
    const std::string title = win::utf8FromCp1252(caption);
    const std::string message = win::utf8FromCp1252(text);
    SDL_MessageBoxData box{};
    box.flags = boxFlags;
    box.window = static_cast<SDL_Window*>(window::nativeWindow(owner));
    box.title = title.c_str();
    box.message = message.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int answer = -1;
    if (SDL_ShowMessageBox(&box, &answer) != 0) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        std::fflush(stderr);
        return defaultId;
    }
    return answer < 0 ? escapeAnswer : answer;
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
