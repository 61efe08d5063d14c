/*
 * Carries out firewall requests as short sequences of backend calls and turns the first failing
 * call into an error code. A successful initialize must come first: it puts the backend into
 * profile, and the operations other than uninitialize refuse to work without it. Those that change
 * a setting or a list query the current state first and return success without writing when
 * nothing needs doing.
 */
#include "engine/system/fireWall.h"

#include "platform/firewall/firewall.h"

namespace VYR::SYSTEM {

// Each operation stops at its first failed step and returns that step's
// code; nothing done by earlier steps is undone.

fireWall::FW_ERROR fireWall::initialize()
{
    if (profile)
        return FW_ERR_INITIALIZED;
    plat::firewall::Backend& b = plat::firewall::backend();
    if (!b.createManager())
        return FW_ERR_CREATE_SETTING_MANAGER;
    if (!b.readLocalPolicy())
        return FW_ERR_LOCAL_POLICY;
    if (!b.readCurrentProfile())
        return FW_ERR_PROFILE;
    // Assigned only after all three steps succeed, so a failed initialize leaves the object
    // uninitialised and can simply be called again.
    profile = &b;
    return FW_NOERROR;
}

fireWall::FW_ERROR fireWall::uninitialize()
{
    // No backend call is made here; the object just lets go of the pointer, after which initialize
    // is accepted again.
    profile = nullptr;
    return FW_NOERROR;
}

fireWall::FW_ERROR fireWall::isWindowsFirewallOn(bool& on)
{
    on = false;
    if (!profile)
        return FW_ERR_INITIALIZED;
    // The backend writes into a local, so whatever it leaves there on failure does not reach the
    // caller's output.
    bool value = false;
    if (!profile->getEnabled(value))
        return FW_ERR_FIREWALL_IS_ENABLED;
    on = value;
    return FW_NOERROR;
}

fireWall::FW_ERROR fireWall::turnOnWindowsFirewall()
{
    if (!profile)
        return FW_ERR_INITIALIZED;
    bool on = false;
    // FW_NOERROR is 0, so the condition holds for any failure code, which is passed on unchanged.
    if (FW_ERROR e = isWindowsFirewallOn(on))
        return e;
    if (on)
        return FW_NOERROR;
    // A failed write gives 6, while a failed state query above gives 5, so the caller can tell the
    // two apart.
    return profile->setEnabled(true) ? FW_NOERROR : FW_ERR_FIREWALL_ENABLED;
}

fireWall::FW_ERROR fireWall::turnOffWindowsFirewall()
{
    if (!profile)
        return FW_ERR_INITIALIZED;
    bool on = false;
    if (FW_ERROR e = isWindowsFirewallOn(on))
        return e;
    if (!on)
        return FW_NOERROR;
    return profile->setEnabled(false) ? FW_NOERROR : FW_ERR_FIREWALL_ENABLED;
}

fireWall::FW_ERROR fireWall::isPortEnabled(long port, NET_FW_IP_PROTOCOL_ protocol, bool& enabled)
{
    enabled = false;
    if (!profile)
        return FW_ERR_INITIALIZED;
    if (!profile->readPorts())
        return FW_ERR_GLOBAL_OPEN_PORTS;
    // A port that is not listed ends here as a success, so portEnabled is asked only about an
    // entry that was found.
    if (!profile->findPort(port, protocol))
        return FW_NOERROR;
    bool value = false;
    if (!profile->portEnabled(port, protocol, value))
        return FW_ERR_PORT_IS_ENABLED;
    enabled = value;
    return FW_NOERROR;
}

fireWall::FW_ERROR fireWall::addPort(long port, NET_FW_IP_PROTOCOL_ protocol, const std::string& name)
{
    if (!profile)
        return FW_ERR_INITIALIZED;
    bool enabled = false;
    if (FW_ERROR e = isPortEnabled(port, protocol, enabled))
        return e;
    // An enabled entry is left as it is, even if its name differs from the one given. A port that
    // is listed but disabled also reads as not enabled and goes on to the creation steps.
    if (enabled)
        return FW_NOERROR;
    if (!profile->readPorts())
        return FW_ERR_GLOBAL_OPEN_PORTS;
    if (!profile->createPort())
        return FW_ERR_CREATE_PORT_INSTANCE;
    if (!profile->setPortNumber(port))
        return FW_ERR_SET_PORT_NUMBER;
    if (!profile->setPortProtocol(protocol))
        return FW_ERR_SET_IP_PROTOCOL;
    // The name is tested after the entry is created and has its number and protocol, so an empty
    // one returns 11 with the entry created but not added.
    if (name.empty())
        return FW_ERR_SYS_ALLOC_STRING;
    if (!profile->setPortName(name))
        return FW_ERR_PUT_REGISTER_NAME;
    if (!profile->addPort())
        return FW_ERR_ADD_TO_COLLECTION;
    return FW_NOERROR;
}

fireWall::FW_ERROR fireWall::removePort(long port, NET_FW_IP_PROTOCOL_ protocol)
{
    if (!profile)
        return FW_ERR_INITIALIZED;
    bool enabled = false;
    if (FW_ERROR e = isPortEnabled(port, protocol, enabled))
        return e;
    // An absent port and a disabled one both read as false here, so both count as success and a
    // disabled entry stays listed.
    if (!enabled)
        return FW_NOERROR;
    if (!profile->readPorts())
        return FW_ERR_GLOBAL_OPEN_PORTS;
    if (!profile->removePort(port, protocol))
        return FW_ERR_REMOVE_FROM_COLLECTION;
    return FW_NOERROR;
}

fireWall::FW_ERROR fireWall::isAppEnabled(const std::string& imagePath, bool& enabled)
{
    enabled = false;
    if (!profile)
        return FW_ERR_INITIALIZED;
    if (!profile->readApplications())
        return FW_ERR_AUTH_APPLICATIONS;
    // The path is tested after the list is read, so an empty path gives 11 only if
    // readApplications succeeded, and 8 otherwise.
    if (imagePath.empty())
        return FW_ERR_SYS_ALLOC_STRING;
    if (!profile->findApplication(imagePath))
        return FW_NOERROR;
    bool value = false;
    if (!profile->applicationEnabled(imagePath, value))
        return FW_ERR_APP_ENABLED;
    enabled = value;
    return FW_NOERROR;
}

fireWall::FW_ERROR fireWall::addApplication(const std::string& imagePath, const std::string& name)
{
    if (!profile)
        return FW_ERR_INITIALIZED;
    bool enabled = false;
    // An empty imagePath already comes back from this query as 11, before anything is created.
    if (FW_ERROR e = isAppEnabled(imagePath, enabled))
        return e;
    if (enabled)
        return FW_NOERROR;
    if (!profile->readApplications())
        return FW_ERR_AUTH_APPLICATIONS;
    if (!profile->createApplication())
        return FW_ERR_CREATE_APP_INSTANCE;
    if (imagePath.empty())
        return FW_ERR_SYS_ALLOC_STRING;
    if (!profile->setApplicationImage(imagePath))
        return FW_ERR_PUT_PROCESS_IMAGE_NAME;
    // An empty name shares code 11 with an empty path, but by now the entry exists and has its
    // image path.
    if (name.empty())
        return FW_ERR_SYS_ALLOC_STRING;
    if (!profile->setApplicationName(name))
        return FW_ERR_PUT_REGISTER_NAME;
    if (!profile->addApplication())
        return FW_ERR_ADD_TO_COLLECTION;
    return FW_NOERROR;
}

fireWall::FW_ERROR fireWall::removeApplication(const std::string& imagePath)
{
    if (!profile)
        return FW_ERR_INITIALIZED;
    bool enabled = false;
    if (FW_ERROR e = isAppEnabled(imagePath, enabled))
        return e;
    // As with ports, an unknown or disabled application is a success and nothing is removed.
    if (!enabled)
        return FW_NOERROR;
    if (!profile->readApplications())
        return FW_ERR_AUTH_APPLICATIONS;
    if (!profile->removeApplication(imagePath))
        return FW_ERR_REMOVE_FROM_COLLECTION;
    return FW_NOERROR;
}

} // namespace VYR::SYSTEM
