/*
 * Drives fireWall against an in-memory policy and limitSingleInstance against names held by other
 * objects and by another process. Where a test needs a step to fail, it installs its own backend
 * globally and puts the previous one back afterwards. The fireWall calls depend on initialize():
 * without it they return 1, and with it a failing backend step comes back as an int code. The
 * single-instance tests switch names on and off and look at the last result, and one of them runs
 * this binary again as a child that answers through its exit code.
 */
#include "engine/system/fireWall.h"
#include "engine/system/limitSingleInstance.h"

#include "platform/firewall/firewall.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves the declaration of environ to the program.
extern char** environ;

using VYR::SYSTEM::fireWall;
using VYR::SYSTEM::limitSingleInstance;

namespace {

// The memory policy with one step made to fail.
struct failingBackend : plat::firewall::MemoryBackend {
    bool failCreateApplication = false;
    bool failPolicy = false;
    int created = 0, added = 0;
    bool readLocalPolicy() override { return !failPolicy; }
    bool createApplication() override
    {
        // Counted before the failure check, so created gives the attempts, not the successes.
        ++created;
        return !failCreateApplication && MemoryBackend::createApplication();
    }
    bool addApplication() override
    {
        ++added;
        return MemoryBackend::addApplication();
    }
};

struct FireWall : ::testing::Test {
    failingBackend backend;
    // Members are initialised in order of declaration, so backend exists before its address is
    // installed. The destructor body runs before the members go, so the global pointer never
    // outlives the backend.
    plat::firewall::Backend* previous = plat::firewall::setBackend(&backend);
    ~FireWall() override { plat::firewall::setBackend(previous); }
};

} // namespace

TEST_F(FireWall, everyCallNeedsTheRightInitialisationState)
{
    fireWall fw;
    // out is set to true before each query, so a false afterwards proves that the query wrote it
    // even though it failed.
    bool out = true;
    EXPECT_EQ(fw.isWindowsFirewallOn(out), 1);
    EXPECT_FALSE(out);
    out = true;
    EXPECT_EQ(fw.isAppEnabled("/opt/plenvue/plenvue", out), 1);
    EXPECT_FALSE(out);
    out = true;
    EXPECT_EQ(fw.isPortEnabled(80, fireWall::NET_FW_IP_PROTOCOL_TCP, out), 1);
    EXPECT_FALSE(out);
    EXPECT_EQ(fw.addApplication("/a", "A"), 1);
    EXPECT_EQ(fw.turnOnWindowsFirewall(), 1);
    EXPECT_EQ(fw.initialize(), 0);
    // A second initialize() also returns 1, but here it means already initialised, and the object
    // stays usable.
    EXPECT_EQ(fw.initialize(), 1); // keeps the profile
    EXPECT_TRUE(fw.isInitialized());
    EXPECT_EQ(fw.uninitialize(), 0);
    // Uninitialising twice is no error.
    EXPECT_EQ(fw.uninitialize(), 0);
    // The profile is gone by now, so initialize() has to read the policy again; the failure gives
    // 3 and leaves the object uninitialised.
    backend.failPolicy = true;
    EXPECT_EQ(fw.initialize(), 3);
    EXPECT_FALSE(fw.isInitialized());
}

TEST_F(FireWall, applicationsAreAuthorisedOnceAndNamesAreRequired)
{
    fireWall fw;
    ASSERT_EQ(fw.initialize(), 0);
    bool enabled = true;
    // An application that is not listed is no error: the call succeeds and the answer is false.
    EXPECT_EQ(fw.isAppEnabled("/opt/plenvue/plenvue", enabled), 0);
    EXPECT_FALSE(enabled);
    EXPECT_EQ(fw.addApplication("/opt/plenvue/plenvue", "Plenvue"), 0);
    EXPECT_EQ(fw.isAppEnabled("/opt/plenvue/plenvue", enabled), 0);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(backend.created, 1);
    EXPECT_EQ(fw.addApplication("/opt/plenvue/plenvue", "Plenvue"), 0); // already there
    EXPECT_EQ(backend.created, 1);

    EXPECT_EQ(fw.addApplication("/opt/other", ""), 11); // after creating, before adding
    EXPECT_EQ(backend.created, 2);
    EXPECT_EQ(backend.added, 1);
    // An empty path gives the same code as an empty name.
    EXPECT_EQ(fw.addApplication("", "x"), 11);

    backend.failCreateApplication = true;
    EXPECT_EQ(fw.addApplication("/opt/third", "Third"), 10);
    // Removal does not go through createApplication(), so it works while that step is still
    // failing.
    EXPECT_EQ(fw.removeApplication("/opt/plenvue/plenvue"), 0);
    EXPECT_EQ(fw.isAppEnabled("/opt/plenvue/plenvue", enabled), 0);
    EXPECT_FALSE(enabled);
}

TEST_F(FireWall, portsAndTheEnabledFlag)
{
    fireWall fw;
    ASSERT_EQ(fw.initialize(), 0);
    // Starts as the opposite of the expected answer, so the true must come from the call.
    bool on = false;
    EXPECT_EQ(fw.isWindowsFirewallOn(on), 0);
    EXPECT_TRUE(on); // the in-memory policy starts enabled
    EXPECT_EQ(fw.turnOffWindowsFirewall(), 0);
    EXPECT_FALSE(backend.enabled);
    EXPECT_EQ(fw.turnOnWindowsFirewall(), 0);
    EXPECT_TRUE(backend.enabled);

    bool enabled = true;
    EXPECT_EQ(fw.isPortEnabled(8080, fireWall::NET_FW_IP_PROTOCOL_TCP, enabled), 0);
    EXPECT_FALSE(enabled);
    EXPECT_EQ(fw.removePort(8080, fireWall::NET_FW_IP_PROTOCOL_TCP), 0); // not open: nothing
    EXPECT_EQ(fw.addPort(8080, fireWall::NET_FW_IP_PROTOCOL_TCP, ""), 11);
    EXPECT_EQ(fw.addPort(8080, fireWall::NET_FW_IP_PROTOCOL_TCP, "web"), 0);
    EXPECT_EQ(fw.isPortEnabled(8080, fireWall::NET_FW_IP_PROTOCOL_TCP, enabled), 0);
    EXPECT_TRUE(enabled);
    // A port is identified by number and protocol together: opening 8080 for TCP leaves 8080 for
    // UDP closed.
    EXPECT_EQ(fw.isPortEnabled(8080, fireWall::NET_FW_IP_PROTOCOL_UDP, enabled), 0);
    EXPECT_FALSE(enabled);
    // The key is the port number and the protocol number, 6 for TCP. removePort() acts on enabled
    // ports only, so it returns 0 here and the entry remains.
    backend.ports[{8080, 6}].enabled = false;
    EXPECT_EQ(fw.removePort(8080, fireWall::NET_FW_IP_PROTOCOL_TCP), 0);
    EXPECT_EQ(backend.ports.size(), 1u); // listed but disabled: stays
}

namespace {

// The memory policy with one named step made to fail.
struct oneFailingStep : plat::firewall::MemoryBackend {
    std::string failing;
    // Compares the text, so the step names in the table must match these strings exactly; with a
    // misspelt one no step would fail and the row's expected code would not come back.
    bool ok(const char* step) const { return failing != step; }
    // Steps that do nothing but report ok() have no base call. In the others && stops before the
    // base call when the step fails, so the policy stays as it was.
    bool createManager() override { return ok("createManager"); }
    bool readCurrentProfile() override { return ok("readCurrentProfile"); }
    bool getEnabled(bool& on) override { return ok("getEnabled") && MemoryBackend::getEnabled(on); }
    bool setEnabled(bool on) override { return ok("setEnabled") && MemoryBackend::setEnabled(on); }
    bool readApplications() override { return ok("readApplications"); }
    bool applicationEnabled(const std::string& image, bool& enabled) override
    {
        return ok("applicationEnabled") && MemoryBackend::applicationEnabled(image, enabled);
    }
    bool setApplicationImage(const std::string& image) override
    {
        return ok("setApplicationImage") && MemoryBackend::setApplicationImage(image);
    }
    bool setApplicationName(const std::string& name) override
    {
        return ok("setApplicationName") && MemoryBackend::setApplicationName(name);
    }
    bool addApplication() override { return ok("addApplication") && MemoryBackend::addApplication(); }
    bool removeApplication(const std::string& image) override
    {
        return ok("removeApplication") && MemoryBackend::removeApplication(image);
    }
    bool readPorts() override { return ok("readPorts"); }
    bool portEnabled(long port, int protocol, bool& enabled) override
    {
        return ok("portEnabled") && MemoryBackend::portEnabled(port, protocol, enabled);
    }
    bool createPort() override { return ok("createPort") && MemoryBackend::createPort(); }
    bool setPortNumber(long port) override { return ok("setPortNumber") && MemoryBackend::setPortNumber(port); }
    bool setPortProtocol(int protocol) override
    {
        return ok("setPortProtocol") && MemoryBackend::setPortProtocol(protocol);
    }
    bool setPortName(const std::string& name) override { return ok("setPortName") && MemoryBackend::setPortName(name); }
    bool addPort() override { return ok("addPort") && MemoryBackend::addPort(); }
    bool removePort(long port, int protocol) override
    {
        return ok("removePort") && MemoryBackend::removePort(port, protocol);
    }
};

} // namespace

TEST(FireWallSteps, eachFailedStepReturnsItsOwnCode)
{
    using fw = fireWall;
    const auto tcp = fw::NET_FW_IP_PROTOCOL_TCP;
    // Shared by the query lambdas, which capture it by reference; it is set back to true for every
    // row.
    bool out = true;
    struct row {
        const char* step;
        // Also the expected state after the call: a failed initialize() leaves the object
        // uninitialised, while a later failure does not undo the initialisation.
        bool initialised; // initialize before the step is made to fail
        std::function<int(fw&)> call;
        int code;
        // Marks the rows whose call writes to out.
        bool query = false;
    };
    // Codes belong to the kind of step, not to the public call. A failing getEnabled gives 5 from
    // the query and from turning on, which reads the state first. Naming gives 13, adding 14 and
    // removing 15 for applications and ports alike. setEnabled is tried by turning off, because
    // the policy starts enabled and so there is something to change.
    const row rows[] = {
        {"createManager", false, [](fw& f) { return f.initialize(); }, 2},
        {"readCurrentProfile", false, [](fw& f) { return f.initialize(); }, 4},
        {"getEnabled", true, [&](fw& f) { return f.isWindowsFirewallOn(out); }, 5, true},
        {"getEnabled", true, [](fw& f) { return f.turnOnWindowsFirewall(); }, 5},
        {"setEnabled", true, [](fw& f) { return f.turnOffWindowsFirewall(); }, 6},
        {"readApplications", true, [&](fw& f) { return f.isAppEnabled("/listed", out); }, 8, true},
        {"readApplications", true, [](fw& f) { return f.addApplication("/new", "New"); }, 8},
        {"applicationEnabled", true, [&](fw& f) { return f.isAppEnabled("/listed", out); }, 9, true},
        {"setApplicationImage", true, [](fw& f) { return f.addApplication("/new", "New"); }, 12},
        {"setApplicationName", true, [](fw& f) { return f.addApplication("/new", "New"); }, 13},
        {"addApplication", true, [](fw& f) { return f.addApplication("/new", "New"); }, 14},
        {"removeApplication", true, [](fw& f) { return f.removeApplication("/listed"); }, 15},
        {"readPorts", true, [&](fw& f) { return f.isPortEnabled(443, tcp, out); }, 16, true},
        {"readPorts", true, [](fw& f) { return f.removePort(443, tcp); }, 16},
        {"portEnabled", true, [&](fw& f) { return f.isPortEnabled(443, tcp, out); }, 17, true},
        {"createPort", true, [](fw& f) { return f.addPort(8080, tcp, "web"); }, 19},
        {"setPortNumber", true, [](fw& f) { return f.addPort(8080, tcp, "web"); }, 20},
        {"setPortProtocol", true, [](fw& f) { return f.addPort(8080, tcp, "web"); }, 21},
        {"setPortName", true, [](fw& f) { return f.addPort(8080, tcp, "web"); }, 13},
        {"addPort", true, [](fw& f) { return f.addPort(8080, tcp, "web"); }, 14},
        {"removePort", true, [](fw& f) { return f.removePort(443, tcp); }, 15},
    };
    for (const row& r : rows) {
        oneFailingStep backend;
        // "/listed" and TCP port 443 give the queries and removals something to find; removing a
        // port that is not open would return 0 before it reached removePort. "/new" and 8080 are
        // absent, so the additions run through all their steps.
        backend.applications["/listed"] = {"Listed", true};
        backend.ports[{443, 6}] = {"https", true};
        plat::firewall::Backend* previous = plat::firewall::setBackend(&backend);
        {
            // The inner block ends the fireWall while its backend is still installed and alive.
            fireWall f;
            if (r.initialised) {
                ASSERT_EQ(f.initialize(), 0) << r.step;
            }
            // Set only after initialize(), so the failure hits the call under test and not the
            // preparation.
            backend.failing = r.step;
            out = true;
            EXPECT_EQ(r.call(f), r.code) << r.step;
            // Reads as "if it is a query, out is false"; the other rows leave out at true and pass
            // through r.query being false.
            EXPECT_TRUE(!out || !r.query) << r.step; // a query's output stays false on failure
            EXPECT_EQ(f.isInitialized(), r.initialised) << r.step;
        }
        // Nothing was added or taken away.
        EXPECT_EQ(backend.applications.size(), 1u) << r.step;
        EXPECT_EQ(backend.ports.size(), 1u) << r.step;
        EXPECT_TRUE(backend.enabled) << r.step;
        plat::firewall::setBackend(previous);
    }
}

TEST(FireWallMemoryPolicy, startUpRegistrationOpensNothingOnTheSystem)
{
    // The real backend: the whole registration runs and only the in-memory
    // list changes.
    fireWall fw;
    ASSERT_EQ(fw.initialize(), 0);
    EXPECT_EQ(fw.addApplication("/opt/plenvue/plenvue", "Brivant 3D Plenvue Viewer"), 0);
    bool enabled = false;
    EXPECT_EQ(fw.isAppEnabled("/opt/plenvue/plenvue", enabled), 0);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(fw.removeApplication("/opt/plenvue/plenvue"), 0);
}

TEST(LimitSingleInstance, secondHolderOfANameSeesAnotherInstance)
{
    limitSingleInstance fresh;
    EXPECT_FALSE(fresh.isAnotherInstanceRunning());
    limitSingleInstance first, second, third;
    first.setOn("plenvue-single");
    EXPECT_FALSE(first.isAnotherInstanceRunning());
    // setOn() takes hold of the name even when somebody else has it. That is why third still finds
    // it taken after first has let go.
    second.setOn("plenvue-single");
    EXPECT_TRUE(second.isAnotherInstanceRunning());
    first.setOff();
    EXPECT_FALSE(first.isAnotherInstanceRunning()); // last error kept
    third.setOn("plenvue-single");                  // second still holds it
    EXPECT_TRUE(third.isAnotherInstanceRunning());
    second.setOff();
    EXPECT_TRUE(second.isAnotherInstanceRunning()); // its last error stays after switching off
    third.setOn("plenvue-single");                  // drops its own first: now alone
    EXPECT_FALSE(third.isAnotherInstanceRunning());
    VYR::SYSTEM::memoryManagement::freeMem(nullptr);
}

// Run in a child process by the test below: reports through its exit code.
TEST(LimitSingleInstanceChild, DISABLED_reportsAnotherInstance)
{
    // The parent hands its runtime directory over in a variable of its own, and the child puts it
    // back into XDG_RUNTIME_DIR before setOn(), so both look for the name in the same place.
    const char* runtime = std::getenv("PLENVUE_CHILD_RUNTIME");
    ASSERT_NE(runtime, nullptr);
    ::setenv("XDG_RUNTIME_DIR", runtime, 1);
    limitSingleInstance guard;
    guard.setOn("plenvue-across");
    // Leaves at once, without the test framework's own exit code. 42 and 7 differ from its 0 and
    // 1, so a failed assertion or a run without tests cannot pass for an answer.
    std::_Exit(guard.isAnotherInstanceRunning() ? 42 : 7);
}

TEST(LimitSingleInstance, anotherProcessOfTheUserSeesTheHeldName)
{
    auto runChild = [] {
        // Needs XDG_RUNTIME_DIR to be set in the parent, since a null pointer must not be added to
        // a string.
        std::string runtime = std::string("PLENVUE_CHILD_RUNTIME=") + std::getenv("XDG_RUNTIME_DIR");
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        env.push_back(runtime);
        // Holds pointers into the strings of env, so it is filled only once env is complete;
        // growing env afterwards could move the characters.
        std::vector<char*> envp;
        for (auto& s : env)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string exe = "/proc/self/exe";
        std::string filter = "--gtest_filter=LimitSingleInstanceChild.*";
        // The child test carries the DISABLED_ prefix to stay out of normal runs, so the filter
        // alone would not start it.
        std::string disabled = "--gtest_also_run_disabled_tests";
        char* argv[] = {exe.data(), filter.data(), disabled.data(), nullptr};
        pid_t pid = 0;
        // posix_spawn returns an error number rather than -1, hence the comparison with 0.
        if (::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()) != 0)
            return -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child killed by a signal has no exit code; -1 matches neither expected answer.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(runChild(), 7); // nobody holds it
    limitSingleInstance holder;
    holder.setOn("plenvue-across");
    ASSERT_FALSE(holder.isAnotherInstanceRunning());
    // The name is now held in the parent, so the child's setOn() must see it across the process
    // border.
    EXPECT_EQ(runChild(), 42);
    holder.setOff();
    EXPECT_EQ(runChild(), 7); // free again
}
