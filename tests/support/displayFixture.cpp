/*
 * Gives tests a real window and GL context, sends input to them, and reads back pixels, messages
 * and the state of the X server. The fixture's SetUp points a file-wide recorder at its message
 * list, and the pump methods dispatch the messages that fill it. Captures from the back buffer and
 * from the screen share one layout, bottom-up blue-green-red rows, which is turned top-down for
 * PNG files and comparisons. Input and the release of held keys go through a spawned xdotool,
 * while queries open short-lived X connections beside SDL's.
 */
#include "tests/support/displayFixture.h"

#include "platform/gl/context.h"
#include "platform/win/styles.h"
#include "platform/window/window.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <png.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program. Handing it to the spawn calls gives children this
// process's environment, DISPLAY included.
extern char** environ;

namespace plat::testing {

namespace {

// The running fixture's message list, or null outside a test. The window procedure is a plain
// function with no fixture to hand, so it finds the list here, and only one fixture can record at
// a time.
std::vector<win::MSG>* recording = nullptr;

win::LRESULT recordingProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    if (recording)
        recording->push_back(win::MSG{hwnd, message, wParam, lParam});
    return 0;
}

const char* className = "PLENVUE_DISPLAY_TEST";

// The layout PNG rows need: no padding, so pixel (x, y) starts at (y * width + x) * 3.
struct Rgb {
    std::vector<std::uint8_t> rows; // top-down RGB
    int width = 0;
    int height = 0;
};

Rgb toTopDown(const Capture& c)
{
    Rgb out{std::vector<std::uint8_t>(static_cast<std::size_t>(c.width) * c.height * 3), c.width, c.height};
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            // Turns the picture over: in a capture 4 rows high, the top output row 0 comes from
            // capture row 3.
            const auto p = c.rgb(x, c.height - 1 - y);
            std::uint8_t* d = &out.rows[(static_cast<std::size_t>(y) * c.width + x) * 3];
            d[0] = static_cast<std::uint8_t>(p[0]);
            d[1] = static_cast<std::uint8_t>(p[1]);
            d[2] = static_cast<std::uint8_t>(p[2]);
        }
    return out;
}

bool writePng(const std::filesystem::path& file, const Rgb& image)
{
    std::filesystem::create_directories(file.parent_path());
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error in any later call by jumping back to this setjmp with a non-zero
    // result, so this one branch cleans up for all of them. The test of info comes first because
    // png may be null there.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, const_cast<png_bytep>(&image.rows[static_cast<std::size_t>(y) * image.width * 3]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

bool readPng(const std::filesystem::path& file, Rgb& image)
{
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, file.c_str()))
        return false;
    // Must be set before PNG_IMAGE_SIZE, which depends on it. It makes libpng convert whatever the
    // file holds, such as grey or palette pixels, to three bytes a pixel.
    img.format = PNG_FORMAT_RGB;
    image.width = static_cast<int>(img.width);
    image.height = static_cast<int>(img.height);
    image.rows.assign(PNG_IMAGE_SIZE(img), 0);
    // A row stride of 0 means rows without padding, as Rgb expects.
    return png_image_finish_read(&img, nullptr, image.rows.data(), 0, nullptr) != 0;
}

std::filesystem::path artifactPath(const std::string& suite, const std::string& name, const char* suffix)
{
    return std::filesystem::path(PLENVUE_ARTIFACT_DIR) / suite / (name + suffix);
}

} // namespace

// Row 0 is the bottom row. The caller must keep x and y inside the capture, as nothing is checked
// here.
std::array<int, 3> Capture::rgb(int x, int y) const
{
    // Rows are padded to a multiple of four bytes: a width of 10 gives 30 bytes, and (30 + 3) & ~3
    // = 32. captureScreen writes with the same formula, so the two must change together.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t(3);
    const std::uint8_t* p = &pixels[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 3];
    return {p[2], p[1], p[0]};
}

// The size is set even when the read fails, so a capture may be used only after a true result.
bool captureBackBuffer(int x, int y, int width, int height, Capture& capture)
{
    capture.width = width;
    capture.height = height;
    return gl::readBackBuffer(x, y, width, height, capture.pixels);
}

bool writeArtifact(const Capture& capture, const std::string& suite, const std::string& name)
{
    return writePng(artifactPath(suite, name, ".png"), toTopDown(capture));
}

::testing::AssertionResult matchesReference(const Capture& capture, const std::string& suite, const std::string& name,
    int channelTolerance, double mismatchFraction)
{
    const Rgb actual = toTopDown(capture);
    // Written before any comparison, so the picture can be looked at whatever the outcome.
    writePng(artifactPath(suite, name, ".png"), actual);
    const auto reference = std::filesystem::path(PLENVUE_REFERENCE_DIR) / suite / (name + ".png");
    const char* update = std::getenv("PLENVUE_UPDATE_REFERENCES");
    // In this mode the picture becomes the new reference and the check succeeds without comparing
    // anything. Only the exact value "1" turns it on.
    if (update && std::string(update) == "1") {
        writePng(reference, actual);
        return ::testing::AssertionSuccess() << "reference written";
    }
    Rgb expected;
    if (!readPng(reference, expected))
        return ::testing::AssertionFailure() << "no reference " << reference;
    if (expected.width != actual.width || expected.height != actual.height)
        return ::testing::AssertionFailure() << "size " << actual.width << "x" << actual.height << ", reference "
                                             << expected.width << "x" << expected.height;
    Rgb diff = actual;
    std::size_t bad = 0;
    const std::size_t count = static_cast<std::size_t>(actual.width) * actual.height;
    // A pixel matches only if all three channels are within the tolerance: with a tolerance of 2,
    // 100 against 102 matches and 100 against 103 does not. One bad channel or three count as one
    // bad pixel.
    for (std::size_t i = 0; i < count; ++i) {
        bool same = true;
        for (int c = 0; c < 3; ++c)
            same = same && std::abs(int(actual.rows[i * 3 + c]) - int(expected.rows[i * 3 + c])) <= channelTolerance;
        // In the diff picture matching pixels are dimmed to a third and differing ones are pure
        // red, so the differences stand out against the scene.
        for (int c = 0; c < 3; ++c)
            diff.rows[i * 3 + c] = same ? static_cast<std::uint8_t>(actual.rows[i * 3 + c] / 3) : (c == 0 ? 255 : 0);
        bad += same ? 0 : 1;
    }
    // A fraction of 0.01 lets 100 pixels of a 100 x 100 capture differ, and a fraction of 0 lets
    // none.
    if (static_cast<double>(bad) <= mismatchFraction * static_cast<double>(count))
        return ::testing::AssertionSuccess();
    writePng(artifactPath(suite, name, ".expected.png"), expected);
    writePng(artifactPath(suite, name, ".diff.png"), diff);
    return ::testing::AssertionFailure() << bad << " of " << count << " pixels differ from " << reference;
}

bool onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "";
    // For "/bin:/usr/bin", 13 characters long, start is 0, then 5, then 14, which ends the loop.
    // The <= also lets an empty last entry through, which then means the current directory.
    for (std::size_t start = 0; start <= folders.size();) {
        // With no further colon find gives npos, which min cuts to the end of the string.
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        if (std::filesystem::exists(std::filesystem::path(folders.substr(start, end - start)) / program))
            return true;
        start = end + 1;
    }
    return false;
}

// Waits for the program and gives its exit code, or -1 when it could not be started or was ended
// by a signal.
int runProgram(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // The argument array must end with a null pointer. The others point into argv's strings, which
    // outlive the call.
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    int status = 0;
    // A signal can interrupt the wait. Without the retry, status would still be 0 and read as a
    // successful exit.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives what the program wrote to standard output, or an empty string when it could not be
// started. Its exit code is not looked at.
std::string programOutput(const std::vector<std::string>& argv)
{
    // The output goes to an anonymous file read once the program ended, not
    // to a pipe: SDL shows its message box from a forked copy of the test,
    // which keeps every descriptor open at the fork (no exec closes them),
    // so a pipe made meanwhile would never reach its end while the box is up
    // and the person thread reading it could never answer the box.
    const int fd = ::memfd_create("programOutput", MFD_CLOEXEC);
    if (fd < 0)
        return {};
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made on standard output stays open across the exec, while fd itself is closed there
    // by its close-on-exec flag.
    posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    std::string out;
    if (rc == 0) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        char buffer[1024];
        ssize_t n = 0;
        off_t at = 0;
        // The child's standard output shares its file position with fd, so that position stands
        // after the text once the program has written. pread with an offset of its own starts at
        // the beginning regardless.
        while ((n = ::pread(fd, buffer, sizeof buffer, at)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0) {
                out.append(buffer, static_cast<std::size_t>(n));
                at += n;
            }
    }
    ::close(fd);
    return out;
}

namespace {

// A connection of the test's own, next to SDL's, closed with its scope.
struct XConnection {
    // Null when no X server can be reached, so users test it before their first request.
    Display* display = XOpenDisplay(nullptr);
    ~XConnection()
    {
        if (display)
            XCloseDisplay(display);
    }
};

} // namespace

// Asks the X server which buttons and keys are down, then lets go of them all with a single
// xdotool command.
void releaseHeldInput()
{
    std::vector<std::string> argv{"xdotool"};
    {
        XConnection x11;
        if (!x11.display)
            return;
        Window root = DefaultRootWindow(x11.display), child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned mask = 0;
        XQueryPointer(x11.display, root, &root, &child, &rootX, &rootY, &x, &y, &mask);
        // The mask also carries modifier keys, so each button is tested by its own bit. Index b
        // stands for button b + 1.
        const unsigned buttonMasks[5] = {Button1Mask, Button2Mask, Button3Mask, Button4Mask, Button5Mask};
        for (int b = 0; b < 5; ++b)
            if (mask & buttonMasks[b])
                argv.insert(argv.end(), {"mouseup", std::to_string(b + 1)});
        char keys[32] = {};
        XQueryKeymap(x11.display, keys);
        // The keymap has one bit for each key code: code 38 is bit 6 of byte 4. X key codes start
        // at 8.
        for (int code = 8; code < 256; ++code) {
            if (!(keys[code / 8] & (1 << (code % 8))))
                continue;
            // The symbol without Shift, whose name xdotool understands. A key with no symbol or no
            // name is passed over.
            const KeySym symbol = XkbKeycodeToKeysym(x11.display, static_cast<KeyCode>(code), 0, 0);
            if (const char* name = symbol != NoSymbol ? XKeysymToString(symbol) : nullptr)
                argv.insert(argv.end(), {"keyup", name});
        }
    }
    // With nothing held only the program's name is in the list, and no process is started.
    if (argv.size() > 1)
        runProgram(argv);
}

namespace {

// Puts the pointer near the bottom-right corner of the smallest screen the
// tests run on (1280 x 1024), away from every test window. xdotool does it:
// a connection of this process's own opened before SDL's upsets the leak
// checker's stop of its threads at exit.
void parkPointer() { runProgram({"xdotool", "mousemove", "1270", "1015"}); }

// Every test of a display executable ends with no button or key held, even
// when it stopped between a press and its release, and starts with the
// pointer where the test before cannot have left it over a window.
struct releaseAroundEachTest : ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { parkPointer(); }
    void OnTestEnd(const ::testing::TestInfo&) override { releaseHeldInput(); }
};

// The variable exists for its initializer, which adds the listener before main runs, so no test
// program has to do it. googletest owns the listener from then on.
[[maybe_unused]] const bool releaseListenerAppended = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new releaseAroundEachTest);
    return true;
}();

} // namespace

// Takes x and y from the screen's top-left corner but stores rows bottom-up as captureBackBuffer
// does, so rgb(0, 0) is the rectangle's bottom-left pixel.
bool captureScreen(int x, int y, int width, int height, Capture& capture)
{
    XConnection x11;
    if (!x11.display || width <= 0 || height <= 0)
        return false;
    // The rectangle must lie wholly on the screen, or the server answers with a BadMatch error
    // instead of a picture.
    XImage* image = XGetImage(x11.display, DefaultRootWindow(x11.display), x, y, static_cast<unsigned>(width),
        static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    capture.width = width;
    capture.height = height;
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t(3);
    capture.pixels.assign(stride * static_cast<std::size_t>(height), 0);
    for (int row = 0; row < height; ++row) {
        // Screen row 0 goes last: with a height of 4 it lands in row 3 of the capture.
        std::uint8_t* out = &capture.pixels[static_cast<std::size_t>(height - 1 - row) * stride];
        for (int col = 0; col < width; ++col) {
            const unsigned long pixel = XGetPixel(image, col, row);
            // The fixed shifts expect eight bits a channel with red highest: pixel 0x0080FF gives
            // blue 255, green 128 and red 0.
            out[col * 3 + 0] = static_cast<std::uint8_t>(pixel & image->blue_mask);
            out[col * 3 + 1] = static_cast<std::uint8_t>((pixel & image->green_mask) >> 8);
            out[col * 3 + 2] = static_cast<std::uint8_t>((pixel & image->red_mask) >> 16);
        }
    }
    XDestroyImage(image);
    return true;
}

// Sends the window the message a window manager sends when its close button is pressed. True means
// that the request went out, not that the window closed.
bool requestClose(unsigned long xid)
{
    XConnection x11;
    if (!x11.display || xid == 0)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xid;
    event.xclient.message_type = XInternAtom(x11.display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x11.display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    const Status sent = XSendEvent(x11.display, xid, False, NoEventMask, &event);
    // Sends the buffered request and waits until the server has handled it, before the connection
    // closes.
    XSync(x11.display, False);
    return sent != 0;
}

// Gives the size of the first icon a window carries. Without one it returns false and leaves width
// and height as they were.
bool windowIconSize(unsigned long xid, int& width, int& height)
{
    XConnection x11;
    if (!x11.display || xid == 0)
        return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom icon = XInternAtom(x11.display, "_NET_WM_ICON", False);
    // The property holds a width, a height and then the pixels, so two units from the start are
    // enough.
    if (XGetWindowProperty(x11.display, xid, icon, 0, 2, False, AnyPropertyType, &type, &format, &count, &after, &data)
        != Success)
        return false;
    // A window without the property still gives Success, but with format 0 and no items, so this
    // test tells the two apart.
    const bool found = data && format == 32 && count == 2;
    if (found) {
        // Format 32 properties come as longs.
        width = static_cast<int>(reinterpret_cast<long*>(data)[0]);
        height = static_cast<int>(reinterpret_cast<long*>(data)[1]);
    }
    if (data)
        XFree(data);
    return found;
}

namespace {

// A text property of a window as bytes ("" when it has none).
std::string textProperty(Display* display, Window window, Atom property)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    // The length counts 32-bit units, so at most 4096 bytes are read. Any property type is
    // accepted as long as its items are bytes, which covers both UTF-8 and older text properties.
    if (XGetWindowProperty(
            display, window, property, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after, &data)
            == Success
        && data && format == 8)
        text.assign(reinterpret_cast<const char*>(data), count);
    if (data)
        XFree(data);
    return text;
}

// While it lives, errors on one connection are taken as "that window is
// gone" instead of ending the program (Xlib's default); errors on any other
// connection (SDL's) still go to the handler that was there before.
class ErrorsIgnoredOn {
public:
    explicit ErrorsIgnoredOn(Display* display)
    {
        // Set before the handler is installed, so that the handler knows from its first call which
        // connection to ignore.
        ignored = display;
        previous = XSetErrorHandler(&ErrorsIgnoredOn::handle);
    }
    ~ErrorsIgnoredOn()
    {
        // Errors arrive some time after the request that caused them. This collects the last ones
        // while they are still ignored, so the connection must outlive this object.
        XSync(ignored, False);
        XSetErrorHandler(previous);
        ignored = nullptr;
    }
    ErrorsIgnoredOn(const ErrorsIgnoredOn&) = delete;
    ErrorsIgnoredOn& operator=(const ErrorsIgnoredOn&) = delete;

private:
    static int handle(Display* display, XErrorEvent* error)
    {
        // Until XSetErrorHandler has returned for the first time, previous is null and there is no
        // handler to pass an error on to.
        if (display == ignored || !previous)
            return 0;
        return previous(display, error);
    }
    // Xlib keeps one error handler for the whole process and passes it no pointer of ours, so the
    // state is static and only one object of this class may live at a time.
    static inline Display* ignored = nullptr;
    static inline XErrorHandler previous = nullptr;
};

} // namespace

// Lists the viewable direct children of the root window, so a window that a window manager has put
// inside a frame is not listed itself.
std::vector<ShownWindow> shownWindows()
{
    std::vector<ShownWindow> shown;
    XConnection x11;
    if (!x11.display)
        return shown;
    // Nobody else's requests run while the windows are listed and looked
    // at, so no window is closed in between (a dialog answered). A client
    // that dies meanwhile (a dialog program ending) still takes its windows
    // with it; a look at one of those fails and the window is left out.
    const ErrorsIgnoredOn gone(x11.display);
    const Atom netName = XInternAtom(x11.display, "_NET_WM_NAME", False);
    XGrabServer(x11.display);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // A failed query leaves nothing to walk through, and the function still goes on to release the
    // server.
    if (!XQueryTree(x11.display, DefaultRootWindow(x11.display), &root, &parent, &children, &count))
        count = 0;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(x11.display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        ShownWindow window;
        window.id = children[i];
        window.title = textProperty(x11.display, children[i], netName);
        // Clients that do not set the newer UTF-8 title have only the classic one.
        if (window.title.empty())
            window.title = textProperty(x11.display, children[i], XA_WM_NAME);
        XClassHint hint{};
        // Xlib allocates both strings, and both must be freed although only the class is used.
        if (XGetClassHint(x11.display, children[i], &hint)) {
            window.className = hint.res_class ? hint.res_class : "";
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        shown.push_back(window);
    }
    if (children)
        XFree(children);
    // Other clients stand still until this reaches the server, so the XSync below sends it at
    // once.
    XUngrabServer(x11.display);
    XSync(x11.display, False);
    return shown;
}

// Starts a probe program and watches the screen for its box. True means the box appeared, false
// that the probe ended with status 3, and empty that neither could be settled. On each of these
// ways out, why is filled in.
std::optional<bool> sdlShowsItsBox(std::string& why)
{
    static int asked = 0;
    // The process id and the counter make the title unique, so a box from another process or an
    // earlier probe is not taken for this one.
    const std::string title = "SDL box probe " + std::to_string(::getpid()) + "-" + std::to_string(++asked);
    const auto boxShown = [&] {
        for (const ShownWindow& w : shownWindows())
            if (w.title == title)
                return true;
        return false;
    };
    const int fd = ::memfd_create("sdlBoxProbe", MFD_CLOEXEC);
    if (fd < 0) {
        why = "no file for the probe's output";
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 gives the probe a process group numbered by its own pid, so that kill(-pid) below
    // also reaches the copies it forks.
    posix_spawnattr_setpgroup(&attributes, 0);
    std::string program = PLENVUE_SDL_BOX_PROBE;
    char* argv[] = {program.data(), const_cast<char*>(title.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        ::close(fd);
        why = "the probe " + program + " did not start";
        return std::nullopt;
    }
    std::optional<bool> shows;
    int status = 0;
    bool ended = false;
    // Bounds that only fail: the probe's SDL starts in a moment when idle.
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!shows && std::chrono::steady_clock::now() < end) {
        // Does not wait: the result is 0 while the probe runs. Once it equals pid the probe has
        // been reaped, and ended keeps the code below from waiting for it again.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            // Only status 3 is an answer. After any other end shows stays empty and the status is
            // reported in why.
            if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
                shows = false;
            break;
        }
        if (boxShown())
            shows = true;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The probe and SDL's copy of it, which shows the box.
    ::kill(-pid, SIGKILL);
    if (!ended)
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    char buffer[512];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    ::close(fd);
    const std::string output = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    // The first test asks whether there is an answer, the second whether it is yes. The else-if
    // below is therefore reached with a value only when the answer is no.
    if (shows && *shows) {
        // Gone from the screen once the server has seen its client go.
        const auto gone = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        // Waits for the box to vanish, so that it cannot turn up in a later look at the screen.
        while (boxShown() && std::chrono::steady_clock::now() < gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (boxShown()) {
            why = "the probe's box stays on the screen";
            return std::nullopt;
        }
        why = "SDL showed its box";
    } else if (shows) {
        why = output;
    } else {
        why = ended ? "the probe ended with status " + std::to_string(status) + ": " + output
                    : "neither a box nor an answer from the probe within two minutes";
    }
    return shows;
}

// Stores the ids of the processes forked by one thread of this process and gives their number,
// never more than capacity, or -1 when the list cannot be read.
int childrenOfThread(pid_t tid, pid_t* ids, int capacity)
{
    // "/proc/<pid>/task/<tid>/children": the ids, a blank after each.
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task/%d/children", static_cast<int>(::getpid()), static_cast<int>(tid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[256];
    ssize_t n = 0;
    while ((n = ::read(fd, text, sizeof text - 1)) < 0 && errno == EINTR) {
    }
    ::close(fd);
    if (n < 0)
        return -1;
    int found = 0;
    long id = 0;
    bool inNumber = false;
    // Goes one step past the text and reads a blank there, which closes a number that ends the
    // text: "12 345" gives 12 and 345.
    for (ssize_t i = 0; i <= n; ++i) {
        const char c = i < n ? text[i] : ' ';
        if (c >= '0' && c <= '9') {
            id = id * 10 + (c - '0');
            inNumber = true;
        } else if (inNumber) {
            // Ids beyond the capacity are still parsed but dropped.
            if (found < capacity)
                ids[found++] = static_cast<pid_t>(id);
            id = 0;
            inNumber = false;
        }
    }
    return found;
}

void DisplayFixture::SetUp()
{
    window::useHeadlessVideo(false);
    // A skipped or failed SetUp keeps the test body from running, but TearDown still runs, which
    // is why it checks the context and the window first.
    if (!window::startVideo())
        GTEST_SKIP() << "no display";
    gl::setMaxSamples(0);
    if (!window::isClassRegistered(className))
        window::registerClass(
            window::WindowClass{className, win::CS_OWNDC | win::CS_DBLCLKS, recordingProc, 0, win::IDC_ARROW});
    // Set before the window is made, so that messages sent to the procedure during its creation
    // are recorded too.
    recording = &messages_;
    // A popup has no frame, and at (0, 0) its client coordinates equal screen coordinates, which
    // tests that read the screen rely on.
    hwnd_ = window::createWindow(0, className, "display test", win::WS_POPUP, 0, 0, clientWidth, clientHeight);
    ASSERT_NE(hwnd_, 0u);
    window::dragAcceptFiles(hwnd_, true);
    window::showWindow(hwnd_, win::SW_SHOW);
    context_ = gl::createContext(hwnd_);
    ASSERT_NE(context_, nullptr);
    // Must come before initExtensions, since GL entry points are looked up for the current
    // context.
    ASSERT_TRUE(gl::makeCurrent(hwnd_, context_));
    ASSERT_TRUE(gl::initExtensions());
    // Lets the messages that come with showing the window pass before the test starts. They stay
    // in messages_, so a test that counts messages clears it first.
    pumpIdle(50);
}

void DisplayFixture::TearDown()
{
    // The context goes before the window it draws on.
    if (context_)
        gl::deleteContext(context_);
    if (hwnd_)
        window::destroyWindow(hwnd_);
    pumpIdle(20);
    // Comes last, because pumpIdle still dispatches into messages_, which ends with the fixture.
    recording = nullptr;
}

bool DisplayFixture::makeCurrent() { return gl::makeCurrent(hwnd_, context_); }

// Each message is dispatched before done sees it, so it is already in messages_ by then. Messages
// for other windows are dispatched but not offered to done. What follows the match stays queued
// for the next call, while what came before is used up, so tests must wait for messages in the
// order they arrive.
bool DisplayFixture::pumpUntil(const std::function<bool(const win::MSG&)>& done, int timeoutMs)
{
    // The queue is looked at once at least, as in runPassesUntil.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        win::MSG msg;
        while (window::peekMessage(msg)) {
            window::dispatchMessage(msg);
            if (msg.hwnd == hwnd_ && done(msg))
                return true;
        }
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Returns once no message has come for quietMs. Each one starts the count again: with 50, a
// message at 30 ms moves the end to about 80 ms.
void DisplayFixture::pumpIdle(int quietMs)
{
    auto last = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - last < std::chrono::milliseconds(quietMs)) {
        win::MSG msg;
        bool any = false;
        while (window::peekMessage(msg)) {
            window::dispatchMessage(msg);
            any = true;
        }
        if (any)
            last = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string DisplayFixture::windowIdText() const { return std::to_string(window::x11WindowId(hwnd_)); }

// Runs xdotool with this window's id put in after "--window": {"mousemove", "--window", "40",
// "50"} becomes xdotool mousemove --window <id> 40 50. The result is the exit code, 0 on success.
int DisplayFixture::xdotool(std::vector<std::string> args)
{
    args.insert(args.begin(), "xdotool");
    // The size is read again on each round because the list grows. A "--window" in last place has
    // nothing after it and gets no id.
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--window")
            args.insert(args.begin() + static_cast<long>(i) + 1, windowIdText());
    return runProgram(args);
}

} // namespace plat::testing
