// Console diagnostics of the runtime. Every diagnostic line ("slave g\xE0
// presente", the undo stack's push line, ...) goes through one replaceable
// sink: standard output by default, raw single-byte text, one line per call.
// Error diagnostics go through a second sink, standard error by default.
#pragma once

#include <functional>
#include <string_view>

namespace VYR::SYSTEM {

// Receives the bytes of one line, its closing '\n' included.
using consoleSink = std::function<void(std::string_view)>;

// Writes the bytes of line followed by '\n' to the current sink, in one call;
// the standard output sink flushes after every line.
void consoleLine(std::string_view line);

// Installs sink and returns the one it replaces; an empty sink restores
// standard output.
consoleSink setConsoleSink(consoleSink sink);

// Writes the bytes of text as they stand (no '\n' added) to the standard
// output sink; for progress text that a later call completes.
void consoleText(std::string_view text);

// The standard error forms: text as it stands, flushed.
void consoleErrorText(std::string_view text);

// Installs the error sink and returns the one it replaces; an empty sink
// restores standard error.
consoleSink setConsoleErrorSink(consoleSink sink);

} // namespace VYR::SYSTEM
