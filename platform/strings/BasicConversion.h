#pragma once
// Text forms of plain values, as properties store them: toString replaces the
// text, fromString reads back what toString wrote. fromString returns false,
// value unchanged, for a text that is not of the value's kind.
#include <string>

class BasicConversion {
public:
    // Signed decimal ("%d").
    static void toString(int value, std::string& text);
    static bool fromString(int& value, const std::string& text);
    // Unsigned decimal; a leading minus wraps as strtoul does.
    static void toString(unsigned long value, std::string& text);
    static bool fromString(unsigned long& value, const std::string& text);
    static void toString(unsigned long long value, std::string& text);
    static bool fromString(unsigned long long& value, const std::string& text);
    // Signed 64-bit decimal.
    static void toString(long long value, std::string& text);
    static bool fromString(long long& value, const std::string& text);
    // "1" or "0"; read back also from "true"/"false" (any case) and from any
    // other whole number (non-zero: true).
    static void toString(bool value, std::string& text);
    static bool fromString(bool& value, const std::string& text);
    // Enough digits to read back the same float.
    static void toString(float value, std::string& text);
    static bool fromString(float& value, const std::string& text);
};
