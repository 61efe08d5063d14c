// Registration with the host firewall: whether it is on, globally open
// ports and authorised applications. Every operation returns an FW_ERROR
// code, 0 for success. On this platform the policy lives in process memory
// (plat::firewall), so the start-up registration runs through the whole
// wrapper and changes nothing on the system. Used from one thread.
#pragma once

#include <string>

namespace plat::firewall {
class Backend;
}

namespace VYR::SYSTEM {

class fireWall {
public:
    enum FW_ERROR : int {
        FW_NOERROR = 0,
        FW_ERR_INITIALIZED = 1, // initialize on an initialised object, or anything else without a profile
        FW_ERR_CREATE_SETTING_MANAGER = 2,
        FW_ERR_LOCAL_POLICY = 3,
        FW_ERR_PROFILE = 4,
        FW_ERR_FIREWALL_IS_ENABLED = 5,
        FW_ERR_FIREWALL_ENABLED = 6,
        FW_ERR_AUTH_APPLICATIONS = 8,
        FW_ERR_APP_ENABLED = 9,
        FW_ERR_CREATE_APP_INSTANCE = 10,
        FW_ERR_SYS_ALLOC_STRING = 11,
        FW_ERR_PUT_PROCESS_IMAGE_NAME = 12,
        FW_ERR_PUT_REGISTER_NAME = 13,
        FW_ERR_ADD_TO_COLLECTION = 14,
        FW_ERR_REMOVE_FROM_COLLECTION = 15,
        FW_ERR_GLOBAL_OPEN_PORTS = 16,
        FW_ERR_PORT_IS_ENABLED = 17,
        FW_ERR_CREATE_PORT_INSTANCE = 19,
        FW_ERR_SET_PORT_NUMBER = 20,
        FW_ERR_SET_IP_PROTOCOL = 21,
    };
    enum NET_FW_IP_PROTOCOL_ : int {
        NET_FW_IP_PROTOCOL_TCP = 6,
        NET_FW_IP_PROTOCOL_UDP = 17,
    };

    fireWall() = default;
    virtual ~fireWall() = default;
    fireWall(const fireWall&) = delete;
    fireWall& operator=(const fireWall&) = delete;

    FW_ERROR initialize();
    // Always 0.
    FW_ERROR uninitialize();
    bool isInitialized() const { return profile != nullptr; }

    // The output starts false and stays false on failure.
    FW_ERROR isWindowsFirewallOn(bool& on);
    FW_ERROR turnOnWindowsFirewall();
    FW_ERROR turnOffWindowsFirewall();

    // An absent port is not an error: 0 with enabled false.
    FW_ERROR isPortEnabled(long port, NET_FW_IP_PROTOCOL_ protocol, bool& enabled);
    FW_ERROR addPort(long port, NET_FW_IP_PROTOCOL_ protocol, const std::string& name);
    // Only an enabled port is removed.
    FW_ERROR removePort(long port, NET_FW_IP_PROTOCOL_ protocol);

    FW_ERROR isAppEnabled(const std::string& imagePath, bool& enabled);
    FW_ERROR addApplication(const std::string& imagePath, const std::string& name);
    FW_ERROR removeApplication(const std::string& imagePath);

private:
    plat::firewall::Backend* profile = nullptr;
};

} // namespace VYR::SYSTEM
