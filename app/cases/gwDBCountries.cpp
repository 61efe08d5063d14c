// The countries of the database window's country lists, in list order.
#include "app/cases/gwDB.h"

namespace {

// Fixed table of country names plus a lookup from a position in that table to a flag resource
// name. The position is the only link between the two: countryFlag has the positions written out
// as numbers, so inserting, removing or moving a name shifts all later flags unless the case
// labels move with it. Entry 0 is the "-" placeholder and the last entry, Zimbabwe, is 204 or less
// by COUNTRY_COUNT. Too many names fail to compile, while too few leave null pointers at the end.
// A record stores its country as text, so changing a name, even its trailing space, can leave
// stored records without a matching entry.
const std::array<const char*, gwDB::COUNTRY_COUNT> countries = {"-", "Afghanistan", "Albania", "Algeria", "Andorra",
    "Angola", "Antigua and Barbuda", "Argentina", "Armenia", "Australia", "Austria", "Azerbaijan", "Bahamas", "Bahrain",
    "Bangladesh", "Barbados", "Belarus", "Belgium", "Belize ", "Benin ", "Bhutan ", "Bolivia ",
    "Bosnia and Herzegovina", "Botswana", "Brazil", "Brunei Darussalam", "Bulgaria", "Burkina Faso", "Burma", "Burundi",
    "Cambodia", "Cameroon", "Canada", "Cape Verde", "Central African Republic", "Chad", "Chile", "China", "Colombia",
    "Comoros", "Congo (Brazzaville)", "Congo (Kinshasa)", "Costa Rica", "Cote d'Ivoire", "Croatia", "Cuba", "Cyprus",
    "Czech Republic", "Denmark ", "Djibouti ", "Dominica ", "Dominican Republic", "East Timor (see Timor-Leste)",
    "Ecuador", "Egypt", "El Salvador", "Equatorial Guinea", "Eritrea", "Estonia", "Ethiopia", "Fiji", "Finland",
    "France", "Gabon", "Gambia", "Georgia", "Germany", "Ghana", "Greece", "Grenada", "Guatemala", "Guinea",
    "Guinea-Bissau", "Guyana", "Haiti", "Holy See", "Honduras", "Hong Kong", "Hungary", "Iceland", "India", "Indonesia",
    "Iran", "Iraq", "Ireland", "Israel", "Italy", "Jamaica", "Japan", "Jordan", "Kazakhstan", "Kenya", "Kiribati",
    "Korea, North", "Korea, South", "Kosovo", "Kuwait", "Kyrgyzstan", "Laos", "Latvia", "Lebanon", "Lesotho", "Liberia",
    "Libya", "Liechtenstein", "Lithuania", "Luxembourg", "Macau", "Macedonia", "Madagascar", "Malawi", "Malaysia",
    "Maldives", "Mali", "Malta", "Marshall Islands", "Mauritania", "Mauritius", "Mexico", "Micronesia", "Moldova",
    "Monaco", "Mongolia", "Montenegro", "Morocco", "Mozambique", "Namibia", "Nauru", "Nepal", "Netherlands",
    "Netherlands Antilles", "New Zealand", "Nicaragua", "Niger", "Nigeria", "North Korea", "Norway", "Oman", "Pakistan",
    "Palau", "Palestinian Territories", "Panama", "Papua New Guinea", "Paraguay", "Peru", "Philippines", "Poland",
    "Portugal", "Qatar", "Romania", "Russia", "Rwanda", "Saint Kitts and Nevis", "Saint Lucia",
    "Saint Vincent and the Grenadines", "Samoa", "San Marino", "Sao Tome and Principe", "Saudi Arabia", "Senegal",
    "Serbia", "Seychelles", "Sierra Leone", "Singapore", "Slovakia", "Slovenia", "Solomon Islands", "Somalia",
    "South Africa", "South Korea", "Spain", "Sri Lanka", "Sudan", "Suriname", "Swaziland", "Sweden", "Switzerland",
    "Syria", "Taiwan", "Tajikistan", "Tanzania", "Thailand", "Timor-Leste", "Togo", "Tonga", "Trinidad and Tobago",
    "Tunisia", "Turkey", "Turkmenistan", "Tuvalu", "Uganda", "Ukraine", "United Arab Emirates", "United Kingdom",
    "Uruguay", "USA", "Uzbekistan", "Vanuatu", "Venezuela", "Vietnam", "Yemen", "Zambia", "Zimbabwe"};

} // namespace

// Hands out a reference to the one static array, so nothing is copied and the result stays valid
// while the program runs.
const std::array<const char*, gwDB::COUNTRY_COUNT>& gwDB::countryNames() { return countries; }

// Expects a zero-based position in countries, with "-" counted as 0. For example 9 is Australia,
// because "-" takes 0 and Afghanistan starts at 1.
const char* gwDB::countryFlag(int index)
{
    switch (index) {
    case 9:
        return "RES_LANG_AUSTRALIA";
    case 17:
        return "RES_LANG_BELGIUM";
    case 32:
        return "RES_LANG_CANADA";
    case 37:
        return "RES_LANG_CHINA";
    case 48:
        return "RES_LANG_DENMARK";
    case 62:
        return "RES_LANG_FR";
    case 66:
        return "RES_LANG_DE";
    case 77:
        return "RES_LANG_HONGKONG";
    case 86:
        return "RES_LANG_IT";
    case 88:
        return "RES_LANG_JAPAN";
    // Matches the entry spelled "North Korea"; "Korea, North" is a separate entry at 93 and takes
    // the default.
    case 135:
        return "RES_LANG_NORTHKOREA";
    case 163:
        return "RES_LANG_SINGAPORE";
    case 169:
        return "RES_LANG_SOUTHKOREA";
    case 170:
        return "RES_LANG_ES";
    case 181:
        return "RES_LANG_THAILAND";
    case 193:
        return "RES_LANG_EN";
    case 195:
        return "RES_LANG_USA";
    // Positions without a flag, and values outside the table such as -1 for no selection, give an
    // empty string and not null, so the result can be used as text directly.
    default:
        return "";
    }
}
