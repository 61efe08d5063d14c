// Reads arbitrary bytes as an XML document and every root element as a
// polyline descriptor, then uses the points through the checked access with
// a real mesh attached and writes the descriptor back. Nothing may crash or
// index a mesh with a number from the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/xmlDocument.h"
#include "engine/editing/editMeshNode.h"
#include "engine/editing/polylineDescriptor.h"
#include "engine/system/console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        VYR::SYSTEM::setConsoleSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    using namespace VYR::IO::XML;
    using VYR::MESH::EDITING::MODIFIER::polylineDescriptor;
    static VYR::MESH::EDITING::editMeshNode node = [] {
        VYR::MESH::EDITING::editMeshNode n;
        n.getEditMesh()->buildFromTriangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
        return n;
    }();

    xmlDocument doc;
    if (!doc.readFrom(std::string_view(reinterpret_cast<const char*>(data), size)))
        return 0;
    for (VYR::SYSTEM::linker* child : doc.getSlaves()) {
        xmlNode* n = xmlNode::asNode(child);
        if (!n || n->getType() != XML_ELEMENT)
            continue;
        polylineDescriptor d;
        d.openFromXML(*static_cast<xmlElement*>(n));
        d.meshes = {&node};
        for (unsigned i = 0; i < d.controlPoints.size(); ++i) {
            const unsigned f = d.faceOf(i);
            if (f != polylineDescriptor::NONE)
                (void)node.fNor(f);
        }
        (void)d.current();
        d.updateControlPoint();
        xmlDocument out;
        d.saveToXML(&out, "P");
        out.writeTo();
    }
    return 0;
}
