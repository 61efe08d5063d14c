// Which step the user is in, whether a worker runs and how far it has got.
// Commands never open windows: they set a state id, and every window that
// observes "CURRENT_STATE" decides whether it is the one to show. Owned by
// the application object for the whole run.
//
// Observers run on the main thread only: a state or busy change requested on
// a worker thread is handed to the main thread (and the worker waits for it)
// before any observer runs. Workers therefore must not call these while
// holding a lock the main thread takes.
#pragma once

#include "engine/system/callBack.h"
#include "engine/system/engine.h"
#include "engine/system/field.h"

class applicationInterface;

// The state ids windows react to.
enum applicationStateId : unsigned long {
    STATE_WORK = 0,
    STATE_LOCAL_ORIGIN = 5,
    STATE_OCCLUSION_INSPECTION = 6,
    STATE_TEETH_MEASURES = 8,
    STATE_ARCH_MEASURES = 9,
    STATE_SIX_VIEWS = 30,
    STATE_START = 1000,
    STATE_START_PAGE = 1001,
    STATE_EDIT_WITH_POLYLINE = 1089,
    STATE_OBJECT_POSITION = 1090,
    STATE_SECTIONS = 1091,
    STATE_HOLE_FILLING = 1092,
    STATE_GENERAL_MEASURES = 1093,
    STATE_DECIMATION = 1094,
    STATE_FACE_EDIT = 1095,
    STATE_ALIGNMENT_123 = 1096,
    STATE_DATABASE = 1097,
    STATE_LOAD_MODELS = 1098,
    // Held by previousState after construction and reset; never a state.
    STATE_NONE = 0x7fffffff,
};

class applicationStateManagerInterface {
public:
    // application null, both states 0 (each notified), busy false, progress 0.
    applicationStateManagerInterface();
    virtual ~applicationStateManagerInterface();
    applicationStateManagerInterface(const applicationStateManagerInterface&) = delete;
    applicationStateManagerInterface& operator=(const applicationStateManagerInterface&) = delete;

    // The interface itself answers 0 and ignores changes.
    virtual unsigned long getState() { return 0; }
    virtual void setState(unsigned long state, int unused) { }
    virtual void resetState() { }

    // Sets busy and notifies, on the main thread (see above).
    void setBusy(bool value);

    // Set by the application after it created the manager; nothing reads it.
    applicationInterface* application = nullptr;
    VYR::SYSTEM::field<unsigned long> currentState;
    VYR::SYSTEM::field<unsigned long> previousState;
    // The negation of busy (its one input, "BUSY"); a master for widgets that
    // are usable only while no worker runs.
    VYR::SYSTEM::engine<bool>* notBusy = nullptr;
    VYR::SYSTEM::field<bool> busy;
    // Workers report their percentage here; 100 hides the progress bar. Its
    // change handler runs on the reporting thread, so the progress bar's
    // handler hands widget changes to the main thread itself.
    VYR::SYSTEM::callBack progress;

private:
    void computeNotBusy(VYR::SYSTEM::engine<bool>* target);
};

class applicationStateManager : public applicationStateManagerInterface {
public:
    // State 1000, previous state 0x7fffffff, each notified.
    applicationStateManager();

    // currentState as it reads (through its master when it has one).
    unsigned long getState() override;
    // previousState takes the current value and notifies, then currentState
    // takes state and notifies: both notify also for an unchanged state.
    void setState(unsigned long state, int unused) override;
    // currentState 1000, notified, then previousState 0x7fffffff, notified.
    void resetState() override;
};
