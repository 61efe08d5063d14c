/*
 * Checks the arguments the codecs share, passes each call to the function of its format, and holds
 * the helpers that end the writing of a file. An encoder that uses a stdio stream gets it from
 * openStream, writes to it, and gives it back with its own success flag to finishFile, which
 * commits the temporary or abandons it. errno carries the system's reason between these steps, so
 * the order in which it is cleared, read and set matters.
 */
#include "platform/image/codecs.h"

#include "platform/image/codecsInternal.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace plat::image {

const char* codecName(codec c)
{
    switch (c) {
    case codec::jpeg:
        return "JPEG";
    case codec::gif:
        return "GIF";
    case codec::png:
        return "PNG";
    case codec::tiff:
        return "TIFF";
    }
    return "image";
}

bool decode(codec c, const uint8_t* data, size_t size, frameSink& sink, std::vector<propertyItem>& properties,
    std::string& reason)
{
    // Cleared before the first check, so that a refused call does not leave the properties of an
    // earlier picture.
    properties.clear();
    if (!data || size == 0) {
        reason = "no data";
        return false;
    }
    switch (c) {
    case codec::jpeg:
        return detail::decodeJpeg(data, size, sink, properties, reason);
    case codec::gif:
        return detail::decodeGif(data, size, sink, properties, reason);
    case codec::png:
        return detail::decodePng(data, size, sink, reason);
    case codec::tiff:
        if (!detail::decodeTiff(data, size, sink, reason))
            return false;
        // Read only after the pages decoded, so a TIFF that fails yields no properties. The tags
        // themselves cannot fail the call, as readTiffTags returns nothing.
        detail::readTiffTags(data, size, properties);
        return true;
    }
    return false;
}

bool encode(codec c, const pictureView& picture, const std::string& path, int quality, std::string& reason)
{
    const int bits = picture.bitsPerPixel;
    // The encoders index bits and palette without testing them again. Only depths up to 8 need a
    // palette; true colour may leave it null.
    if (!picture.bits || picture.width <= 0 || picture.height <= 0
        || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        || (bits <= 8 && (!picture.palette || picture.paletteCount <= 0))) {
        reason = "unsupported picture";
        return false;
    }
    switch (c) {
    case codec::jpeg:
        return detail::encodeJpeg(picture, path, quality, reason);
    case codec::gif:
        return detail::encodeGif(picture, path, reason);
    case codec::png:
        return detail::encodePng(picture, path, reason);
    case codec::tiff:
        return detail::encodeTiff(picture, path, reason);
    }
    return false;
}

bool encodeJpeg(const pictureView& picture, int quality, std::vector<uint8_t>& out, std::string& reason)
{
    if (!picture.bits || picture.width <= 0 || picture.height <= 0) {
        reason = "unsupported picture";
        return false;
    }
    // The depth is checked there, which admits only 24 and 32 bits.
    return detail::encodeJpegToMemory(picture, quality, out, reason);
}

namespace detail {

namespace {

// ": " and the system's reason, or nothing without one.
std::string reasonOf(int error) { return error != 0 ? std::string(": ") + std::strerror(error) : std::string(); }

} // namespace

std::string cannotCreate(fs::fileReplacement& file, const std::string& path)
{
    errno = file.error();
    return "cannot create " + path + reasonOf(file.error());
}

std::FILE* openStream(fs::fileReplacement& file, const std::string& path, std::string& reason)
{
    // The stream owns a duplicate, so closing it leaves file's own descriptor open.
    const int fd = file.isOpen() ? ::dup(file.descriptor()) : -1;
    std::FILE* stream = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!stream) {
        if (fd >= 0)
            ::close(fd);
        reason = cannotCreate(file, path);
        return nullptr;
    }
    errno = 0;
    return stream;
}

bool finishFile(
    std::FILE* stream, bool written, fs::fileReplacement& file, const std::string& path, std::string& reason)
{
    // An encoder that failed leaves the reason of the write that failed.
    const int failedWrite = errno;
    // fclose flushes what stdio still buffers, so a full disk may show only here. It can also
    // change errno, hence the copy taken before it.
    const bool closed = std::fclose(stream) == 0;
    if (!written)
        file.abandon(failedWrite);
    else if (!closed)
        file.abandon(errno);
    return finishFile(closed && written, file, path, reason);
}

bool finishFile(bool written, fs::fileReplacement& file, const std::string& path, std::string& reason)
{
    if (!written)
        file.abandon(errno);
    if (written && file.commit())
        return true;
    file.abandon(0);
    // A reason the encoder gave is more exact and is kept.
    if (reason.empty())
        reason = "cannot write " + path + reasonOf(file.error());
    // Set after the message, because building it may change errno.
    errno = file.error();
    return false;
}

} // namespace detail

} // namespace plat::image
