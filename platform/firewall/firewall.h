// The host firewall as the engine's firewall wrapper sees it: an enabled
// flag, globally open ports and authorised applications, reached step by
// step so that every step can fail on its own. The Linux backend keeps that
// policy in process memory (enabled, empty lists): registering the program
// changes nothing on the system and opens nothing.
#pragma once

#include <map>
#include <string>
#include <utility>

namespace plat::firewall {

constexpr int NET_FW_IP_PROTOCOL_TCP = 6;
constexpr int NET_FW_IP_PROTOCOL_UDP = 17;

class Backend {
public:
    virtual ~Backend() = default;

    // Opening the current profile.
    virtual bool createManager() = 0;
    virtual bool readLocalPolicy() = 0;
    virtual bool readCurrentProfile() = 0;

    virtual bool getEnabled(bool& on) = 0;
    virtual bool setEnabled(bool on) = 0;

    // Authorised applications, by image path. find is the collection's
    // lookup: false when absent.
    virtual bool readApplications() = 0;
    virtual bool findApplication(const std::string& image) = 0;
    virtual bool applicationEnabled(const std::string& image, bool& enabled) = 0;
    // A new application object, filled, then added.
    virtual bool createApplication() = 0;
    virtual bool setApplicationImage(const std::string& image) = 0;
    virtual bool setApplicationName(const std::string& name) = 0;
    virtual bool addApplication() = 0;
    virtual bool removeApplication(const std::string& image) = 0;

    // Globally open ports, by number and protocol.
    virtual bool readPorts() = 0;
    virtual bool findPort(long port, int protocol) = 0;
    virtual bool portEnabled(long port, int protocol, bool& enabled) = 0;
    virtual bool createPort() = 0;
    virtual bool setPortNumber(long port) = 0;
    virtual bool setPortProtocol(int protocol) = 0;
    virtual bool setPortName(const std::string& name) = 0;
    virtual bool addPort() = 0;
    virtual bool removePort(long port, int protocol) = 0;
};

// The in-memory policy: every step succeeds.
class MemoryBackend : public Backend {
public:
    bool createManager() override { return true; }
    bool readLocalPolicy() override { return true; }
    bool readCurrentProfile() override { return true; }
    bool getEnabled(bool& on) override;
    bool setEnabled(bool on) override;
    bool readApplications() override { return true; }
    bool findApplication(const std::string& image) override;
    bool applicationEnabled(const std::string& image, bool& enabled) override;
    bool createApplication() override;
    bool setApplicationImage(const std::string& image) override;
    bool setApplicationName(const std::string& name) override;
    bool addApplication() override;
    bool removeApplication(const std::string& image) override;
    bool readPorts() override { return true; }
    bool findPort(long port, int protocol) override;
    bool portEnabled(long port, int protocol, bool& enabled) override;
    bool createPort() override;
    bool setPortNumber(long port) override;
    bool setPortProtocol(int protocol) override;
    bool setPortName(const std::string& name) override;
    bool addPort() override;
    bool removePort(long port, int protocol) override;

    struct entry {
        std::string name;
        bool enabled = true;
    };
    bool enabled = true;
    std::map<std::string, entry> applications;
    std::map<std::pair<long, int>, entry> ports;

private:
    std::string pendingImage, pendingName;
    long pendingPort = 0;
    int pendingProtocol = NET_FW_IP_PROTOCOL_TCP;
};

// The backend the engine's wrapper uses: a process-wide MemoryBackend unless
// a test installed another.
Backend& backend();
// Installs b (not owned; null restores the memory backend); returns the
// previous one.
Backend* setBackend(Backend* b);

} // namespace plat::firewall
