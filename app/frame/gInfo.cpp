#include "app/frame/gInfo.h"

#include "app/frame/applicationInterface.h"
#include "app/frame/isoDate.h"
#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "engine/gui/widgets/window.h"
#include "platform/time/clock.h"

#include <algorithm>
#include <cstdio>

using namespace VYR;
using GUI::layout;

namespace {

// The work view's bottom-right corner that the axis gizmo takes (128 x
// 128); the panel ends where it begins.
constexpr float GIZMO_CORNER = 128.0f;

// Descriptor names of the rows, in ROW order; the country row's group has
// a name of its own.
constexpr const char* rowNames[gInfo::ROW_COUNT] = {"Surgery", "Doctor", "ChartNumber", "Patient", "PatientAge",
    "PatientSex", "PatientCity", "PatientCountry", "Case", "Date"};

} // namespace

bool gInfo::loadGui(GUI::window* host)
{
    GUI::guiController* gui = host ? host->getController() : nullptr;
    if (!gui || !gui->openFromResource("gInfo.aui", "aui", host, "winInfo_", true))
        return false;
    group = gui->getWidgetgroup("winInfo_gWidgetgroup");
    if (!group)
        return false;
    this->host = host;
    group->setRedirect(host);
    group->setShadow(GUI::WIDGET_SHADOW(3));
    group->getLayout().setHorizontalAlignment(layout::H_LEFT, 0, false);
    group->getLayout().setVerticalAlignment(layout::V_BOTTOM, 0, false);
    // As wide as the host less the corner the axis gizmo takes at its
    // bottom right, whatever size the host takes later.
    group->getLayout().setWidthSizeLayout(layout::W_FILL, -GIZMO_CORNER, false);
    group->widgetSpace = 0.0f;
    for (int r = 0; r < ROW_COUNT; ++r) {
        const std::string name = rowNames[r];
        const std::string groupName = r == PATIENT_COUNTRY ? "PanelCountry" : name;
        row& each = rows[r];
        each.group = gui->getWidgetgroup("winInfo_gWg" + groupName);
        each.picture = gui->getPicturebox("winInfo_gPic" + name);
        each.caption = gui->getLabel("winInfo_gLabel" + name);
        each.value = gui->getLabel("winInfo_gLabel" + name + "Value");
        if (!each.group || !each.picture || !each.caption || !each.value)
            return false;
        each.group->setRedirect(host);
        each.group->setShadow(GUI::WIDGET_SHADOW(3));
        each.picture->setRedirect(host);
        each.caption->setRedirect(host);
        each.value->setRedirect(host);
    }
    applyLanguage();
    clear();
    return true;
}

void gInfo::applyLanguage()
{
    if (!application || !group)
        return;
    auto text = [this](size_t i) { return application->getText(i); };
    const std::string captions[ROW_COUNT] = {
        text(199) + ":",
        text(200) + ":",
        text(236) + ":",
        text(201) + ":",
        text(238) + ":",
        text(201) + " " + text(229) + ":",
        text(201) + " " + text(214) + ":",
        text(201) + " " + text(215) + ":",
        // The case row reads text 202, two blanks, then "ID:".
        text(202) + "  ID:",
        text(85) + ":",
    };
    for (int r = 0; r < ROW_COUNT; ++r)
        if (rows[r].caption)
            rows[r].caption->setCaptionAutosize(captions[r], true);
    fit();
}

void gInfo::fit()
{
    if (!group || !host)
        return;
    // As high as the rows, or as the host where that is less: the rows then
    // scroll, beside the panel's scroll bar. The layout gives the width.
    const auto& outer = group->getMargin();
    const auto& hostMargin = host->getMargin();
    const float rowsHeight = group->computeSlavesHeight() + outer.z + outer.w;
    const float room = std::max(0.0f, host->getHeight() - hostMargin.z - hostMargin.w);
    group->setHeight(std::min(rowsHeight, room));
    group->refresh();
    float rowWidth = group->getWidth() - outer.x - outer.y;
    if (rowsHeight > room)
        rowWidth -= group->getArrowSize() + 5;
    fitRows(rowWidth);
}

void gInfo::fitRows(float rowWidth)
{
    for (row& each : rows) {
        if (!each.group || !each.picture || !each.caption || !each.value)
            continue;
        const auto& margin = each.group->getMargin();
        const float space = each.group->widgetSpace.cV();
        // A gap before each of the three and after the last.
        const float room = std::max(0.0f, rowWidth - margin.x - margin.y - 4 * space - each.picture->getSizeMember().x);
        // Either label keeps its text's width where it fits; the caption
        // takes at most half the room and the value what the caption
        // leaves. A label narrower than its text shows it cut, ending in
        // "...".
        each.caption->getMaxSize().x = room / 2;
        each.caption->setCaptionAutosize(std::string(each.caption->getCaption()), false);
        each.value->getMaxSize().x = std::max(0.0f, room - each.caption->getSizeMember().x);
        each.value->setCaptionAutosize(std::string(each.value->getCaption()), false);
    }
}

void gInfo::clear()
{
    for (row& each : rows)
        if (each.value)
            each.value->setCaptionAutosize("", true);
}

void gInfo::showCase(const caseInformation& info)
{
    auto set = [this](ROW r, const std::string& text) {
        if (rows[r].value)
            rows[r].value->setCaptionAutosize(text, true);
    };
    set(DATE, dateText(info.day, info.month, info.year));
    set(CASE, info.caseId);
    set(PATIENT_COUNTRY, info.patientCountry);
    set(PATIENT_CITY, info.patientCity);
    set(CHART_NUMBER, info.chartNumber);
    set(PATIENT_SEX, info.patientSex);
    set(PATIENT, info.patient);
    set(DOCTOR, info.doctor);
    set(SURGERY, info.surgery);
    showAge(info.birthDate);
}

void gInfo::showAge(const std::string& birthDate)
{
    if (rows[PATIENT_AGE].value)
        rows[PATIENT_AGE].value->setCaptionAutosize(age(birthDate), true);
}

std::string gInfo::age(const std::string& birthDate)
{
    int year = 0, month = 0, day = 0;
    if (!parseIsoDate(birthDate, year, month, day))
        return "";
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return "";
    const plat::time::SYSTEMTIME today = plat::time::localTime();
    int years = today.wYear - year;
    if (today.wMonth < month || (today.wMonth == month && today.wDay < day))
        --years;
    if (years < 0)
        return "";
    return std::to_string(years);
}

std::string gInfo::dateText(int day, int month, int year)
{
    if (!plat::time::isCalendarDate(day, month, year))
        return "";
    char text[40];
    std::snprintf(text, sizeof text, "%02d/%02d/%d", day, month, year);
    return text;
}
