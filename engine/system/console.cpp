#include "engine/system/console.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace VYR::SYSTEM {

namespace {

std::mutex& sinkMutex()
{
    static std::mutex m;
    return m;
}

consoleSink& currentSink()
{
    static consoleSink sink;
    return sink;
}

} // namespace

void consoleLine(std::string_view line)
{
    consoleSink sink;
    {
        std::lock_guard<std::mutex> lock(sinkMutex());
        sink = currentSink();
    }
    std::string text;
    text.reserve(line.size() + 1);
    text.append(line);
    text.push_back('\n');
    if (sink) {
        sink(text);
        return;
    }
    // Written as bytes: the text is single-byte (Windows-1252), not UTF-8.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

consoleSink setConsoleSink(consoleSink sink)
{
    std::lock_guard<std::mutex> lock(sinkMutex());
    return std::exchange(currentSink(), std::move(sink));
}

} // namespace VYR::SYSTEM
