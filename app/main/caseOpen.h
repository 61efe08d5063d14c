// Opening a case file: by the Open command on a worker thread that shows the
// open dialog, or from the command line by the start page. The kind of a
// file is its extension compared in upper case: ".ORTHO" and ".ORTHOIPAD";
// anything else is not a case and opens nothing.
#pragma once

#include "app/frame/applicationInterface.h"

#include <memory>
#include <string>

class orthoWorkSheet;

enum caseFileKind : int { CASE_FILE_NONE = 0, CASE_FILE_ORTHO = 1, CASE_FILE_ORTHOIPAD = 2 };

caseFileKind getCaseFileKind(const std::string& path);

// Hands path to the reader of its kind with the next state (the reader
// reports its own result to the user). A path of neither kind is reported
// as a case that could not be opened (text 3), the open case and the state
// left as they were, and gives false.
bool openCaseFile(orthoWorkSheet& sheet, const std::string& path, unsigned long nextState);

// The worker's body: the open dialog (owner: the case's window), the reader
// of the chosen file's kind, then, confirmed or cancelled, the main window
// enabled again and the progress at 100.
void openCaseWithDialog(orthoWorkSheet& sheet, unsigned long nextState);

// Replaces the case's open worker by a new one running openCaseWithDialog
// with next state 0, disables the main window and starts the worker.
void startCaseOpenWorker(orthoWorkSheet& sheet);

// Two further ways in for a worker body, each with next state 0 (the work
// view): openCaseWithDialog on the case; and the ".ortho" reader on a path
// the caller allocated, which this takes over and frees.
void openCaseWithDialogToWork(orthoWorkSheet& sheet);
void openOrthoCaseFromPath(orthoWorkSheet& sheet, std::unique_ptr<std::string> path);

// applicationInterface::openCaseApart for application: a case of its own
// (the open case's program folder and bound, owner as its window, the
// application's progress and texts, no reset of the program) through
// openCaseWithDialog with nextState on the calling thread; its current model
// set is read when it is not, and shown gets its two models. The case is
// gone when this returns.
void openCaseApart(applicationInterface* application, plat::win::HWND owner, unsigned long nextState,
    const applicationInterface::modelPairHandler& shown);
