#pragma once
// Identifiers that let a reader act as someone (GUIDs, session ids, tokens)
// go into log lines masked: enough of the tail to tell two apart, never
// enough to reuse.
#include <string>

inline std::string jmMaskSecret(const std::string& text)
{
    const size_t shown = text.size() > 12 ? 4 : 0;
    return std::string(text.size() - shown, '*') + text.substr(text.size() - shown);
}
