// PLY header and record reading and writing over one file image.
#include "engine/mesh/plyFile.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace VYR::IO::PLY {

namespace {

// Indexed by type code, so the order of this table must match PLY_TYPE, as must otherNames and
// typeSizes. Slot 0 stands for PLY_INVALID in each of them. The header writer takes its type names
// from this table.
const char* const writtenNames[] = {"invalid", "char", "short", "int", "uchar", "ushort", "uint", "float", "double"};
const char* const otherNames[]
    = {"invalid", "int8", "int16", "int32", "uint8", "uint16", "uint32", "float32", "float64"};
// Sizes in bytes by type code. They give both the bytes a binary value takes in the file and the
// step between list items in a record, so a changed entry shifts reads and writes alike.
const int typeSizes[] = {0, 1, 2, 4, 1, 2, 4, 4, 8};

bool validType(int t) { return t >= PLY_CHAR && t <= PLY_DOUBLE; }

// Builds a value from file bytes that may sit at any address: the memcpy avoids the misaligned
// access a pointer cast could cause. With bigEndian the outer bytes are swapped inwards, so 00 00
// 01 00 becomes 00 01 00 00. Otherwise the bytes are taken in the order they have in memory.
template <class T> T loadAs(const unsigned char* p, bool bigEndian)
{
    unsigned char b[sizeof(T)];
    std::memcpy(b, p, sizeof(T));
    if (bigEndian)
        for (std::size_t k = 0; k < sizeof(T) / 2; ++k)
            std::swap(b[k], b[sizeof(T) - 1 - k]);
    T v;
    std::memcpy(&v, b, sizeof(T));
    return v;
}

// Mirror of loadAs: the same swap, applied before the bytes are appended, so a value stored and
// loaded with the same flag comes back bit for bit.
template <class T> void storeAs(std::string& out, T v, bool bigEndian)
{
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    if (bigEndian)
        for (std::size_t k = 0; k < sizeof(T) / 2; ++k)
            std::swap(b[k], b[sizeof(T) - 1 - k]);
    out.append(reinterpret_cast<const char*>(b), sizeof(T));
}

// Integer part of a double as the C conversion would give it, without the
// undefined behaviour for values out of range or NaN.
std::int64_t truncateToInt(double d)
{
    // NaN is the one value unequal to itself, and it becomes 0 here.
    if (!(d == d))
        return 0;
    // The int64 range ends near 9.223e18, so the limit of 9.2e18 lies a little inside it and the
    // cast below is always in range. Values from the limit on saturate, infinities included.
    if (d >= 9.2e18)
        return std::numeric_limits<std::int64_t>::max();
    if (d <= -9.2e18)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

// Casting a double beyond the float range is undefined behaviour, so such values become an
// infinity of the same sign: 1e39 gives +inf. NaN fails both comparisons and passes through the
// cast as NaN.
float narrowToFloat(double d)
{
    if (d > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (d < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

// Stores one value into a record in the internal type.
void storeItem(unsigned char* at, int type, double d, std::int64_t i)
{
    switch (type) {
    case PLY_CHAR: {
        const auto v = static_cast<std::int8_t>(i);
        std::memcpy(at, &v, 1);
        break;
    }
    case PLY_SHORT: {
        const auto v = static_cast<std::int16_t>(i);
        std::memcpy(at, &v, 2);
        break;
    }
    case PLY_INT: {
        const auto v = static_cast<std::int32_t>(i);
        std::memcpy(at, &v, 4);
        break;
    }
    case PLY_UCHAR: {
        const auto v = static_cast<std::uint8_t>(i);
        std::memcpy(at, &v, 1);
        break;
    }
    case PLY_USHORT: {
        const auto v = static_cast<std::uint16_t>(i);
        std::memcpy(at, &v, 2);
        break;
    }
    case PLY_UINT: {
        const auto v = static_cast<std::uint32_t>(i);
        std::memcpy(at, &v, 4);
        break;
    }
    case PLY_FLOAT: {
        const float v = narrowToFloat(d);
        std::memcpy(at, &v, 4);
        break;
    }
    case PLY_DOUBLE:
        std::memcpy(at, &d, 8);
        break;
    default:
        break;
    }
}

// Reads one value from a record in the internal type.
void loadItem(const unsigned char* at, int type, double& d, std::int64_t& i)
{
    switch (type) {
    case PLY_CHAR: {
        std::int8_t v;
        std::memcpy(&v, at, 1);
        i = v;
        d = v;
        break;
    }
    case PLY_SHORT: {
        std::int16_t v;
        std::memcpy(&v, at, 2);
        i = v;
        d = v;
        break;
    }
    case PLY_INT: {
        std::int32_t v;
        std::memcpy(&v, at, 4);
        i = v;
        d = v;
        break;
    }
    case PLY_UCHAR: {
        std::uint8_t v;
        std::memcpy(&v, at, 1);
        i = v;
        d = v;
        break;
    }
    case PLY_USHORT: {
        std::uint16_t v;
        std::memcpy(&v, at, 2);
        i = v;
        d = v;
        break;
    }
    case PLY_UINT: {
        std::uint32_t v;
        std::memcpy(&v, at, 4);
        i = v;
        d = v;
        break;
    }
    case PLY_FLOAT: {
        float v;
        std::memcpy(&v, at, 4);
        d = v;
        i = truncateToInt(d);
        break;
    }
    case PLY_DOUBLE: {
        double v;
        std::memcpy(&v, at, 8);
        d = v;
        i = truncateToInt(d);
        break;
    }
    // An unknown type reads as zero without touching the record bytes.
    default:
        d = 0;
        i = 0;
        break;
    }
}

// Floating values get six significant digits in general notation, so 0.12345678 is written as
// 0.123457, and double properties are treated the same way. std::to_chars ignores the locale,
// which keeps the decimal point a point.
void appendNumber(std::string& out, double v, bool isFloat)
{
    // 64 characters exceed what either form can need: an int64 takes at most 20 and six general
    // digits with sign and exponent fewer still. That is why the error code in r is not looked at.
    char buf[64];
    std::to_chars_result r;
    if (isFloat)
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    else
        r = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(v));
    out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

} // namespace

int plyTypeFromName(const std::string& name)
{
    // Both loops start at PLY_CHAR, so the word "invalid" in a header is not matched by slot 0 of
    // the tables.
    for (int t = PLY_CHAR; t <= PLY_DOUBLE; ++t)
        if (name == writtenNames[t])
            return t;
    for (int t = PLY_CHAR; t <= PLY_DOUBLE; ++t)
        if (name == otherNames[t])
            return t;
    return PLY_INVALID;
}

const char* plyTypeName(int type) { return validType(type) ? writtenNames[type] : writtenNames[0]; }
int plyTypeSize(int type) { return validType(type) ? typeSizes[type] : 0; }

bool PlyElement::hasProperty(const std::string& property) const
{
    for (const PlyProperty& p : properties)
        if (p.name == property)
            return true;
    return false;
}

// --- reading ------------------------------------------------------------------

// One line: tabs and carriage returns are spaces in the words; the text
// copy ends at the first carriage return. False at the end of the image.
bool PlyFile::readLine(std::vector<std::string>& words, std::string& text)
{
    words.clear();
    text.clear();
    if (pos_ >= size_)
        return false;
    const unsigned char* b = data_ + pos_;
    const void* nl = std::memchr(b, '\n', size_ - pos_);
    const std::size_t len = nl ? static_cast<std::size_t>(static_cast<const unsigned char*>(nl) - b) : size_ - pos_;
    // Steps past the newline as well, so after the "end_header" line the position is exactly the
    // first data byte. Binary reading depends on that.
    pos_ += len + (nl ? 1 : 0);
    std::size_t textEnd = len;
    for (std::size_t k = 0; k < len; ++k)
        if (b[k] == '\r') {
            textEnd = k;
            break;
        }
    text.assign(reinterpret_cast<const char*>(b), textEnd);
    std::size_t k = 0;
    while (k < len) {
        while (k < len && (b[k] == ' ' || b[k] == '\t' || b[k] == '\r'))
            ++k;
        const std::size_t start = k;
        while (k < len && b[k] != ' ' && b[k] != '\t' && b[k] != '\r')
            ++k;
        if (k > start)
            words.emplace_back(reinterpret_cast<const char*>(b + start), k - start);
    }
    return true;
}

// Resets the state of an earlier read, then takes header lines by their first word until
// "end_header". Property lines attach to the latest element line, so their order matters; unknown
// keywords and blank lines are passed over. On success the read position is at the first record,
// and records must then be taken in the order of elements.
bool PlyFile::openForReading(const unsigned char* data, std::size_t size, std::string& reason)
{
    data_ = data;
    size_ = size;
    pos_ = 0;
    elements.clear();
    comments.clear();
    objInfo.clear();
    // Points into elements, which has just been cleared, so an old selection must not survive.
    current = nullptr;
    std::vector<std::string> words;
    std::string text;
    if (!readLine(words, text) || words.empty() || words[0] != "ply") {
        reason = "not a PLY file (no \"ply\" line)";
        return false;
    }
    bool formatSeen = false;
    for (;;) {
        if (!readLine(words, text)) {
            reason = "header without \"end_header\"";
            return false;
        }
        if (words.empty())
            continue;
        const std::string& key = words[0];
        if (key == "end_header")
            break;
        if (key == "format") {
            if (words.size() != 3) {
                reason = "format line without exactly three words";
                return false;
            }
            if (words[1] == "ascii")
                fileType = PLY_ASCII;
            else if (words[1] == "binary_big_endian")
                fileType = PLY_BINARY_BE;
            else if (words[1] == "binary_little_endian")
                fileType = PLY_BINARY_LE;
            else {
                reason = "unknown format \"" + words[1] + "\"";
                return false;
            }
            // A version word that is not a number leaves v at 0 and is not refused.
            double v = 0;
            std::from_chars(words[2].data(), words[2].data() + words[2].size(), v);
            version = static_cast<float>(v);
            formatSeen = true;
        } else if (key == "element") {
            if (words.size() < 3) {
                reason = "element line with too few words";
                return false;
            }
            PlyElement e;
            e.name = words[1];
            std::uint64_t n = 0;
            // Parsing into an unsigned type refuses a minus sign, so "-1" fails here, as does a
            // count too large for 64 bits. Digits followed by other characters pass with the
            // leading digits.
            const auto r = std::from_chars(words[2].data(), words[2].data() + words[2].size(), n);
            if (r.ec != std::errc()) {
                reason = "element \"" + words[1] + "\" with count \"" + words[2] + "\"";
                return false;
            }
            e.count = n;
            elements.push_back(std::move(e));
        } else if (key == "property") {
            if (elements.empty()) {
                reason = "property line before any element";
                return false;
            }
            PlyProperty p;
            if (words.size() >= 2 && words[1] == "list") {
                if (words.size() < 5) {
                    reason = "list property line with too few words";
                    return false;
                }
                p.isList = true;
                // An unknown type name gives PLY_INVALID and does not stop the header. The refusal
                // comes when a record of that element is read, so the header alone can still be
                // inspected.
                p.countExternal = plyTypeFromName(words[2]);
                p.externalType = plyTypeFromName(words[3]);
                p.name = words[4];
            } else {
                if (words.size() < 3) {
                    reason = "property line with too few words";
                    return false;
                }
                p.externalType = plyTypeFromName(words[1]);
                p.name = words[2];
            }
            elements.back().properties.push_back(std::move(p));
            // store runs parallel to properties, one flag for each at the same index. getElement
            // and requestProperty index both with one k, so the two must grow together.
            elements.back().store.push_back(0);
        } else if (key == "comment") {
            // 7 is the length of "comment" and 8, further down, that of "obj_info". The rest is
            // taken from the raw text and not from the words, which keeps the spacing inside the
            // remark: "comment  a  b" gives "a  b".
            std::size_t at = std::min<std::size_t>(text.size(), 7);
            while (at < text.size() && text[at] == ' ')
                ++at;
            comments.push_back(text.substr(at));
        } else if (key == "obj_info") {
            std::size_t at = std::min<std::size_t>(text.size(), 8);
            while (at < text.size() && text[at] == ' ')
                ++at;
            objInfo.push_back(text.substr(at));
        }
    }
    // Checked once the header has ended, so the format line may stand anywhere before
    // "end_header".
    if (!formatSeen) {
        reason = "header without a format line";
        return false;
    }
    for (PlyElement& e : elements) {
        std::fill(e.store.begin(), e.store.end(), 0);
        e.otherOffset = -1;
    }
    return true;
}

// Returns the first element of that name, or null. The pointer goes into the elements vector, so
// adding or removing elements makes it unusable.
PlyElement* PlyFile::findElement(const std::string& name)
{
    for (PlyElement& e : elements)
        if (e.name == name)
            return &e;
    return nullptr;
}

bool PlyFile::selectElement(const std::string& element)
{
    // An unknown name clears the selection, and a following getElement or putElement then returns
    // false instead of working on the previous element.
    current = findElement(element);
    return current != nullptr;
}

bool PlyFile::requestProperty(const std::string& element, const PlyProperty& wanted)
{
    PlyElement* e = findElement(element);
    return e && requestProperty(*e, wanted);
}

bool PlyFile::requestProperty(PlyElement& element, const PlyProperty& wanted)
{
    // The element becomes current even when the property is then not found, so a caller can try
    // optional properties and go on reading the element.
    current = &element;
    for (std::size_t k = 0; k < current->properties.size(); ++k) {
        PlyProperty& p = current->properties[k];
        if (p.name != wanted.name)
            continue;
        // Only the caller's side of the mapping is copied. The external types and the list flag
        // stay as the header gave them, since they decide how the file bytes are read. Of several
        // properties with the same name the first is mapped.
        p.internalType = wanted.internalType;
        p.offset = wanted.offset;
        p.countInternal = wanted.countInternal;
        p.countOffset = wanted.countOffset;
        p.maxItems = wanted.maxItems;
        current->store[k] = 1;
        return true;
    }
    return false;
}

std::uint64_t PlyFile::minimumRecordBytes(const PlyElement& e) const
{
    // n one-digit values with n - 1 spaces between them: 3 properties give 2 * 3 - 1 = 5, as in "1
    // 2 3". The line end is not counted.
    if (fileType == PLY_ASCII)
        return e.properties.empty() ? 1 : 2 * std::uint64_t(e.properties.size()) - 1;
    std::uint64_t n = 0;
    // A list may be empty, so it adds the size of its count alone: a uchar-counted list of ints
    // adds 1. Three floats and such a list make 13 bytes.
    for (const PlyProperty& p : e.properties)
        n += static_cast<std::uint64_t>(plyTypeSize(p.isList ? p.countExternal : p.externalType));
    return n;
}

// Takes one binary value and moves the position past it, giving both d and i so that storeItem can
// convert to any internal type. On a refusal the position stays where it was.
bool PlyFile::readItem(int type, double& d, std::int64_t& i, std::string& reason)
{
    if (!validType(type)) {
        reason = "property of an unknown type";
        return false;
    }
    const std::size_t n = static_cast<std::size_t>(typeSizes[type]);
    // pos_ never exceeds size_, so the subtraction cannot wrap, whereas a sum of pos_ and n might.
    if (size_ - pos_ < n) {
        reason = "binary data ends early";
        return false;
    }
    const unsigned char* p = data_ + pos_;
    pos_ += n;
    const bool be = fileType == PLY_BINARY_BE;
    switch (type) {
    case PLY_CHAR:
        i = loadAs<std::int8_t>(p, be);
        d = static_cast<double>(i);
        break;
    case PLY_SHORT:
        i = loadAs<std::int16_t>(p, be);
        d = static_cast<double>(i);
        break;
    case PLY_INT:
        i = loadAs<std::int32_t>(p, be);
        d = static_cast<double>(i);
        break;
    case PLY_UCHAR:
        i = loadAs<std::uint8_t>(p, be);
        d = static_cast<double>(i);
        break;
    case PLY_USHORT:
        i = loadAs<std::uint16_t>(p, be);
        d = static_cast<double>(i);
        break;
    case PLY_UINT:
        i = loadAs<std::uint32_t>(p, be);
        d = static_cast<double>(i);
        break;
    case PLY_FLOAT:
        d = loadAs<float>(p, be);
        i = truncateToInt(d);
        break;
    case PLY_DOUBLE:
        d = loadAs<double>(p, be);
        i = truncateToInt(d);
        break;
    default:
        break;
    }
    return true;
}

bool PlyFile::readAsciiWord(
    const std::vector<std::string>& words, std::size_t& w, int type, double& d, std::int64_t& i, std::string& reason)
{
    if (!validType(type)) {
        reason = "property of an unknown type";
        return false;
    }
    if (w >= words.size()) {
        reason = "ASCII record with too few values";
        return false;
    }
    const std::string& s = words[w++];
    const char* b = s.data();
    const char* e = s.data() + s.size();
    // std::from_chars accepts a leading minus but no plus, so "+1.5" would be refused without this
    // step.
    if (b < e && *b == '+')
        ++b;
    if (type == PLY_FLOAT || type == PLY_DOUBLE) {
        const auto r = std::from_chars(b, e, d);
        // A number beyond the range of double, such as 1e999, counts as 0 instead of ending the
        // read. The integer branch does the same beyond 64 bits.
        if (r.ec == std::errc::result_out_of_range)
            d = 0;
        else if (r.ec != std::errc()) {
            reason = "value \"" + s + "\" is not a number";
            return false;
        }
        i = truncateToInt(d);
        return true;
    }
    // Integers: the leading digits count, as the C library's conversions
    // read them ("3.0" is 3).
    std::int64_t v = 0;
    const auto r = std::from_chars(b, e, v);
    if (r.ec == std::errc::result_out_of_range)
        v = 0;
    else if (r.ec != std::errc()) {
        reason = "value \"" + s + "\" is not a number";
        return false;
    }
    i = v;
    d = static_cast<double>(v);
    return true;
}

// Walks the properties in header order, because the file position depends on each value before it;
// unrequested ones are read and dropped. The record number is not tracked here: the caller makes
// count calls for an element before moving to the next. On false the record may already be partly
// filled.
bool PlyFile::getElement(void* record, std::string& reason)
{
    if (!current) {
        reason = "no element selected";
        return false;
    }
    auto* rec = static_cast<unsigned char*>(record);
    const bool ascii = fileType == PLY_ASCII;
    std::size_t w = 0;
    if (ascii) {
        std::string text;
        // Blank lines between ASCII records are skipped. A record is one line, and words left over
        // at its end are dropped, as the next call starts a new line.
        do {
            if (!readLine(words_, text)) {
                reason = "ASCII data ends early";
                return false;
            }
        } while (words_.empty());
    }
    double d = 0;
    std::int64_t i = 0;
    for (std::size_t k = 0; k < current->properties.size(); ++k) {
        const PlyProperty& p = current->properties[k];
        // A null record turns storing off for all properties, which is how skipElement reads past
        // records without a buffer.
        const bool stored = current->store[k] != 0 && rec;
        if (!p.isList) {
            if (!(ascii ? readAsciiWord(words_, w, p.externalType, d, i, reason)
                        : readItem(p.externalType, d, i, reason)))
                return false;
            if (stored)
                storeItem(rec + p.offset, p.internalType, d, i);
            continue;
        }
        if (!(ascii ? readAsciiWord(words_, w, p.countExternal, d, i, reason)
                    : readItem(p.countExternal, d, i, reason)))
            return false;
        // Tested before the count is used, so even an empty list of an unknown item type is
        // refused. Its size would be 0, which would make the byte check below meaningless.
        if (!validType(p.externalType)) {
            reason = "list property of an unknown item type";
            return false;
        }
        if (i < 0) {
            reason = "negative list count";
            return false;
        }
        // Kept apart because i is overwritten by each item read in the loop below.
        std::int64_t items = i;
        if (stored) {
            storeItem(rec + p.countOffset, p.countInternal, d, i);
            // The count as the record holds it decides how many items are
            // stored; it must fit the room the record has.
            double cd;
            std::int64_t ci;
            // Reading the count back exposes a loss in the internal type: 300 items with a
            // PLY_UCHAR count come back as 44, and the list is refused. Without this the record
            // would claim fewer items than were written to it.
            loadItem(rec + p.countOffset, p.countInternal, cd, ci);
            if (ci != items || static_cast<std::uint64_t>(items) > p.maxItems) {
                reason = "list of " + std::to_string(items) + " items, the record holds " + std::to_string(p.maxItems);
                return false;
            }
        } else if (!ascii
            && static_cast<std::uint64_t>(items) * static_cast<std::uint64_t>(plyTypeSize(p.externalType))
                > size_ - pos_) {
            reason = "binary data ends early";
            return false;
        }
        const int itemSize = plyTypeSize(p.internalType);
        for (std::int64_t j = 0; j < items; ++j) {
            if (!(ascii ? readAsciiWord(words_, w, p.externalType, d, i, reason)
                        : readItem(p.externalType, d, i, reason)))
                return false;
            if (stored)
                storeItem(rec + p.offset + static_cast<std::size_t>(j) * static_cast<std::size_t>(itemSize),
                    p.internalType, d, i);
        }
    }
    return true;
}

bool PlyFile::skipElement(std::string& reason)
{
    if (!current) {
        reason = "no element selected";
        return false;
    }
    const PlyElement& e = *current;
    // Refuses an absurd count before looping over it. With 11 bytes left and a 5-byte minimum, 11
    // / 5 + 1 = 3 records are let through and 4 refused; the real end is still found by
    // getElement. The max with 1 prevents a division by zero for a binary element without
    // properties. The count is the whole element's, so call this before reading any of its
    // records.
    if (e.count > bytesLeft() / std::max<std::uint64_t>(1, minimumRecordBytes(e)) + 1) {
        reason = "element \"" + e.name + "\" counts more records than the file holds";
        return false;
    }
    for (std::uint64_t r = 0; r < e.count; ++r)
        if (!getElement(nullptr, reason))
            return false;
    return true;
}

// --- writing ---------------------------------------------------------------------

void PlyFile::createForWriting(FILE_TYPE type, const std::vector<std::string>& elementNames)
{
    fileType = type;
    version = 1.0f;
    elements.clear();
    for (const std::string& n : elementNames) {
        PlyElement e;
        e.name = n;
        elements.push_back(std::move(e));
    }
    out_.clear();
}

bool PlyFile::describeElement(
    const std::string& element, std::uint64_t count, const std::vector<PlyProperty>& properties)
{
    PlyElement* e = findElement(element);
    if (!e)
        return false;
    e->count = count;
    for (const PlyProperty& p : properties) {
        // Appends to what the element already has, so describe each element once. The order given
        // here is the order of the values in each record.
        e->properties.push_back(p);
        e->store.push_back(1);
    }
    return true;
}

// Output is append-only, so this must run after the elements are described and before the first
// putElement. When it returns false, the part of the header built so far remains in the output.
bool PlyFile::headerComplete()
{
    out_ += "ply\n";
    switch (fileType) {
    case PLY_ASCII:
        out_ += "format ascii 1.0\n";
        break;
    case PLY_BINARY_BE:
        out_ += "format binary_big_endian 1.0\n";
        break;
    case PLY_BINARY_LE:
        out_ += "format binary_little_endian 1.0\n";
        break;
    default:
        return false;
    }
    for (const std::string& c : comments)
        out_ += "comment " + c + "\n";
    for (const std::string& o : objInfo)
        out_ += "obj_info " + o + "\n";
    for (const PlyElement& e : elements) {
        out_ += "element " + e.name + " " + std::to_string(e.count) + "\n";
        for (const PlyProperty& p : e.properties) {
            if (p.isList) {
                // Without this test the header would carry the type name "invalid", which
                // plyTypeFromName does not recognise on reading.
                if (!validType(p.countExternal) || !validType(p.externalType))
                    return false;
                out_ += std::string("property list ") + plyTypeName(p.countExternal) + " " + plyTypeName(p.externalType)
                    + " " + p.name + "\n";
            } else {
                if (!validType(p.externalType))
                    return false;
                out_ += std::string("property ") + plyTypeName(p.externalType) + " " + p.name + "\n";
            }
        }
    }
    out_ += "end_header\n";
    return true;
}

bool PlyFile::elementsSetup(const std::string& element) { return selectElement(element); }

// Counterpart of readItem and readAsciiWord: the external type picks d or i and the width written.
// Binary integers keep the low bits of i, and floats go through narrowToFloat.
void PlyFile::writeItem(int type, double d, std::int64_t i)
{
    if (fileType == PLY_ASCII) {
        appendNumber(out_, type == PLY_FLOAT || type == PLY_DOUBLE ? d : static_cast<double>(i),
            type == PLY_FLOAT || type == PLY_DOUBLE);
        // Each ASCII value is followed by a space, the last one included; readLine skips it when
        // the line is read back.
        out_ += ' ';
        return;
    }
    const bool be = fileType == PLY_BINARY_BE;
    switch (type) {
    case PLY_CHAR:
        storeAs(out_, static_cast<std::int8_t>(i), be);
        break;
    case PLY_SHORT:
        storeAs(out_, static_cast<std::int16_t>(i), be);
        break;
    case PLY_INT:
        storeAs(out_, static_cast<std::int32_t>(i), be);
        break;
    case PLY_UCHAR:
        storeAs(out_, static_cast<std::uint8_t>(i), be);
        break;
    case PLY_USHORT:
        storeAs(out_, static_cast<std::uint16_t>(i), be);
        break;
    case PLY_UINT:
        storeAs(out_, static_cast<std::uint32_t>(i), be);
        break;
    case PLY_FLOAT:
        storeAs(out_, narrowToFloat(d), be);
        break;
    case PLY_DOUBLE:
        storeAs(out_, d, be);
        break;
    default:
        break;
    }
}

// Appends one record of the current element, converting each property from its internal to its
// external type. The calls are not counted against the element's count, so the caller must make
// exactly as many as the header announced.
bool PlyFile::putElement(const void* record)
{
    if (!current)
        return false;
    const auto* rec = static_cast<const unsigned char*>(record);
    double d;
    std::int64_t i;
    for (const PlyProperty& p : current->properties) {
        if (!p.isList) {
            loadItem(rec + p.offset, p.internalType, d, i);
            writeItem(p.externalType, d, i);
            continue;
        }
        loadItem(rec + p.countOffset, p.countInternal, d, i);
        writeItem(p.countExternal, d, i);
        const std::int64_t items = i < 0 ? 0 : std::min<std::int64_t>(i, p.maxItems);
        const int itemSize = plyTypeSize(p.internalType);
        for (std::int64_t j = 0; j < items; ++j) {
            loadItem(rec + p.offset + static_cast<std::size_t>(j * itemSize), p.internalType, d, i);
            writeItem(p.externalType, d, i);
        }
    }
    // The newline is what separates ASCII records for getElement. Binary records follow each other
    // without a separator, so nothing may be added there.
    if (fileType == PLY_ASCII)
        out_ += '\n';
    return true;
}

} // namespace VYR::IO::PLY
