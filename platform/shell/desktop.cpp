#include "platform/shell/desktop.h"

#include "platform/shell/spawn.h"

namespace plat::shell {

namespace {

// How long a desktop helper may take to fail before the job counts as
// handed over: xdg-email that finds no mail program, or lp that finds no
// printer, ends well within it, while xdg-email running the mail program
// itself returns only when the message is closed, and lp may wait on a
// printer server that does not answer.
constexpr uint32_t handOverWaitMs = 1000;

// Starts the helper and never waits for it beyond the short start-up wait:
// true when it exited with 0 or was still running then (the child is reaped
// when it ends); false when it could not be started or failed within it.
bool handOver(const std::vector<std::string>& argv)
{
    Child child = spawn(argv);
    if (!child.started())
        return false;
    if (!child.wait(handOverWaitMs))
        return true;
    return child.exitCode() == 0;
}

} // namespace

bool sendMail(
    const std::string& attachment, const std::string& subject, const std::string& body, const std::string& address)
{
    if (!address.empty() && address[0] == '-')
        return false;
    // xdg-email refuses an option with an empty text: leave those out.
    std::vector<std::string> argv{"xdg-email"};
    if (!subject.empty()) {
        argv.push_back("--subject");
        argv.push_back(subject);
    }
    if (!body.empty()) {
        argv.push_back("--body");
        argv.push_back(body);
    }
    if (!attachment.empty()) {
        argv.push_back("--attach");
        argv.push_back(absoluteFile(attachment));
    }
    if (!address.empty())
        argv.push_back(address);
    return handOver(argv);
}

bool printFile(const std::string& file)
{
    if (file.empty())
        return false;
    return handOver({"lp", "--", absoluteFile(file)});
}

bool openUrl(const std::string& url)
{
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
        return false;
    Child child = spawn({"xdg-open", url});
    return child.started(); // reaped in the background
}

} // namespace plat::shell
