/*
 * Routes console text to two replaceable sinks, one for output and one for errors. The writers all
 * end in emit, which falls back to the C stream when the sink is empty; one mutex guards both
 * sinks.
 */
#include "engine/system/console.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace VYR::SYSTEM {

namespace {

// Built on first use, so it is ready even for calls made during static initialisation.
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

consoleSink& currentErrorSink()
{
    static consoleSink sink;
    return sink;
}

void emit(consoleSink& (*which)(), std::FILE* stream, std::string_view text)
{
    // The sink is copied under the lock and called after its release, so a sink may itself call
    // setConsoleSink without deadlocking.
    consoleSink sink;
    {
        std::lock_guard<std::mutex> lock(sinkMutex());
        sink = which();
    }
    if (sink) {
        sink(text);
        return;
    }
    // Written as bytes: the text is single-byte (Windows-1252), not UTF-8.
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

} // namespace

void consoleLine(std::string_view line)
{
    std::string text;
    text.reserve(line.size() + 1);
    text.append(line);
    text.push_back('\n');
    emit(currentSink, stdout, text);
}

consoleSink setConsoleSink(consoleSink sink)
{
    std::lock_guard<std::mutex> lock(sinkMutex());
    return std::exchange(currentSink(), std::move(sink));
}

void consoleText(std::string_view text) { emit(currentSink, stdout, text); }

void consoleErrorText(std::string_view text) { emit(currentErrorSink, stderr, text); }

consoleSink setConsoleErrorSink(consoleSink sink)
{
    std::lock_guard<std::mutex> lock(sinkMutex());
    return std::exchange(currentErrorSink(), std::move(sink));
}

} // namespace VYR::SYSTEM
