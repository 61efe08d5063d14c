// The sound interface every window gets. Nothing in the system makes sound:
// every operation does nothing and succeeds.
#pragma once

namespace VYR::RENDERING {

// Callers reach each operation through a virtual call, so a derived class can replace some of them
// and inherit the rest. The id arrays passed to genSources and genBuffers are left untouched here,
// so a caller that reads them afterwards must have initialised them itself.
class audioRenderer {
public:
    enum BUFFER_FORMAT { FORMAT_MONO8 = 0, FORMAT_MONO16 = 1, FORMAT_STEREO8 = 2, FORMAT_STEREO16 = 3 };

    virtual ~audioRenderer() = default;
    virtual bool createContext() { return true; }
    virtual bool makeCurrentContext() { return true; }
    virtual bool deleteContext() { return true; }
    virtual void genSources(unsigned count, unsigned* ids) { }
    virtual void deleteSources(unsigned count, unsigned* ids) { }
    virtual void sourcePlay(unsigned id) { }
    virtual void sourcePause(unsigned id) { }
    virtual void sourceStop(unsigned id) { }
    virtual void genBuffers(unsigned count, unsigned* ids) { }
    virtual void deleteBuffers(unsigned count, unsigned* ids) { }
    virtual void bufferData(unsigned buffer, BUFFER_FORMAT format, void* data, unsigned size, unsigned frequency) { }
    virtual void sourceQueueBuffers(unsigned source, unsigned count, unsigned* ids) { }
    virtual void sourceUnqueueBuffers(unsigned source, unsigned count, unsigned* ids) { }
    // Zero tells a caller that streams sound that no queued buffer is finished, so it has none to
    // unqueue.
    virtual int getBuffersProcessed(unsigned source) { return 0; }
};

} // namespace VYR::RENDERING
