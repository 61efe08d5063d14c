// A field whose value is computed on demand from named input fields. Adding
// an input registers a change handler on it that only marks the engine out of
// date; the next read (cV or operator T) clears the mark, runs the computation
// delegate once, notifies the engine's own handlers and slaves, and returns
// the stored value. An engine that reads through a master returns the
// master's value and computes nothing.
//
// The computation is any delegate in `computeDelegate`; the usual one is a
// delegate1 bound to the owner's method with the engine as bound argument,
// which looks the inputs up by name (getEntry) and stores the result with
// setValue. Inputs are borrowed: the engine never deletes them, and once the
// engine is destroyed no change of a former input reaches it.
//
// Instances over the built-in scalars and std::string are compiled once in
// engine.cpp; other value types include "engine/system/engine_impl.h".
#pragma once

#include <string>

#include "engine/system/storage.h"
#include "engine/system/field.h"

namespace VYR::SYSTEM {

// The handler an engine registers on its inputs: marks the engine out of date
// while the engine lives. The inputs share it, so it outlives the engine and
// turns into an expired no-op that the inputs then drop.
class engineInputHandler : public delegate {
public:
    explicit engineInputHandler(bool* outOfDate) : outOfDate(outOfDate) { }

    bool equals(const delegate& other) const override;
    void invoke(void*, void*, void*, void*) const override { mark(); }
    void invoke(void*, void*, void*) const override { mark(); }
    void invoke(void*, void*) const override { mark(); }
    void invoke(void*) const override { mark(); }
    void invoke() const override { mark(); }
    void reset() override { outOfDate = nullptr; }
    bool isExpired() const override { return outOfDate == nullptr; }

private:
    void mark() const
    {
        if (outOfDate)
            *outOfDate = true;
    }
    bool* outOfDate;
};

template <class T> class engine : public field<T>, public CORE::storage<linker*> {
public:
    engine();
    engine(const engine& other);
    engine& operator=(const engine& other);
    ~engine() override;

    // --- inputs ------------------------------------------------------------
    // Adds input under name and registers the engine's handler on it; the
    // engine is then out of date. False, changing nothing, for an empty or
    // taken name, a null input or an input that is no field.
    bool addEntry(const std::string& name, linker* const& entry) override;
    // As above under the next generated name ("RESOURCE0", ...).
    virtual bool addEntry(linker* const& entry);
    // Removes the input under name and one handler of this engine from it;
    // the engine is then out of date. False when name is absent.
    bool erase(const std::string& name) override;

    // --- reading: computes when out of date --------------------------------
    const T& cV() const override;

    bool isOutOfDate() const { return paramChanged; }

    // The computation, run with no argument at a read that finds the engine
    // out of date. Assigned directly by the owner.
    sharedPointer<delegate> computeDelegate;

    using field<T>::operator=;

protected:
    // Runs the computation once; does not notify or touch the out-of-date mark.
    void compute() const;

private:
    sharedPointer<delegate> newInputHandler() const;

    mutable bool paramChanged = false;
    // Shared with every input's handler list; disarmed in the destructor.
    sharedPointer<delegate> inputHandler;
};

extern template class engine<bool>;
extern template class engine<char>;
extern template class engine<unsigned char>;
extern template class engine<short>;
extern template class engine<unsigned short>;
extern template class engine<int>;
extern template class engine<unsigned int>;
extern template class engine<unsigned long>;
extern template class engine<float>;
extern template class engine<double>;
extern template class engine<std::string>;

} // namespace VYR::SYSTEM
