#pragma once

#include <map>
#include <string>

using Fields = std::map<std::string, std::string>;

// Decodes %XX escapes and turns "+" into a blank, as form encoding writes a blank.
// A "%" not followed by two hex digits stays as it is.
std::string formDecode(const std::string &text);

// Splits "a=1&b=2" into decoded keys and values; the first of repeated keys counts.
Fields parseFormFields(const std::string &text);
