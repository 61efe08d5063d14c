// The property list that travels with pictures through the codecs: ordered
// pairs of an integer key and a text value. Keys: 500 save flag (JPEG
// quality, TGA compression), 1000 TGA read compression, 2000 GIF frame
// delays, 2001 GIF loop count, 3000 JPEG quality, 5000.. and 10000.. EXIF
// and TIFF tags.
#pragma once

#include <string>
#include <utility>
#include <vector>

class FCPropertyBag {
public:
    enum key : int {
        saveFlag = 500,
        tgaCompressed = 1000,
        gifFrameDelays = 2000,
        gifLoopCount = 2001,
        jpegQuality = 3000,
    };

    // The value of the key's first pair, or an empty text.
    std::string getValue(int key) const;
    bool hasKey(int key) const;
    // Replaces the value of the key's first pair, or appends a pair.
    void setValue(int key, std::string value);
    // Appends text to the key's value (a new pair when it has none).
    void appendValue(int key, const std::string& text);

    const std::vector<std::pair<int, std::string>>& pairs() const { return pairs_; }
    bool empty() const { return pairs_.empty(); }

private:
    std::vector<std::pair<int, std::string>> pairs_;
};
