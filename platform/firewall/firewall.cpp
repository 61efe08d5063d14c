/*
 * Keeps a firewall policy in ordinary maps and selects the backend that callers reach. An entry is
 * added in stages: create resets the pending fields, the setters fill them, and add stores them
 * under their key. Applications and ports share the pending name, so one entry must be added
 * before the next is begun. The maps have no lock; only the backend pointer is atomic.
 */
#include "platform/firewall/firewall.h"

#include <atomic>

namespace plat::firewall {

bool MemoryBackend::getEnabled(bool& on)
{
    on = enabled;
    return true;
}

bool MemoryBackend::setEnabled(bool on)
{
    enabled = on;
    return true;
}

bool MemoryBackend::findApplication(const std::string& image) { return applications.count(image) != 0; }

bool MemoryBackend::applicationEnabled(const std::string& image, bool& on)
{
    auto it = applications.find(image);
    // An absent image leaves on untouched.
    if (it == applications.end())
        return false;
    on = it->second.enabled;
    return true;
}

bool MemoryBackend::createApplication()
{
    pendingImage.clear();
    pendingName.clear();
    return true;
}

bool MemoryBackend::setApplicationImage(const std::string& image)
{
    pendingImage = image;
    return true;
}

bool MemoryBackend::setApplicationName(const std::string& name)
{
    pendingName = name;
    return true;
}

bool MemoryBackend::addApplication()
{
    // Assignment replaces an existing entry for the same image, which also enables it again.
    applications[pendingImage] = entry{pendingName, true};
    return true;
}

bool MemoryBackend::removeApplication(const std::string& image) { return applications.erase(image) != 0; }

// The key is the pair, so port 80 over TCP and port 80 over UDP are separate entries.
bool MemoryBackend::findPort(long port, int protocol) { return ports.count({port, protocol}) != 0; }

bool MemoryBackend::portEnabled(long port, int protocol, bool& on)
{
    auto it = ports.find({port, protocol});
    if (it == ports.end())
        return false;
    on = it->second.enabled;
    return true;
}

bool MemoryBackend::createPort()
{
    pendingPort = 0;
    // A port added without setPortProtocol is stored as TCP.
    pendingProtocol = NET_FW_IP_PROTOCOL_TCP;
    pendingName.clear();
    return true;
}

bool MemoryBackend::setPortNumber(long port)
{
    pendingPort = port;
    return true;
}

bool MemoryBackend::setPortProtocol(int protocol)
{
    pendingProtocol = protocol;
    return true;
}

bool MemoryBackend::setPortName(const std::string& name)
{
    pendingName = name;
    return true;
}

bool MemoryBackend::addPort()
{
    ports[{pendingPort, pendingProtocol}] = entry{pendingName, true};
    return true;
}

bool MemoryBackend::removePort(long port, int protocol) { return ports.erase({port, protocol}) != 0; }

namespace {
MemoryBackend& memory()
{
    // Created on first use and never deleted, so it stays usable while static objects are
    // destroyed at exit.
    static MemoryBackend* m = new MemoryBackend;
    return *m;
}
std::atomic<Backend*> current{nullptr};
} // namespace

Backend& backend()
{
    Backend* b = current.load();
    return b ? *b : memory();
}

Backend* setBackend(Backend* b)
{
    // The exchange swaps in one atomic step, so concurrent callers each get the pointer they
    // replaced. b must outlive its time as the current backend.
    Backend* previous = current.exchange(b);
    return previous ? previous : &memory();
}

} // namespace plat::firewall
