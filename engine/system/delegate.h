// Callbacks: a delegate binds one member function to one object and can be
// invoked without knowing the class of either. A binding is a stub function
// generated per member function (a template over the method) plus the object
// pointer; two delegates are equal when object and stub are equal, so a
// handler is unregistered by handing over an equal delegate built afresh.
// A delegate does not own or keep its object alive: whoever registers it
// unregisters it before the object goes away.
//
//   sharedPointer<delegate> d(delegate::fromMethod<&widget::onValueChange>(this));
//   sharedPointer<delegate> c(delegate1::fromMethod<&win::computeEnabled>(this, engine));
//   auto in = INPUT::inputEventDelegate::fromMethod<&button::onMouseEnter>(this);
//
// Plain delegates call a method without parameter and ignore every argument.
// One-argument delegates call a method with one pointer-sized parameter: the
// first argument given to invoke, or, when invoked with none, the bound
// argument fixed when the delegate was built.
#pragma once

#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace VYR::SYSTEM {

namespace DETAIL {

// Class and parameter of a bound member function (at most one parameter).
template <class M> struct methodTraits;
template <class R, class C> struct methodTraits<R (C::*)()> {
    using object = C;
    static constexpr int arity = 0;
};
template <class R, class C> struct methodTraits<R (C::*)() const> : methodTraits<R (C::*)()> {
};
template <class R, class C, class A> struct methodTraits<R (C::*)(A)> {
    using object = C;
    using argument = A;
    static constexpr int arity = 1;
};
template <class R, class C, class A> struct methodTraits<R (C::*)(A) const> : methodTraits<R (C::*)(A)> {
};

// The untyped argument as the method's parameter: pointers are cast back,
// integers travel in the pointer's bits.
template <class A> A fromArgument(void* argument)
{
    if constexpr (std::is_pointer_v<A>)
        return static_cast<A>(argument);
    else
        return static_cast<A>(reinterpret_cast<std::intptr_t>(argument));
}

} // namespace DETAIL

class delegate {
public:
    using stubType = void (*)(void* object);

    delegate() = default;
    virtual ~delegate() = default;

    // Unbinds: invoking does nothing afterwards.
    virtual void reset()
    {
        object = nullptr;
        stub = nullptr;
    }
    // Same kind of delegate, same object, same stub.
    virtual bool equals(const delegate& other) const
    {
        return typeid(*this) == typeid(other) && object == other.object && stub == other.stub;
    }
    // Calls the bound method once, arguments ignored; unbound: nothing.
    virtual void invoke(void* a0, void* a1, void* a2, void* a3) const { call(); }
    virtual void invoke(void* a0, void* a1, void* a2) const { call(); }
    virtual void invoke(void* a0, void* a1) const { call(); }
    virtual void invoke(void* a0) const { call(); }
    virtual void invoke() const { call(); }

    bool isBound() const { return object != nullptr; }
    // True for a handler that can no longer reach anything: an event source
    // may drop it from its list. Delegates bound by fromMethod never expire.
    virtual bool isExpired() const { return false; }

    // The stub of one member function without parameter; virtual methods
    // dispatch to the object's most-derived override.
    template <auto Method> static void methodStub(void* object)
    {
        using C = typename DETAIL::methodTraits<decltype(Method)>::object;
        static_assert(
            DETAIL::methodTraits<decltype(Method)>::arity == 0, "a plain delegate binds a method without parameter");
        (static_cast<C*>(object)->*Method)();
    }

    // A new heap delegate bound to object; wrap it at once in a
    // sharedPointer<delegate>, which then owns it.
    template <auto Method> static delegate* fromMethod(typename DETAIL::methodTraits<decltype(Method)>::object* object)
    {
        delegate* d = new delegate;
        d->object = object;
        d->stub = &methodStub<Method>;
        return d;
    }

protected:
    void* object = nullptr;
    stubType stub = nullptr;

private:
    void call() const
    {
        if (object)
            stub(object);
    }
};

// Shared body of the one-argument delegates. Self is the concrete class; the
// four classes behave alike and differ only in what their callers pass.
template <class Self> class delegateWithArgument : public delegate {
public:
    using stubType = void (*)(void* object, void* argument);

    void reset() override
    {
        object = nullptr;
        stub = nullptr;
        boundArgument = nullptr;
    }
    // Only a delegate of the same class, equal under equals1.
    bool equals(const delegate& other) const override
    {
        return typeid(*this) == typeid(other) && equals1(static_cast<const Self&>(other));
    }
    // Object, stub and bound argument all equal.
    virtual bool equals1(const Self& other) const
    {
        return object == other.object && stub == other.stub && boundArgument == other.boundArgument;
    }

    // Pass a0; further arguments are ignored.
    void invoke(void* a0, void* a1, void* a2, void* a3) const override { call(a0); }
    void invoke(void* a0, void* a1, void* a2) const override { call(a0); }
    void invoke(void* a0, void* a1) const override { call(a0); }
    void invoke(void* a0) const override { call(a0); }
    // Passes the bound argument.
    void invoke() const override { call(boundArgument); }

    bool isBound() const { return object != nullptr; }
    void* getBoundArgument() const { return boundArgument; }

    // The stub of one member function with one pointer-sized parameter (a
    // method without parameter is accepted and ignores the argument).
    template <auto Method> static void methodStub(void* object, void* argument)
    {
        using traits = DETAIL::methodTraits<decltype(Method)>;
        using C = typename traits::object;
        if constexpr (traits::arity == 0)
            (static_cast<C*>(object)->*Method)();
        else
            (static_cast<C*>(object)->*Method)(DETAIL::fromArgument<typename traits::argument>(argument));
    }

    // A delegate by value bound to object and boundArgument, built in the
    // caller's storage (delegate1 builds on the heap instead).
    template <auto Method>
    static Self fromMethod(
        typename DETAIL::methodTraits<decltype(Method)>::object* object, void* boundArgument = nullptr)
    {
        Self d;
        d.object = object;
        d.stub = &methodStub<Method>;
        d.boundArgument = boundArgument;
        return d;
    }

protected:
    // The inherited members stay null; these are the ones used.
    void* object = nullptr;
    stubType stub = nullptr;
    void* boundArgument = nullptr;

private:
    void call(void* argument) const
    {
        if (object)
            stub(object, argument);
    }
};

// One-argument delegate held in a sharedPointer<delegate>, like the plain one.
class delegate1 : public delegateWithArgument<delegate1> {
public:
    // A new heap delegate; wrap it at once in a sharedPointer<delegate>.
    template <auto Method>
    static delegate* fromMethod(
        typename DETAIL::methodTraits<decltype(Method)>::object* object, void* boundArgument = nullptr)
    {
        return new delegate1(delegateWithArgument::fromMethod<Method>(object, boundArgument));
    }
};

namespace INPUT {

// Input handlers of widgets and engine windows; the argument is the
// inputEvent*. Built in place and stored by value in the handler lists.
class inputEventDelegate : public delegateWithArgument<inputEventDelegate> { };

// Drop-file handlers; the argument is the dropFileEvent*.
class dropFileEventDelegate : public delegateWithArgument<dropFileEventDelegate> { };

// A canvas's mouse transform handler.
class transformMouseEventDelegate : public delegateWithArgument<transformMouseEventDelegate> { };

} // namespace INPUT

} // namespace VYR::SYSTEM
