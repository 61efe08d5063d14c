#include "platform/thread/mutex.h"

#include "platform/fs/folders.h"
#include "platform/win/errors.h"
#include "platform/win/waits.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat::thread {

namespace {

// What a mutex shares: in the process's own memory for an unnamed one, in
// the mapped lock file for a named one. abandoned is set by a thread that
// ends holding the mutex (see heldList) and read by the next owner; both
// touch it only while holding the mutex. A process that ends holding it is
// caught by the robust mutex itself (EOWNERDEAD).
struct sharedState {
    uint32_t magic;
    uint32_t abandoned;
    pthread_mutex_t mutex;
};

constexpr uint32_t stateMagic = 0x564D5458; // "VMTX", set once initialised

// A robust, error-checking mutex: recursion is counted per thread in
// heldList, so the POSIX mutex itself is taken once per owner.
bool initialise(sharedState& s, bool processShared)
{
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0)
        return false;
    bool ok = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK) == 0
        && pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0
        && pthread_mutexattr_setpshared(&attr, processShared ? PTHREAD_PROCESS_SHARED : PTHREAD_PROCESS_PRIVATE) == 0
        && pthread_mutex_init(&s.mutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    s.abandoned = 0;
    if (ok)
        __atomic_store_n(&s.magic, stateMagic, __ATOMIC_RELEASE);
    return ok;
}

} // namespace

struct Mutex::core {
    sharedState* state = nullptr;
    std::unique_ptr<sharedState> own; // unnamed
    void* map = nullptr;              // named: the mapped lock file
    int fd = -1;                      // named: holds the shared lock on byte 0
    // For a named mutex, the process's entry of its name: an owner keeps it
    // alive, so the name stays open while any thread here holds the mutex.
    std::weak_ptr<void> name;

    ~core()
    {
        if (own)
            pthread_mutex_destroy(&own->mutex);
        if (map)
            ::munmap(map, sizeof(sharedState));
        if (fd >= 0)
            ::close(fd);
    }
};

namespace {

// The mutexes the calling thread owns, with its recursion count on each. A
// thread that ends while holding any abandons them: the next owner is told.
// The list keeps what it holds alive, so a robust mutex is never freed or
// unmapped while it is locked. It ends with the thread's POSIX key
// destructors, after every thread_local object that might still lock.
struct heldMutex {
    std::shared_ptr<Mutex::core> core;
    std::shared_ptr<void> name;
    uint32_t depth = 0;
    pid_t pid = 0; // a forked child inherits the list but owns nothing
};

// This process's id, read once and again in a forked child: the C library
// no longer caches it, and asking the kernel on every wait and release made
// each recursive lock a system call.
std::atomic<pid_t> processId{0};

void readProcessId() { processId.store(::getpid(), std::memory_order_relaxed); }

pid_t currentProcessId()
{
    static const bool registered = [] {
        readProcessId();
        return pthread_atfork(nullptr, nullptr, readProcessId) == 0;
    }();
    if (!registered)
        return ::getpid();
    return processId.load(std::memory_order_relaxed);
}

struct heldList {
    std::vector<heldMutex> entries;

    heldMutex* find(const Mutex::core* c)
    {
        const pid_t self = currentProcessId();
        std::erase_if(entries, [&](const heldMutex& h) { return h.pid != self; });
        for (heldMutex& h : entries)
            if (h.core.get() == c)
                return &h;
        return nullptr;
    }
};

thread_local heldList* threadHeld = nullptr;
pthread_key_t heldKey;

void endOfThread(void* p)
{
    std::unique_ptr<heldList> list(static_cast<heldList*>(p));
    threadHeld = nullptr;
    const pid_t self = currentProcessId();
    for (heldMutex& h : list->entries)
        if (h.pid == self) {
            h.core->state->abandoned = 1;
            pthread_mutex_unlock(&h.core->state->mutex);
        }
}

heldList& held()
{
    if (!threadHeld) {
        static const bool keyMade = pthread_key_create(&heldKey, endOfThread) == 0;
        threadHeld = new heldList;
        if (keyMade)
            pthread_setspecific(heldKey, threadHeld);
    }
    return *threadHeld;
}

} // namespace

Mutex::Mutex() : core_(std::make_shared<core>())
{
    core_->own = std::make_unique<sharedState>();
    core_->state = core_->own.get();
    if (!initialise(*core_->state, false))
        core_.reset();
}

Mutex::Mutex(std::shared_ptr<core> c) : core_(std::move(c)) { }

Mutex::~Mutex()
{
    // An unnamed mutex closed by its owner can never be waited on again:
    // let it go. Any other owner keeps it alive in its own list.
    if (core_ && core_->own) {
        if (threadHeld && threadHeld->find(core_.get())) {
            pthread_mutex_unlock(&core_->state->mutex);
            std::erase_if(threadHeld->entries, [&](const heldMutex& e) { return e.core == core_; });
        }
    }
}

uint32_t Mutex::wait(uint32_t ms)
{
    if (!core_)
        return win::WAIT_FAILED;
    if (heldMutex* h = held().find(core_.get())) {
        ++h->depth;
        return win::WAIT_OBJECT_0;
    }
    pthread_mutex_t* m = &core_->state->mutex;
    int r;
    if (ms == win::INFINITE) {
        r = pthread_mutex_lock(m);
    } else if (ms == 0) {
        r = pthread_mutex_trylock(m);
    } else {
        // ThreadSanitizer's runtime of gcc 12 does not see pthread_mutex_clocklock
        // take the mutex (it then reports the release as one of a mutex not
        // held); in that build the wait runs on the realtime clock it does see.
#if defined(__SANITIZE_THREAD__)
        constexpr clockid_t waitClock = CLOCK_REALTIME;
#else
        constexpr clockid_t waitClock = CLOCK_MONOTONIC;
#endif
        timespec until{};
        clock_gettime(waitClock, &until);
        until.tv_sec += ms / 1000;
        until.tv_nsec += long(ms % 1000) * 1000000;
        if (until.tv_nsec >= 1000000000) {
            until.tv_nsec -= 1000000000;
            ++until.tv_sec;
        }
#if defined(__SANITIZE_THREAD__)
        r = pthread_mutex_timedlock(m, &until);
#else
        r = pthread_mutex_clocklock(m, waitClock, &until);
#endif
    }
    bool abandoned = false;
    if (r == EOWNERDEAD) {
        // The owner's thread or process ended while holding it.
        pthread_mutex_consistent(m);
        abandoned = true;
    } else if (r == EBUSY || r == ETIMEDOUT) {
        return win::WAIT_TIMEOUT;
    } else if (r != 0) {
        return win::WAIT_FAILED;
    }
    if (core_->state->abandoned) {
        core_->state->abandoned = 0;
        abandoned = true;
    }
    held().entries.push_back({core_, core_->name.lock(), 1, currentProcessId()});
    return abandoned ? win::WAIT_ABANDONED : win::WAIT_OBJECT_0;
}

bool Mutex::release()
{
    if (!core_)
        return false;
    heldMutex* h = threadHeld ? threadHeld->find(core_.get()) : nullptr;
    if (!h)
        return false;
    if (--h->depth > 0)
        return true;
    // Unlock before letting go of the name: dropping the last reference may
    // close the name, and with it this object.
    std::shared_ptr<void> name = std::move(h->name);
    std::shared_ptr<core> keep = std::move(h->core);
    std::erase_if(threadHeld->entries, [](const heldMutex& e) { return !e.core; });
    pthread_mutex_unlock(&keep->state->mutex);
    return true;
}

bool Mutex::ownedByCaller() const { return core_ && threadHeld && threadHeld->find(core_.get()); }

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

// One per open name in this process: the mutex all its handles share.
struct NamedMutex::entry {
    std::string name;
    Mutex mutex;
    entry(std::string n, std::shared_ptr<Mutex::core> c) : name(std::move(n)), mutex(std::move(c)) { }
    ~entry();
};

namespace {

std::mutex registryLock;
std::map<std::string, std::weak_ptr<NamedMutex::entry>>& registry()
{
    static auto* r = new std::map<std::string, std::weak_ptr<NamedMutex::entry>>;
    return *r;
}

// An open-file-description lock on byte 0 of the lock file: shared by every
// holder of the name, exclusive only while one process finds no other holder
// and initialises the state.
int lockByte(int fd, short type, bool block)
{
    struct flock l { };
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = 0;
    l.l_len = 1;
    int r;
    do
        r = ::fcntl(fd, block ? F_OFD_SETLKW : F_OFD_SETLK, &l);
    while (r != 0 && errno == EINTR);
    return r;
}

bool heldElsewhere(int fd)
{
    struct flock l { };
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = 0;
    l.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
}

uint32_t errorOf(int e) { return e == EACCES || e == EPERM ? win::ERROR_ACCESS_DENIED : uint32_t(e); }

// Maps the named state. With mayCreate, a process that finds no other holder
// starts the state afresh (a file left by an ended session is reset);
// without it, a name no process holds is not found. Null with the last error
// set on failure.
std::shared_ptr<Mutex::core> openShared(const std::string& name, bool mayCreate, bool& existed)
{
    existed = false;
    const std::string folder = plat::fs::lockFolder();
    if (folder.empty())
        return nullptr; // last error set by lockFolder
    const std::string path = folder + "/" + lockFileName(name);
    auto c = std::make_shared<Mutex::core>();
    c->fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (mayCreate ? O_CREAT : 0), 0600);
    if (c->fd < 0) {
        win::setLastError(errno == ENOENT ? win::ERROR_FILE_NOT_FOUND : errorOf(errno));
        return nullptr;
    }
    struct stat st { };
    if (::fstat(c->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        win::setLastError(win::ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (!mayCreate && !heldElsewhere(c->fd)) {
        win::setLastError(win::ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    bool first = false;
    if (mayCreate) {
        if (lockByte(c->fd, F_WRLCK, false) == 0)
            first = true;
        else if (errno != EAGAIN && errno != EACCES) {
            win::setLastError(errorOf(errno));
            return nullptr;
        }
    }
    if (first) {
        // No other holder: nothing maps the file, so it can be reset.
        if (::ftruncate(c->fd, 0) != 0 || ::ftruncate(c->fd, sizeof(sharedState)) != 0) {
            win::setLastError(errorOf(errno));
            return nullptr;
        }
    } else if (lockByte(c->fd, F_RDLCK, true) != 0) { // waits out an initialising process
        win::setLastError(errorOf(errno));
        return nullptr;
    } else if (::fstat(c->fd, &st) != 0 || st.st_size < off_t(sizeof(sharedState))) {
        win::setLastError(win::ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* map = ::mmap(nullptr, sizeof(sharedState), PROT_READ | PROT_WRITE, MAP_SHARED, c->fd, 0);
    if (map == MAP_FAILED) {
        win::setLastError(errorOf(errno));
        return nullptr;
    }
    c->map = map;
    c->state = static_cast<sharedState*>(map);
    if (first) {
        if (!initialise(*c->state, true)) {
            win::setLastError(win::ERROR_INVALID_HANDLE);
            return nullptr;
        }
        lockByte(c->fd, F_RDLCK, false); // converts the exclusive lock in one step
    } else if (__atomic_load_n(&c->state->magic, __ATOMIC_ACQUIRE) != stateMagic) {
        win::setLastError(win::ERROR_INVALID_HANDLE);
        return nullptr;
    }
    existed = !first;
    return c;
}

// Registers a new entry for name around c; registryLock held.
std::shared_ptr<NamedMutex::entry> addEntry(const std::string& name, std::shared_ptr<Mutex::core> c)
{
    auto e = std::make_shared<NamedMutex::entry>(name, c);
    c->name = e;
    registry()[name] = e;
    return e;
}

} // namespace

NamedMutex::entry::~entry()
{
    std::lock_guard<std::mutex> guard(registryLock);
    auto it = registry().find(name);
    if (it != registry().end() && it->second.expired())
        registry().erase(it);
}

NamedMutex::NamedMutex(std::shared_ptr<entry> e, std::string name) : entry_(std::move(e)), name_(std::move(name)) { }

NamedMutex::~NamedMutex() = default;

Mutex& NamedMutex::mutex() { return entry_->mutex; }

std::shared_ptr<NamedMutex> NamedMutex::create(const std::string& name, bool& alreadyExisted)
{
    alreadyExisted = false;
    std::lock_guard<std::mutex> guard(registryLock);
    auto it = registry().find(name);
    if (it != registry().end()) {
        if (auto e = it->second.lock()) {
            alreadyExisted = true;
            win::setLastError(win::ERROR_ALREADY_EXISTS);
            return std::shared_ptr<NamedMutex>(new NamedMutex(e, name));
        }
    }
    bool existed = false;
    auto c = openShared(name, true, existed);
    if (!c)
        return nullptr;
    alreadyExisted = existed;
    win::setLastError(existed ? win::ERROR_ALREADY_EXISTS : win::ERROR_SUCCESS);
    return std::shared_ptr<NamedMutex>(new NamedMutex(addEntry(name, std::move(c)), name));
}

std::shared_ptr<NamedMutex> NamedMutex::open(const std::string& name)
{
    std::lock_guard<std::mutex> guard(registryLock);
    auto it = registry().find(name);
    if (it != registry().end()) {
        if (auto e = it->second.lock())
            return std::shared_ptr<NamedMutex>(new NamedMutex(e, name));
    }
    bool existed = false;
    auto c = openShared(name, false, existed);
    if (!c)
        return nullptr;
    return std::shared_ptr<NamedMutex>(new NamedMutex(addEntry(name, std::move(c)), name));
}

} // namespace plat::thread
