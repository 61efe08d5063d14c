/*
 * Copies patient and practice data from a case information file into the worksheet's strings,
 * driven by a table that pairs each attribute name with its caseInfo entry.
 */
#include "app/cases/caseInfoFile.h"

#include "app/cases/caseXmlHelpers.h"
#include "app/cases/workSheet.h"
#include "engine/core/xmlDocument.h"

bool readCaseInfoFile(workSheet& sheet, const std::string& path)
{
    VYR::IO::XML::xmlDocument document;
    if (!document.readFromFile(path))
        return false;
    const VYR::IO::XML::xmlElement* element = caseXml::childElement(document, "CASE");
    if (element == nullptr)
        return false;
    // "ID" fills only the case code string; the worksheet's case number is not set here. Reading a
    // further attribute takes one more row.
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
