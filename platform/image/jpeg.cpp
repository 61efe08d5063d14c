// JPEG through libjpeg-turbo. The library reports errors by longjmp: every
// function that calls setjmp keeps only trivially destructible objects alive
// across it. Lost picture data (a premature end, a corrupt scan), which
// libjpeg only warns about, fail.
#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/image/codecsInternal.h"

namespace plat::image::detail {

namespace {

constexpr long maxDecoderMemory = 512L << 20;
constexpr int maxScans = 1000;
// Huffman coding spends at least one bit on each 8 x 8 block of each colour
// in some scan, so no file holds more than about 512 pixels per byte (a grey
// picture); twice that is still a bound no real file nears. Arithmetic coding
// can go far lower on blank areas and is given more room. Below the floor,
// small pictures always load.
constexpr uint64_t maxPixelsPerByte = 1024;
constexpr uint64_t maxPixelsPerByteArithmetic = 16 * maxPixelsPerByte;
constexpr uint64_t alwaysPlausiblePixels = uint64_t(1) << 22;

struct errorManager {
    jpeg_error_mgr manager; // first, so the library's pointer is ours
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void onError(j_common_ptr info)
{
    auto* errors = reinterpret_cast<errorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void onMessage(j_common_ptr info, int level)
{
    // Level -1 is a warning. Those that mean picture data were lost (the file
    // ends early, a marker cuts a scan short, the entropy-coded data are
    // corrupt) fail; libjpeg would fill the rest with grey and carry on.
    if (level != -1)
        return;
    switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
        onError(info);
    default:
        break;
    }
}

void silent(j_common_ptr) { }

void onProgress(j_common_ptr info)
{
    // Progressive files of thousands of tiny scans cost time out of all
    // proportion to their size.
    auto* decoder = reinterpret_cast<j_decompress_ptr>(info);
    if (info->is_decompressor && decoder->input_scan_number > maxScans) {
        auto* errors = reinterpret_cast<errorManager*>(info->err);
        std::snprintf(errors->message, sizeof errors->message, "more than %d scans", maxScans);
        std::longjmp(errors->jump, 1);
    }
}

void installErrors(errorManager& errors, j_common_ptr info)
{
    info->err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onError;
    errors.manager.emit_message = onMessage;
    errors.manager.output_message = silent;
    errors.message[0] = '\0';
}

struct decodeState {
    jpeg_decompress_struct info;
    errorManager errors;
    jpeg_progress_mgr progress;
};

// Adobe's CMYK JPEGs store inverted inks.
void cmykToBgr(const uint8_t* in, uint8_t* out, int width, bool inverted)
{
    for (int x = 0; x < width; ++x, in += 4, out += 3) {
        int c = in[0], m = in[1], y = in[2], k = in[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[0] = uint8_t(y * k / 255);
        out[1] = uint8_t(m * k / 255);
        out[2] = uint8_t(c * k / 255);
    }
}

bool readImage(decodeState& s, const uint8_t* data, size_t size, frameSink& sink, std::vector<uint8_t>& cmykRow,
    std::vector<propertyItem>& properties, std::string& reason)
{
    jpeg_decompress_struct& info = s.info;
    if (setjmp(s.errors.jump)) {
        reason = s.errors.message;
        return false;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = maxDecoderMemory;
    s.progress.progress_monitor = onProgress;
    info.progress = &s.progress;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&info, TRUE);

    int bits = 24;
    bool cmyk = false;
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        info.out_color_space = JCS_GRAYSCALE;
        bits = 8;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        info.out_color_space = JCS_CMYK;
        cmyk = true;
        break;
    default:
        info.out_color_space = JCS_EXT_BGR;
        break;
    }
    const int width = int(info.image_width);
    const int height = int(info.image_height);
    const uint64_t pixels = uint64_t(info.image_width) * info.image_height;
    const uint64_t perByte = info.arith_code ? maxPixelsPerByteArithmetic : maxPixelsPerByte;
    if (pixels > std::max(alwaysPlausiblePixels, uint64_t(size) * perByte)) {
        std::snprintf(s.errors.message, sizeof s.errors.message, "%d x %d pixels cannot come from %zu bytes", width,
            height, size);
        std::longjmp(s.errors.jump, 1);
    }
    if (!sink.beginFrame(width, height, bits)) {
        std::snprintf(s.errors.message, sizeof s.errors.message, "picture too large (%d x %d)", width, height);
        std::longjmp(s.errors.jump, 1);
    }
    if (bits == 8) {
        uint8_t grey[256 * 4];
        for (int i = 0; i < 256; ++i) {
            grey[4 * i] = grey[4 * i + 1] = grey[4 * i + 2] = uint8_t(i);
            grey[4 * i + 3] = 255;
        }
        sink.setPalette(grey, 256);
    }
    if (cmyk)
        cmykRow.resize(size_t(width) * 4);
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        const int y = int(info.output_scanline);
        JSAMPROW row = cmyk ? cmykRow.data() : sink.row(y);
        jpeg_read_scanlines(&info, &row, 1);
        if (cmyk)
            cmykToBgr(cmykRow.data(), sink.row(y), width, info.saw_Adobe_marker);
    }
    // Saved markers live in the image pool, which finishing frees.
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
            readTiffTags(m->data + 6, m->data_length - 6, properties);
            break;
        }
    }
    jpeg_finish_decompress(&info);
    sink.endFrame();
    return true;
}

struct encodeState {
    jpeg_compress_struct info;
    errorManager errors;
    // The memory destination's block (malloc'd by the library) and size.
    unsigned char* memory;
    unsigned long memorySize;
};

// Into the file, or into s.memory when file is null.
bool writeImage(encodeState& s, std::FILE* file, const pictureView& picture, int quality, std::string& reason)
{
    jpeg_compress_struct& info = s.info;
    if (setjmp(s.errors.jump)) {
        reason = s.errors.message;
        return false;
    }
    jpeg_create_compress(&info);
    if (file)
        jpeg_stdio_dest(&info, file);
    else
        jpeg_mem_dest(&info, &s.memory, &s.memorySize);
    info.image_width = JDIMENSION(picture.width);
    info.image_height = JDIMENSION(picture.height);
    info.input_components = picture.bitsPerPixel == 32 ? 4 : 3;
    info.in_color_space = picture.bitsPerPixel == 32 ? JCS_EXT_BGRX : JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rowOf(picture, int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

} // namespace

bool decodeJpeg(
    const uint8_t* data, size_t size, frameSink& sink, std::vector<propertyItem>& properties, std::string& reason)
{
    decodeState state{};
    installErrors(state.errors, reinterpret_cast<j_common_ptr>(&state.info));
    std::vector<uint8_t> cmykRow;
    const bool ok = readImage(state, data, size, sink, cmykRow, properties, reason);
    jpeg_destroy_decompress(&state.info);
    return ok;
}

bool encodeJpeg(const pictureView& picture, const std::string& path, int quality, std::string& reason)
{
    if (picture.bitsPerPixel != 24 && picture.bitsPerPixel != 32) {
        reason = "JPEG takes 24- and 32-bit pictures";
        return false;
    }
    fs::fileReplacement file(path);
    std::FILE* stream = openStream(file, path, reason);
    if (!stream)
        return false;
    encodeState state{};
    installErrors(state.errors, reinterpret_cast<j_common_ptr>(&state.info));
    const bool ok = writeImage(state, stream, picture, std::clamp(quality, 1, 100), reason);
    jpeg_destroy_compress(&state.info);
    return finishFile(stream, ok, file, path, reason);
}

bool encodeJpegToMemory(const pictureView& picture, int quality, std::vector<uint8_t>& out, std::string& reason)
{
    if (picture.bitsPerPixel != 24 && picture.bitsPerPixel != 32) {
        reason = "JPEG takes 24- and 32-bit pictures";
        return false;
    }
    encodeState state{};
    installErrors(state.errors, reinterpret_cast<j_common_ptr>(&state.info));
    const bool ok = writeImage(state, nullptr, picture, std::clamp(quality, 1, 100), reason);
    jpeg_destroy_compress(&state.info);
    if (ok)
        out.assign(state.memory, state.memory + state.memorySize);
    std::free(state.memory);
    return ok;
}

} // namespace plat::image::detail
