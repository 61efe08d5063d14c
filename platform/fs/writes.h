// Writes the end of the process waits for. A writer that an abrupt end
// would leave half done (a file written in place, a set of files renamed
// into place one by one, a database transaction) holds a writeInProgress
// for its span; ending the process (plat::window::endProcess) first waits
// for every one held and lets no new one begin. Any thread.
#pragma once

#include <chrono>

namespace plat::fs {

class writeInProgress {
public:
    // Once the process is ending, a new write never begins: the
    // constructor waits until the process has gone.
    writeInProgress();
    ~writeInProgress();
    writeInProgress(const writeInProgress&) = delete;
    writeInProgress& operator=(const writeInProgress&) = delete;
};

// For the end of the process. Waits up to `limit` for every write in
// progress but the calling thread's own to end: true when none is left, and
// from then on no write begins; false when some still run (call again).
bool stopWrites(std::chrono::milliseconds limit);

// How many writes are in progress now, on every thread.
int writesInProgress();

// A write past the file-size limit (RLIMIT_FSIZE, as `ulimit -f` sets it)
// fails with EFBIG, as one on a full disk fails with ENOSPC, instead of
// ending the process (SIGXFSZ is ignored): the writers' failure paths run,
// the old file stays and the user is told. Every program calls it first.
void failWritesPastSizeLimit();

} // namespace plat::fs
