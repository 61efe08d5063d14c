// Shared by the codec sources of platform/image; not for use outside it.
#pragma once

#include <cstdio>

#include "platform/fs/files.h"
#include "platform/image/codecs.h"

namespace plat::image::detail {

bool decodeJpeg(
    const uint8_t* data, size_t size, frameSink& sink, std::vector<propertyItem>& properties, std::string& reason);
bool decodeGif(
    const uint8_t* data, size_t size, frameSink& sink, std::vector<propertyItem>& properties, std::string& reason);
bool decodePng(const uint8_t* data, size_t size, frameSink& sink, std::string& reason);
bool decodeTiff(const uint8_t* data, size_t size, frameSink& sink, std::string& reason);

bool encodeJpeg(const pictureView& picture, const std::string& path, int quality, std::string& reason);
bool encodeJpegToMemory(const pictureView& picture, int quality, std::vector<uint8_t>& out, std::string& reason);
bool encodeGif(const pictureView& picture, const std::string& path, std::string& reason);
bool encodePng(const pictureView& picture, const std::string& path, std::string& reason);
bool encodeTiff(const pictureView& picture, const std::string& path, std::string& reason);

// Tags of the first directory of a TIFF structure (a TIFF file, or the body
// of a JPEG's EXIF segment) and of its EXIF directory, every read checked
// against size. Values are converted to little-endian.
void readTiffTags(const uint8_t* data, size_t size, std::vector<propertyItem>& properties);

// Every encoder that writes a file leaves errno, when it fails, at the
// system's reason where there is one (the write that failed: a full disk,
// the file-size limit; a folder that takes no file), else 0.

// "cannot create <path>: <the system's reason>", errno set to that reason,
// for a file whose temporary could not be made.
std::string cannotCreate(fs::fileReplacement& file, const std::string& path);
// A stdio stream on the temporary of file, which replaces path; null with
// the reason set when it cannot be had. errno is 0 once it is open, so that
// a write that fails in the encoder leaves its own reason.
std::FILE* openStream(fs::fileReplacement& file, const std::string& path, std::string& reason);
// Closes a stream an encoder wrote; when the encoder and the close
// succeeded, file takes path's place. Otherwise the reason is set and the
// file at path stays as it was. Returns whether it took the place.
bool finishFile(
    std::FILE* stream, bool written, fs::fileReplacement& file, const std::string& path, std::string& reason);
// file takes path's place after an encoder wrote its temporary (written:
// whether the encoder succeeded, errno the reason of a write that failed,
// cleared by the encoder when it began); the reason set and the old file
// kept when not.
bool finishFile(bool written, fs::fileReplacement& file, const std::string& path, std::string& reason);

// Row y (0 = top) of a bottom-up picture.
inline const uint8_t* rowOf(const pictureView& p, int y) { return p.bits + size_t(p.height - 1 - y) * p.stride; }

} // namespace plat::image::detail
