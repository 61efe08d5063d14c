// Opening a case file: by the Open command on a worker thread that shows the
// open dialog, or from the command line by the start page. The kind of a
// file is its extension compared in upper case: ".ORTHO" and ".ORTHOIPAD";
// anything else is not a case and opens nothing.
#pragma once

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
