/*
 * Picks the caption file whose name sorts first by byte value and returns that name without its
 * extension, or an empty name when the folder cannot be read.
 */
#include "app/frame/findCaptionName.h"

#include "app/frame/applicationInterface.h"

#include <filesystem>
#include <system_error>

namespace {

constexpr std::string_view CAPTION_EXTENSION = ".caption";

bool endsWithCaption(const std::string& file)
{
    // A file called just ".caption" would give an empty name, so equal length is refused too; the
    // test also keeps the subtraction below from wrapping.
    if (file.size() <= CAPTION_EXTENSION.size())
        return false;
    const std::string_view tail = std::string_view(file).substr(file.size() - CAPTION_EXTENSION.size());
    for (size_t i = 0; i < tail.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
        if (c != CAPTION_EXTENSION[i])
            return false;
    }
    return true;
}

} // namespace

void findCaptionName(std::string& name, const std::string& folder)
{
    name.clear();
    std::error_code error;
    std::string first;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error))
            continue;
        const std::string file = it->path().filename().string();
        // Directory order is unspecified; keeping the smallest name makes the choice repeatable.
        if (endsWithCaption(file) && (first.empty() || file < first))
            first = file;
    }
    if (!first.empty())
        name = first.substr(0, first.size() - CAPTION_EXTENSION.size());
}

void findCaptionName(std::string& name) { findCaptionName(name, applicationInterface::programFolder()); }
