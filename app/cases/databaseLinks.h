// What the patient database window needs from outside its own store: the
// open case it hands the chosen records to (the worksheet implements
// databaseWorkSheetLink) and the two model previews of its case form
// (databaseCasePreview, made by the window's preview maker). Both are small
// interfaces so the window can be built and tested on its own.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VYR::GUI {
class widget;
}
class gwDB;

class databaseWorkSheetLink {
public:
    virtual ~databaseWorkSheetLink() = default;

    // Starts a new case with the 16 values of the chosen records (surgery
    // id, surgery, doctor id, doctor, doctor first and second name, patient
    // id, patient, patient first and second name, address, city, country,
    // date of birth, chart number, sex). False, the open case untouched, when
    // no case number is left for it.
    virtual bool newCase(const std::vector<std::string>& info) = 0;
    // Opens a saved case with 17 values: those of newCase with the case file
    // name (relative to the saved-cases folder) inserted after the country.
    virtual bool openCase(const std::vector<std::string>& info) = 0;
    // The saved-cases folder joined with a case file name.
    virtual std::string getCaseFilePath(const std::string& caseFile) = 0;
    // The folder saved cases live in.
    virtual std::string getCaseFolder() = 0;
    // Reads a case description without loading it: its number, format
    // version and the model file names of both arches. False when it does
    // not read.
    virtual bool readCaseFromFile(const std::string& path, int& number, int& version, std::vector<std::string>& upper,
        std::vector<std::string>& lower)
        = 0;
    // The code a case number is shown with.
    virtual std::string formatCaseCode(int number) = 0;
};

class databaseCasePreview {
public:
    virtual ~databaseCasePreview() = default;
    // The preview's GUI window; the database window places it in its case
    // form. Owned by the window's GUI controller.
    virtual VYR::GUI::widget* previewWidget() = 0;
    // Width of the preview's toolbar: the preview is as wide as it.
    virtual float toolbarWidth() = 0;
    // Shows the models of these files (full paths).
    virtual void loadModelFiles(const std::vector<std::string>& files) = 0;
    // Drops the shown models.
    virtual void clearModels() = 0;
    // Back to the state right after building.
    virtual void resetPreview() = 0;
    // Puts the toolbar back into its resting look.
    virtual void resetToolbar() = 0;
};

// Makes preview index (0 upper, 1 lower) for the database window.
using databasePreviewMaker = std::function<std::unique_ptr<databaseCasePreview>(gwDB& window, int index)>;
