// The PLY polygon file format, general layer: a header parsed into element
// and property descriptions, properties requested into a caller's record
// layout, records read in "ascii", "binary_big_endian" or
// "binary_little_endian" with type conversion, and a header and records
// written in ASCII or either binary byte order.
//
// A PlyFile lives for one read or write and keeps all of its state, so any
// number of them may run at once on different threads. Reading works on a
// byte span (the whole file); nothing from the file is trusted: every count,
// type, list length and byte is checked, and a refusal gives false with a
// reason, never an exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VYR::IO::PLY {

// Type codes: 1 char, 2 short, 3 int, 4 uchar, 5 ushort, 6 uint, 7 float,
// 8 double; 0 for an unknown name.
enum PLY_TYPE : int {
    PLY_INVALID = 0,
    PLY_CHAR = 1,
    PLY_SHORT = 2,
    PLY_INT = 3,
    PLY_UCHAR = 4,
    PLY_USHORT = 5,
    PLY_UINT = 6,
    PLY_FLOAT = 7,
    PLY_DOUBLE = 8,
};

// The code of a header type name ("char" .. "double", then "int8" ..
// "float64"), exact and case-sensitive; PLY_INVALID when unknown.
int plyTypeFromName(const std::string& name);
const char* plyTypeName(int type);
int plyTypeSize(int type);

struct PlyProperty {
    std::string name;
    int externalType = PLY_INVALID;
    int internalType = PLY_INVALID;
    std::size_t offset = 0; // of the value (lists: of the first item) in the caller's record
    bool isList = false;
    int countExternal = PLY_INVALID;
    int countInternal = PLY_INVALID;
    std::size_t countOffset = 0;
    std::uint32_t maxItems = 0; // room for list items in the record
};

struct PlyElement {
    std::string name;
    std::uint64_t count = 0;
    std::vector<PlyProperty> properties;
    std::vector<unsigned char> store; // 1 when the caller requested the property
    int otherOffset = -1;
    int otherSize = 0;

    bool hasProperty(const std::string& property) const;
};

class PlyFile {
public:
    enum FILE_TYPE : int { PLY_ASCII = 1, PLY_BINARY_BE = 2, PLY_BINARY_LE = 3 };

    PlyFile() = default;
    virtual ~PlyFile() = default;
    PlyFile(const PlyFile&) = delete;
    PlyFile& operator=(const PlyFile&) = delete;

    // --- reading ------------------------------------------------------------
    // Parses the header of a whole-file image; false with a reason when it is
    // refused. The image must outlive the reads.
    bool openForReading(const unsigned char* data, std::size_t size, std::string& reason);
    PlyElement* findElement(const std::string& name);
    // Makes the element current and maps the property into the caller's
    // record; false (and a warning reason) when the element lacks it.
    bool requestProperty(const std::string& element, const PlyProperty& wanted);
    // The same on a given element (several elements may share a name).
    bool requestProperty(PlyElement& element, const PlyProperty& wanted);
    bool selectElement(const std::string& element);
    // Reads the next record of the current element into record (lists in
    // the record itself, at most maxItems each). Unrequested properties are
    // read past.
    bool getElement(void* record, std::string& reason);
    // Reads past all records of the current element.
    bool skipElement(std::string& reason);
    // Bytes (or, for ASCII, lines) left after the read position.
    std::size_t bytesLeft() const { return size_ - pos_; }
    // The smallest number of bytes one record of the element takes in the
    // file (ASCII: one digit per property and a space between them).
    std::uint64_t minimumRecordBytes(const PlyElement& e) const;

    // --- writing -------------------------------------------------------------
    void createForWriting(FILE_TYPE type, const std::vector<std::string>& elementNames);
    bool describeElement(const std::string& element, std::uint64_t count, const std::vector<PlyProperty>& properties);
    bool headerComplete();
    bool elementsSetup(const std::string& element);
    bool putElement(const void* record);
    // The written image.
    std::string& output() { return out_; }

    int fileType = 0;
    float version = 1.0f;
    std::vector<PlyElement> elements;
    std::vector<std::string> comments;
    std::vector<std::string> objInfo;
    PlyElement* current = nullptr;

private:
    bool readLine(std::vector<std::string>& words, std::string& text);
    bool readItem(int externalType, double& d, std::int64_t& i, std::string& reason);
    bool readAsciiWord(const std::vector<std::string>& words, std::size_t& w, int type, double& d, std::int64_t& i,
        std::string& reason);
    void writeItem(int type, double d, std::int64_t i);

    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    std::string out_;
    std::vector<std::string> words_;
};

} // namespace VYR::IO::PLY
