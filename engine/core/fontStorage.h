// A window's GUI fonts by id. Asking for a face, size and style that is
// already registered gives that font's id whatever id was asked for, so one
// font serves every widget that names it; the window's default font is
// "ID_FONT1". A template on the font class, so that tests can store a fake:
// FONT(renderer*), createFont(face, size, bold, italic) -> bool,
// getFontName(), getFontSize(), isBold(), isItalic(). The window's storage
// is fontStorage, of the GUI's fonts.
#pragma once

#include "engine/core/resourceStorage.h"
#include "engine/core/sharedResource.h"
#include "engine/system/sharedPointer.h"

#include <algorithm>
#include <string>
#include <vector>

namespace VYR::GUI {
class font;
}

namespace VYR::CORE {

template <class FONT>
class fontStorageOf
    : public resourceStorage<VYR::SYSTEM::sharedPointer<sharedResourceServer<VYR::SYSTEM::sharedPointer<FONT>>>> {
public:
    using fontServer = sharedResourceServer<VYR::SYSTEM::sharedPointer<FONT>>;
    using base = resourceStorage<VYR::SYSTEM::sharedPointer<fontServer>>;

    explicit fontStorageOf(VYR::RENDERING::renderer* render) : base(render) { }

    // The id of the font to use: an existing font of that face (exact),
    // size and style first; else the empty id as given, the null name for a
    // taken id or a font that cannot be made, or id once registered.
    const std::string& addFont(const std::string& id, const std::string& face, int size, bool bold, bool italic)
    {
        if (const std::string* found = find(face, size, bold, italic))
            return *found;
        if (id.empty())
            return id;
        if (this->isValid(id))
            return nullName();
        return make(id, face, size, bold, italic) ? id : nullName();
    }
    // The same with a generated "RESOURCE<n>" id; copy the result, the
    // reference changes with the next generated id.
    const std::string& addFont(const std::string& face, int size, bool bold, bool italic)
    {
        if (const std::string* found = find(face, size, bold, italic))
            return *found;
        const std::string& id = this->getUniqueId();
        return make(id, face, size, bold, italic) ? id : nullName();
    }

private:
    const std::string& nullName() const { return this->getName(-1); }

    // The first entry in id order with that face, size and style.
    const std::string* find(const std::string& face, int size, bool bold, bool italic) const
    {
        std::vector<int> order(static_cast<std::size_t>(this->getEntryCount()));
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<int>(i);
        std::sort(order.begin(), order.end(), [this](int a, int b) { return this->getName(a) < this->getName(b); });
        for (int i : order) {
            const auto& server = this->getEntry(i);
            const FONT* f = server.get() ? server->getSharedResource().get() : nullptr;
            if (f && f->getFontName() == face && f->getFontSize() == size && f->isBold() == bold
                && f->isItalic() == italic)
                return &this->getName(i);
        }
        return nullptr;
    }

    bool make(const std::string& id, const std::string& face, int size, bool bold, bool italic)
    {
        VYR::SYSTEM::sharedPointer<FONT> made(new FONT(this->render));
        if (!made->createFont(face, size, bold, italic))
            return false;
        return this->addEntry(id, VYR::SYSTEM::sharedPointer<fontServer>(new fontServer(made)));
    }
};

using fontStorage = fontStorageOf<VYR::GUI::font>;

} // namespace VYR::CORE
