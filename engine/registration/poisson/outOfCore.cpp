/*
 * Writes the rows of a half-stored symmetric matrix to block files and multiplies with them while
 * few blocks are in memory. The calls have a fixed order: beginRows sets the layout and reserves
 * the files, appendRow packs rows into one buffer that is written out when a row falls in another
 * block, and finishRows writes the last buffer. Reading comes after that, since getBlock loads
 * from the files and not from the buffer. A pointer from rowEntries holds only until its slot is
 * reused. Files stay on disk until removeBlockFiles is called.
 */
#include "engine/registration/poisson/outOfCore.h"

#include "platform/fs/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex& namingMutex()
{
    static std::mutex m;
    return m;
}

// One counter serves all allocators of the process, so two stores with the same folder and prefix
// draw different numbers. It is touched only under namingMutex.
unsigned long long& blockCounter()
{
    static unsigned long long counter = 0;
    return counter;
}

bool writeWhole(int fd, const unsigned char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        // A write may be short, so the loop resumes at done. The explicit offset leaves the
        // descriptor's file position out of it, and an interrupted call is simply repeated.
        const ssize_t n = ::pwrite(fd, data + done, size - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

bool readWhole(int fd, unsigned char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        // At end of file pread returns 0, so a block that was reserved but not written fails here.
        const ssize_t n = ::pread(fd, data + done, size - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false; // a short file is an error, not stale bytes
        done += std::size_t(n);
    }
    return true;
}

} // namespace

outOfCoreMemAllocator::outOfCoreMemAllocator(int size, int resident, const std::string& dir, const std::string& pre)
    : folder(dir)
    , prefix(pre)
    , blockSize(size)
    , maxResidentBlocks(resident)
{
    // At least one slot is needed: getBlock takes the victim number modulo maxResidentBlocks.
    if (blockSize <= 0 || maxResidentBlocks <= 0)
        throw poissonFailure("out-of-core store without room");
    slots.reserve(std::size_t(maxResidentBlocks));
}

outOfCoreMemAllocator::~outOfCoreMemAllocator()
{
    for (BlockRecord& b : blocks)
        if (b.descriptor >= 0)
            ::close(b.descriptor);
}

int outOfCoreMemAllocator::makeBlockFileName(std::string& path)
{
    std::lock_guard<std::mutex> lock(namingMutex());
    const std::string base = folder + prefix + std::to_string(blockCounter()++);
    for (unsigned n = 0; n < 1000000; ++n) {
        // With counter 7 the names tried are 7.ocd, 71.ocd, 72.ocd and so on. Should 71 already
        // belong to another counter value, O_EXCL reports it as taken and the loop moves on.
        path = base + (n ? std::to_string(n) : std::string()) + ".ocd";
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST && errno != ELOOP)
            throw poissonFailure("cannot create a block file");
    }
    throw poissonFailure("no free block file name");
}

int outOfCoreMemAllocator::reserveBlocks(int count)
{
    while (int(blocks.size()) < count) {
        BlockRecord record;
        record.descriptor = makeBlockFileName(record.fileName);
        // Each block enters the table as soon as its file exists, so if a later creation throws,
        // removeBlockFiles can still delete the earlier ones.
        blocks.push_back(std::move(record));
    }
    return int(blocks.size());
}

void outOfCoreMemAllocator::readOutOfCoreBlockFile(int slot, int blockIndex)
{
    std::vector<unsigned char>& data = slots[std::size_t(slot)].data;
    data.assign(std::size_t(blockSize), 0);
    if (!readWhole(blocks[std::size_t(blockIndex)].descriptor, data.data(), data.size()))
        throw poissonFailure("cannot read a block file");
    ++blockReads;
}

void outOfCoreMemAllocator::getBlock(int index, unsigned char*& block)
{
    if (index < 0 || index >= int(blocks.size()))
        throw poissonFailure("block index outside the store");
    BlockRecord& record = blocks[std::size_t(index)];
    if (record.slot >= 0) {
        block = slots[std::size_t(record.slot)].data.data();
        return;
    }
    int slot;
    if (int(slots.size()) < maxResidentBlocks) {
        slot = int(slots.size());
        slots.push_back({});
    } else {
        slot = int(nextVictim);
        // The evicted block must forget its slot; otherwise a later getBlock would return a buffer
        // that holds another block's bytes.
        blocks[std::size_t(slots[std::size_t(slot)].blockIndex)].slot = -1;
        // With three slots the victims are 0, 1, 2, then 0 again, however recently a block was
        // used.
        nextVictim = (nextVictim + 1) % unsigned(maxResidentBlocks);
    }
    slots[std::size_t(slot)].blockIndex = index;
    record.slot = slot;
    readOutOfCoreBlockFile(slot, index);
    block = slots[std::size_t(slot)].data.data();
}

// Only the file is updated, not a copy that is already resident, so a block has to be written
// before it is first read.
void outOfCoreMemAllocator::writeBlock(int index, const unsigned char* data)
{
    if (index < 0 || index >= int(blocks.size()))
        throw poissonFailure("block index outside the store");
    if (!writeWhole(blocks[std::size_t(index)].descriptor, data, std::size_t(blockSize)))
        throw poissonFailure("cannot write a block file");
}

void outOfCoreMemAllocator::removeBlockFiles()
{
    for (BlockRecord& b : blocks) {
        if (!b.fileName.empty())
            ::unlink(b.fileName.c_str());
        if (b.descriptor >= 0) {
            ::close(b.descriptor);
            // Keeps the destructor, or a second call, from closing a descriptor number that may
            // have been reused by then.
            b.descriptor = -1;
        }
    }
}

PagedSparseRowMatrix::PagedSparseRowMatrix(outOfCoreMemAllocator* a, int entries) : allocator(a), maxRowEntries(entries)
{
}

void PagedSparseRowMatrix::beginRows(int n)
{
    // An entry takes 8 bytes, which must match MatrixEntry's size: appendRow copies entries raw
    // and rowEntries casts them back.
    rowBytes = maxRowEntries * 8;
    currentBlock = 0;
    entrySize = 8;
    if (rowBytes <= 0 || rowBytes > allocator->blockSize)
        throw poissonFailure("a row does not fit in a block");
    // Rows have a fixed stride and do not straddle blocks. With 63 entries a row is 504 bytes, so
    // a 4096-byte block holds 8 rows.
    rowsPerBlock = allocator->blockSize / rowBytes;
    rows.clear();
    rows.reserve(std::size_t(n));
    expectedRows = n;
    // At 8 rows per block, 20 rows need 2 + 1 = 3 blocks. For 16 rows the third stays empty and no
    // row refers to it.
    allocator->reserveBlocks(n > 0 ? n / rowsPerBlock + 1 : 0);
    buffer.assign(std::size_t(allocator->blockSize), 0);
}

void PagedSparseRowMatrix::appendRow(const MatrixEntry* entries, int count)
{
    if (count < 0 || count > maxRowEntries)
        throw poissonFailure("a matrix row is longer than the store's rows");
    const int i = int(rows.size());
    const int b = i / rowsPerBlock;
    const int offset = (i % rowsPerBlock) * rowBytes;
    rows.push_back({b, offset, count});
    // The finished block must reach its file before the new row overwrites the shared buffer.
    // Older bytes left behind the new rows do no harm, because readers stop at each row's count.
    if (b != currentBlock)
        allocator->writeBlock(currentBlock, buffer.data());
    if (count)
        std::memcpy(buffer.data() + offset, entries, std::size_t(count) * 8);
    currentBlock = b;
}

void PagedSparseRowMatrix::finishRows()
{
    if (!rows.empty())
        allocator->writeBlock(currentBlock, buffer.data());
}

const MatrixEntry* PagedSparseRowMatrix::rowEntries(int i) const
{
    const PagedRowRef& ref = rows[std::size_t(i)];
    unsigned char* block = nullptr;
    allocator->getBlock(ref.block, block);
    const MatrixEntry* e = reinterpret_cast<const MatrixEntry*>(block + ref.byteOffset);
    const int n = rowCount();
    for (int k = 0; k < ref.count; ++k)
        if (e[k].N < 0 || e[k].N >= n)
            throw poissonFailure("a stored column lies outside the matrix");
    return e;
}

DenseVector<double> PagedSparseRowMatrix::multiply(const DenseVector<double>& x) const
{
    DenseVector<double> y(rows.size());
    multiplyInto(x, y);
    return y;
}

void PagedSparseRowMatrix::multiplyInto(const DenseVector<double>& x, DenseVector<double>& y) const
{
    // y is cleared as a whole up front because a row also adds into the y of its columns. x and y
    // must therefore be different vectors.
    for (auto& v : y.data)
        v = 0;
    for (int i = 0; i < rowCount(); ++i) {
        const MatrixEntry* e = rowEntries(i);
        const int n = rows[std::size_t(i)].count;
        // Each stored entry acts in both directions: value 4 in row 2, column 0 adds 4*x[0] to
        // y[2] and 4*x[2] to y[0]. A diagonal entry hits the same element twice, which is why
        // gatherRow stores it halved.
        for (int k = 0; k < n; ++k) {
            y[std::size_t(i)] += e[k].Value * x[std::size_t(e[k].N)];
            y[std::size_t(e[k].N)] += e[k].Value * x[std::size_t(i)];
        }
    }
}
