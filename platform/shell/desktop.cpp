#include "platform/shell/desktop.h"

#include "platform/shell/spawn.h"

namespace plat::shell {

namespace {

// The desktop helpers return once the job is handed over; a minute bounds a
// stuck one, which is then reaped in the background.
constexpr uint32_t helperWaitMs = 60000;

// How long xdg-email may take to fail before the message counts as handed
// over: one that finds no mail program ends well within it, while one that
// runs the mail program itself only returns when the message is closed.
constexpr uint32_t mailStartWaitMs = 1000;

bool runToSuccess(const std::vector<std::string>& argv)
{
    Child child = spawn(argv);
    return child.started() && child.wait(helperWaitMs) && child.exitCode() == 0;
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
    Child child = spawn(argv);
    if (!child.started())
        return false;
    if (!child.wait(mailStartWaitMs))
        return true; // the mail program is up; the child is reaped when it ends
    return child.exitCode() == 0;
}

bool printFile(const std::string& file)
{
    if (file.empty())
        return false;
    return runToSuccess({"lp", "--", absoluteFile(file)});
}

bool openUrl(const std::string& url)
{
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
        return false;
    Child child = spawn({"xdg-open", url});
    return child.started(); // reaped in the background
}

} // namespace plat::shell
