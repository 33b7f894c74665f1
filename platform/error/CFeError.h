#pragma once
// Error value of the platform's base library: a code, negative for an error,
// and a detail object shared between copies.
#include <string>

#include <boost/shared_ptr.hpp>

struct FXErrorPrivate {
    std::string text;
};

class CFeError {
public:
    CFeError() : m_code(0) {}
    explicit CFeError(int code) : m_code(code) {}
    CFeError(int code, const std::string& text) : m_code(code), m_detail(new FXErrorPrivate{text}) {}
    CFeError(const CFeError&) = default;

    CFeError& operator=(const CFeError& other)
    {
        m_code = other.m_code;
        m_detail = other.m_detail;
        return *this;
    }

    // Only negative codes are errors; positive codes are informational.
    bool IsError() const { return m_code < 0; }
    int GetCode() const { return m_code; }
    const FXErrorPrivate* GetDetail() const { return m_detail.get(); }

    std::string AsString() const
    {
        std::string s = "Error code [" + std::to_string(m_code) + "]";
        if (m_detail && !m_detail->text.empty())
            s += " " + m_detail->text;
        return s;
    }

private:
    int m_code;
    boost::shared_ptr<FXErrorPrivate> m_detail;
};
