#include "app/cases/caseInfoFile.h"

#include "app/cases/caseXmlHelpers.h"
#include "app/cases/workSheet.h"
#include "engine/core/xmlDocument.h"
#include "platform/time/clock.h"

#include <sstream>

bool readCaseInfoFile(workSheet& sheet, const std::string& path)
{
    VYR::IO::XML::xmlDocument document;
    if (!document.readFromFile(path))
        return false;
    const VYR::IO::XML::xmlElement* element = caseXml::childElement(document, "CASE");
    if (element == nullptr)
        return false;
    static const struct {
        const char* attribute;
        unsigned entry;
    } table[] = {{"ID", workSheet::CASE_CODE}, {"SURGERY", workSheet::SURGERY}, {"DOCTOR", workSheet::DOCTOR},
        {"PATIENT", workSheet::PATIENT}, {"PATIENT_ADDRESS", workSheet::PATIENT_ADDRESS},
        {"PATIENT_CITY", workSheet::PATIENT_CITY}, {"PATIENT_COUNTRY", workSheet::PATIENT_COUNTRY},
        {"PATIENT_SEX", workSheet::PATIENT_SEX}, {"CHART_NUMBER", workSheet::CHART_NUMBER},
        {"DATE_BORN", workSheet::DATE_BORN}};
    for (const auto& row : table)
        sheet.caseInfo[row.entry] = element->getAttributeValue(row.attribute);
    return true;
}

bool formatIsoDate(unsigned day, unsigned month, unsigned year, std::string& out)
{
    out.clear();
    const unsigned currentYear = plat::time::localTime().wYear;
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1900 || year > currentYear)
        return false;
    out = std::to_string(year) + (month < 10 ? "-0" : "-") + std::to_string(month) + (day < 10 ? "-0" : "-")
        + std::to_string(day);
    return true;
}

namespace {

bool readPart(const std::string& text, int& out)
{
    out = 0;
    std::istringstream stream(text);
    int value = 0;
    if (!(stream >> value))
        return false;
    if (stream.peek() != std::char_traits<char>::eof())
        return false;
    out = value;
    return true;
}

} // namespace

bool parseIsoDate(const std::string& text, int& year, int& month, int& day)
{
    if (text.size() != 10)
        return false;
    return readPart(text.substr(0, 4), year) && readPart(text.substr(5, 2), month) && readPart(text.substr(8, 2), day);
}
