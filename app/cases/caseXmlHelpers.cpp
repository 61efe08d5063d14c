/*
 * Loads a case file into an XML document through a size-bounded read and picks elements out of the
 * resulting tree. readCaseDocument hands the document its bytes once the whole file has been read,
 * so a refused file leaves the document untouched. The walks build on childElements and return
 * pointers into the caller's tree, which they do not own. Two process-wide atomic counters record
 * parses and visited children; they order nothing else, so relaxed access is enough.
 */
#include "app/cases/caseXmlHelpers.h"

#include "engine/core/xmlDocument.h"
#include "engine/system/console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace caseXml {

namespace {

std::atomic<std::uint64_t> visited{0};
std::atomic<std::uint64_t> parsed{0};

void refuse(const std::string& path, const std::string& why)
{
    VYR::SYSTEM::consoleLine("case.xml \"" + path + "\": " + why);
}

// The bytes of the file at path, at most MAX_CASE_BYTES of them; false
// with one console line when there are more or they cannot be read.
bool readBounded(const std::string& path, std::string& bytes)
{
    // Non-blocking: a FIFO in the file's place fails the check below
    // instead of holding the open up for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        refuse(path, std::string("cannot be opened: ") + std::strerror(errno));
        return false;
    }
    struct stat st { };
    // The check is made on the open descriptor, so it holds for the very file the loop reads, even
    // if the path is replaced meanwhile.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok)
        refuse(path, "not a regular file");
    // The file may grow while it is read: the bound holds for what is read.
    char block[65536];
    while (ok) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            refuse(path, std::string("cannot be read: ") + std::strerror(errno));
            ok = false;
        } else if (n == 0) {
            break;
        } else if (bytes.size() + std::size_t(n) > MAX_CASE_BYTES) {
            // Tested before the append, so bytes never outgrows the limit: a file of exactly
            // 4194304 bytes passes, one byte more is refused.
            refuse(path, "larger than " + std::to_string(MAX_CASE_BYTES) + " bytes");
            ok = false;
        } else {
            bytes.append(block, std::size_t(n));
        }
    }
    ::close(fd);
    return ok;
}

} // namespace

bool readCaseDocument(const std::string& path, VYR::IO::XML::xmlDocument& document)
{
    std::string bytes;
    if (!readBounded(path, bytes))
        return false;
    // Counted before the parse, so a document that then fails to parse counts too, while one
    // readBounded refused does not.
    parsed.fetch_add(1, std::memory_order_relaxed);
    return document.readFromFileBytes(std::move(bytes), path);
}

std::uint64_t casesParsed() { return parsed.load(std::memory_order_relaxed); }

std::vector<xmlElement*> childElements(const xmlNode& node)
{
    std::vector<xmlElement*> out;
    std::uint64_t passed = 0;
    for (const VYR::SYSTEM::linker* l : node.getSlaves()) {
        ++passed;
        const xmlNode* child = xmlNode::asNode(l);
        if (child != nullptr && child->getType() == VYR::IO::XML::XML_ELEMENT)
            out.push_back(const_cast<xmlElement*>(static_cast<const xmlElement*>(child)));
    }
    // Texts and comments count as visits too; adding the total once keeps the loop free of atomic
    // writes.
    visited.fetch_add(passed, std::memory_order_relaxed);
    return out;
}

std::uint64_t childVisits() { return visited.load(std::memory_order_relaxed); }

xmlElement* childElement(const xmlNode& node, const std::string& name)
{
    // The full child list is built first, so even a match on the first child adds all children to
    // the visit count.
    for (xmlElement* e : childElements(node))
        if (e->getValue() == name)
            return e;
    return nullptr;
}

std::vector<xmlElement*> numberedChildren(const xmlNode& node, const std::string& prefix)
{
    const std::vector<xmlElement*> children = childElements(node);
    std::vector<xmlElement*> out;
    // k counts every element child, not just matching ones: ModelSet0, Note, ModelSet2 yields both
    // sets, but ModelSet0, ModelSet2 yields only the first.
    for (size_t k = 0; k < children.size(); ++k)
        if (children[k]->getValue() == prefix + std::to_string(k))
            out.push_back(children[k]);
    return out;
}

std::vector<xmlElement*> modelSetElements(const xmlElement& caseElement)
{
    std::vector<xmlElement*> out;
    for (const xmlElement* sets : childElements(caseElement))
        if (sets->getValue() == "ModelSets")
            for (xmlElement* set : numberedChildren(*sets, "ModelSet"))
                out.push_back(set);
    return out;
}

} // namespace caseXml
