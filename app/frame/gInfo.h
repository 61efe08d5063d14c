// The case-information panel over the bottom left of the work view: ten
// rows of icon, caption and value for the surgery, doctor, chart number,
// patient, age, sex, city, country, case id and date of the open case. It
// is not a window: its widgets live in the host window's GUI and pass their
// mouse input on to the host, so the panel never stops the user from
// turning or picking the models beneath it.
//
// The panel knows nothing of cases: the work view hands it the case's
// texts as a caseInformation.
#pragma once

#include <array>
#include <string>

namespace VYR::GUI {
class label;
class picturebox;
class widgetgroup;
class window;
} // namespace VYR::GUI

class applicationInterface;

// The texts the panel shows; the date of the case's model set as numbers
// (0: none) and the birth date as the case stores it (yyyy?mm?dd).
struct caseInformation {
    std::string surgery;
    std::string doctor;
    std::string chartNumber;
    std::string patient;
    std::string patientSex;
    std::string patientCity;
    std::string patientCountry;
    std::string caseId;
    std::string birthDate;
    int day = 0;
    int month = 0;
    int year = 0;
};

class gInfo {
public:
    enum ROW : int {
        SURGERY = 0,
        DOCTOR,
        CHART_NUMBER,
        PATIENT,
        PATIENT_AGE,
        PATIENT_SEX,
        PATIENT_CITY,
        PATIENT_COUNTRY,
        CASE,
        DATE,
        ROW_COUNT
    };
    struct row {
        VYR::GUI::widgetgroup* group = nullptr;
        VYR::GUI::picturebox* picture = nullptr;
        VYR::GUI::label* caption = nullptr;
        VYR::GUI::label* value = nullptr;
    };

    virtual ~gInfo() = default;

    // Loads "gInfo.aui" (prefix "winInfo_") into host, anchors the panel to
    // the host's bottom left, 128 pixels narrower than the host's inside
    // (the corner of the axis gizmo) at any size of the host, redirects
    // every widget to the host, applies the captions and clears the values.
    // False when the descriptor is missing.
    bool loadGui(VYR::GUI::window* host);
    // Captions from the current language's texts, each ending in ":".
    void applyLanguage();
    // Fits the panel to the host: as high as its rows, or as the host where
    // that is lower (the rows then scroll), and each row's caption and value
    // bounded to the row's width, so that a text too long for it shows
    // shortened with "..." instead of making the row scroll. Run again when
    // the host's size changes.
    void fit();
    // Every value empty.
    void clear();
    // The values of info; the age from its birth date.
    void showCase(const caseInformation& info);
    // The age for birthDate at today's local date (see age).
    void showAge(const std::string& birthDate);

    // Whole years from a birth date "yyyy?mm?dd" (any one-character
    // separators, read as parseIsoDate reads it) to the local date today:
    // the calendar age, one less while this year's birthday has not come.
    // Empty for a text that is not 10 characters, not numeric or not a date,
    // and for a birth in the future.
    static std::string age(const std::string& birthDate);
    // dd/mm/yyyy, empty when the parts name no day of the calendar (no
    // date: all 0).
    static std::string dateText(int day, int month, int year);

    applicationInterface* application = nullptr;
    VYR::GUI::widgetgroup* group = nullptr;
    std::array<row, ROW_COUNT> rows{};

private:
    // Caps each row's labels for rows rowWidth wide: the caption takes at
    // most half the room beside the picture, the value what it leaves.
    void fitRows(float rowWidth);
    VYR::GUI::window* host = nullptr;
};
