#include "app/cases/stagedFiles.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

stagedFiles::~stagedFiles() { discard(); }

std::string stagedFiles::stage(const std::string& finalPath, bool reservedFinal)
{
    const size_t slash = finalPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : finalPath.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
    std::string pattern = folder + "." + name + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return {};
    ::close(fd);
    files.push_back({pattern, finalPath, reservedFinal});
    return pattern;
}

bool stagedFiles::commit()
{
    for (size_t k = 0; k < files.size(); ++k) {
        if (std::rename(files[k].temporary.c_str(), files[k].final.c_str()) != 0) {
            files.erase(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(k));
            discard();
            return false;
        }
    }
    files.clear();
    return true;
}

void stagedFiles::discard()
{
    for (const file& f : files) {
        std::remove(f.temporary.c_str());
        if (f.reserved)
            std::remove(f.final.c_str());
    }
    files.clear();
}
