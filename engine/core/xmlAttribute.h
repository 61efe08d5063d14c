// One name="value" pair of an xmlElement. The value is text; the typed forms
// write and read it in the classic locale: integers in decimal, floats and
// doubles with six significant digits as printf's %g makes them, with
// three-digit exponents ("0.1", "1e+006", "2.5e-005").
#pragma once

#include <cstdint>
#include <string>

namespace VYR::IO::XML {

class xmlAttribute {
public:
    xmlAttribute() = default;
    xmlAttribute(std::string name, std::string value) : name(std::move(name)), value(std::move(value)) { }
    xmlAttribute(std::string name, const char* value) : name(std::move(name)), value(value) { }
    xmlAttribute(std::string name, int v);
    xmlAttribute(std::string name, unsigned int v);
    xmlAttribute(std::string name, float v);
    xmlAttribute(std::string name, double v);
    virtual ~xmlAttribute() = default;

    // Copies name and value into target.
    virtual void cloneTo(xmlAttribute* target) const;

    void setName(const std::string& n) { name = n; }
    const std::string& getName() const { return name; }
    void setValue(const std::string& v) { value = v; }
    void setValue(const char* v) { value = v; }
    void setValue(int v);
    void setValue(unsigned int v);
    // A float is written as the double it widens to: six significant digits.
    void setValue(float v);
    void setValue(double v);
    const std::string& getValue() const { return value; }

    // Reads the value as a number the way stream extraction does (blanks
    // around it allowed; an unsigned read accepts a minus and wraps). An
    // empty or blank value reads as 0. Leftover text ("12px", "1,5",
    // "0x10") or a number out of the type's range fails with out untouched.
    bool queryIntValue(int& out) const;
    bool queryLongValue(std::int32_t& out) const;
    bool queryUnsignedIntValue(unsigned int& out) const;
    bool queryFloatValue(float& out) const;
    bool queryDoubleValue(double& out) const;

private:
    std::string name;
    std::string value;
};

} // namespace VYR::IO::XML
