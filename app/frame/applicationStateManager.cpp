/*
 * Keeps the current and previous state ids and the busy flag, and passes the changes its setters
 * make through plat::runOnMainThread, so observers run there. The notBusy engine takes busy as its
 * input and yields the negation.
 */
#include "app/frame/applicationStateManager.h"

#include "engine/system/delegate.h"
#include "platform/window/mainThread.h"

using namespace VYR::SYSTEM;

applicationStateManagerInterface::applicationStateManagerInterface()
{
    currentState = 0;
    previousState = 0;
    notBusy = new engine<bool>;
    notBusy->addEntry("BUSY", &busy);
    notBusy->computeDelegate = sharedPointer<delegate>(
        delegate1::fromMethod<&applicationStateManagerInterface::computeNotBusy>(this, notBusy));
}

// Runs before the members are destroyed, so the engine goes while busy, its input, still exists.
applicationStateManagerInterface::~applicationStateManagerInterface() { delete notBusy; }

void applicationStateManagerInterface::computeNotBusy(engine<bool>* target) { target->V() = !busy; }

void applicationStateManagerInterface::setBusy(bool value)
{
    plat::runOnMainThread([this, value] { busy = value; });
}

applicationStateManager::applicationStateManager()
{
    currentState = STATE_START;
    previousState = STATE_NONE;
}

unsigned long applicationStateManager::getState() { return currentState; }

void applicationStateManager::setState(unsigned long state, int)
{
    plat::runOnMainThread([this, state] {
        // Written before currentState, so an observer of currentState already finds the state
        // being left: going from 1000 to 1001, it reads 1000 here.
        previousState = static_cast<unsigned long>(currentState);
        currentState = state;
    });
}

void applicationStateManager::resetState()
{
    plat::runOnMainThread([this] {
        currentState = STATE_START;
        previousState = STATE_NONE;
    });
}
