#include "platform/thread/mutex.h"

#include "platform/fs/folders.h"
#include "platform/win/errors.h"
#include "platform/win/waits.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <unistd.h>

namespace plat::thread {

uint32_t Mutex::wait(uint32_t ms)
{
    const auto self = std::this_thread::get_id();
    std::unique_lock<std::mutex> guard(lock_);
    auto available = [&] { return depth_ == 0 || owner_ == self; };
    if (!available()) {
        if (ms == win::INFINITE)
            freed_.wait(guard, available);
        else if (!freed_.wait_for(guard, std::chrono::milliseconds(ms), available))
            return win::WAIT_TIMEOUT;
    }
    owner_ = self;
    ++depth_;
    return win::WAIT_OBJECT_0;
}

bool Mutex::release()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (depth_ == 0 || owner_ != std::this_thread::get_id())
        return false;
    if (--depth_ == 0) {
        owner_ = std::thread::id();
        freed_.notify_one();
    }
    return true;
}

bool Mutex::ownedByCaller() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return depth_ != 0 && owner_ == std::this_thread::get_id();
}

std::string lockFileName(const std::string& name)
{
    std::string out;
    out.reserve(name.size() + 5);
    for (char c : name) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.'
            || c == '_' || c == '-';
        out += keep ? c : '_';
    }
    if (out.empty() || out == "." || out == "..")
        out = "_" + out;
    return out + ".lock";
}

// One per live name in this process: the shared mutex and, when this
// process holds it, the locked file.
struct NamedMutex::entry {
    Mutex mutex;
    std::string name;
    int fd = -1;
    ~entry();
};

namespace {

std::mutex registryLock;
std::map<std::string, std::weak_ptr<NamedMutex::entry>>& registry()
{
    static auto* r = new std::map<std::string, std::weak_ptr<NamedMutex::entry>>;
    return *r;
}

} // namespace

NamedMutex::entry::~entry()
{
    if (fd >= 0)
        ::close(fd); // drops the lock
    std::lock_guard<std::mutex> guard(registryLock);
    auto it = registry().find(name);
    if (it != registry().end() && it->second.expired())
        registry().erase(it);
}

NamedMutex::NamedMutex(std::shared_ptr<entry> e, std::string name, Mutex* m)
    : entry_(std::move(e)), name_(std::move(name)), mutex_(m)
{
}

NamedMutex::~NamedMutex() = default;

std::shared_ptr<NamedMutex> NamedMutex::create(const std::string& name, bool& alreadyExisted)
{
    alreadyExisted = false;
    std::lock_guard<std::mutex> guard(registryLock);
    auto& slot = registry()[name];
    if (auto e = slot.lock()) {
        alreadyExisted = true;
        win::setLastError(win::ERROR_ALREADY_EXISTS);
        return std::shared_ptr<NamedMutex>(new NamedMutex(e, name, &e->mutex));
    }
    std::string folder = plat::fs::lockFolder();
    if (folder.empty()) {
        registry().erase(name);
        return nullptr; // last error set by lockFolder
    }
    const std::string path = folder + "/" + lockFileName(name);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        win::setLastError(errno == EACCES ? win::ERROR_ACCESS_DENIED : uint32_t(errno));
        registry().erase(name);
        return nullptr;
    }
    auto e = std::make_shared<entry>();
    e->name = name;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        e->fd = fd;
        win::setLastError(win::ERROR_SUCCESS);
    } else {
        // Another process holds the name.
        ::close(fd);
        alreadyExisted = true;
        win::setLastError(win::ERROR_ALREADY_EXISTS);
    }
    slot = e;
    return std::shared_ptr<NamedMutex>(new NamedMutex(e, name, &e->mutex));
}

std::shared_ptr<NamedMutex> NamedMutex::open(const std::string& name)
{
    std::lock_guard<std::mutex> guard(registryLock);
    auto it = registry().find(name);
    if (it != registry().end()) {
        if (auto e = it->second.lock())
            return std::shared_ptr<NamedMutex>(new NamedMutex(e, name, &e->mutex));
    }
    win::setLastError(win::ERROR_FILE_NOT_FOUND);
    return nullptr;
}

} // namespace plat::thread
