// The out-of-core store of the reconstruction's Laplacian rows: rows are
// packed into fixed-size blocks, every block lives in a file of its own, and
// products read the blocks back through a few resident buffers evicted in
// round robin.
//
// Block files are created exclusively (never following a link, mode 0600)
// inside the folder the caller gives, which is a private temporary folder,
// and are read and written through the descriptor kept from their creation:
// nothing is reopened by name. Every create, read and write is checked and
// a stored column index is checked against the row count before it is used;
// any failure throws poissonFailure, which the reconstruction driver turns
// into a false result.
#pragma once

#include "engine/registration/poisson/sparseMatrix.h"

#include <stdexcept>
#include <string>
#include <vector>

struct poissonFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct outOfCoreMemAllocator {
    struct ResidentSlot {
        std::vector<unsigned char> data;
        int blockIndex = -1;
    };
    struct BlockRecord {
        std::string fileName;
        int slot = -1;
        int descriptor = -1;
    };

    outOfCoreMemAllocator(int blockSize, int maxResidentBlocks, const std::string& folder, const std::string& prefix);
    virtual ~outOfCoreMemAllocator();
    outOfCoreMemAllocator(const outOfCoreMemAllocator&) = delete;
    outOfCoreMemAllocator& operator=(const outOfCoreMemAllocator&) = delete;

    // Creates a new empty block file: folder + prefix + counter [+ n] +
    // ".ocd", the first such name that is free. Returns the descriptor and
    // sets the path.
    int makeBlockFileName(std::string& path);
    // Appends blocks until the table holds count; returns the block count.
    int reserveBlocks(int count);
    // Makes the block resident; the pointer addresses its blockSize bytes.
    void getBlock(int index, unsigned char*& block);
    // Writes a whole block buffer to its file.
    void writeBlock(int index, const unsigned char* data);
    // Deletes the block files (a file removed by someone else is skipped).
    void removeBlockFiles();
    void readOutOfCoreBlockFile(int slot, int blockIndex);

    std::vector<ResidentSlot> slots;
    std::vector<BlockRecord> blocks;
    std::string folder;
    std::string prefix;
    int blockSize = 0;
    int maxResidentBlocks = 0;
    unsigned nextVictim = 0;
    // Blocks read from disk so far (tests count page-ins with it).
    long long blockReads = 0;
};

class PagedSparseRowMatrix {
public:
    struct PagedRowRef {
        int block = 0;
        int byteOffset = 0;
        int count = 0;
    };

    PagedSparseRowMatrix(outOfCoreMemAllocator* allocator, int maxRowEntries);

    void beginRows(int n);
    // Refuses (throws) a row longer than maxRowEntries.
    void appendRow(const MatrixEntry* entries, int count);
    void finishRows();
    int rowCount() const { return int(rows.size()); }
    // The stored entries of row i, read through the allocator (checked).
    const MatrixEntry* rowEntries(int i) const;

    DenseVector<double> multiply(const DenseVector<double>& x) const;
    void multiplyInto(const DenseVector<double>& x, DenseVector<double>& y) const;

    std::vector<unsigned char> buffer;
    std::vector<PagedRowRef> rows;
    int currentBlock = 0;
    outOfCoreMemAllocator* allocator;
    int rowsPerBlock = 0;
    int entrySize = 8;
    int rowBytes = 0;
    int maxRowEntries;
    int expectedRows = 0;
};
