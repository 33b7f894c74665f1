#pragma once
// Typed column values: one value of one column (or one procedure input) with
// its null state, update status and cached text form. The database layer reads
// and writes them; the library only creates and destroys them.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <string>

enum UpdatedStatus : int32_t { KMDB_NOT_UPDATED = 0, KMDB_UPDATED = 1 };

// snprintf kept out of line: the cut at the buffer's size is intended.
int kmdbFormatValue(char* buffer, size_t size, const char* format, ...);

extern const char KMDB_int_format[];
extern const char KMDB_float_format[];
extern const char KMDB___int64_format[];

// Laid out as ODBC's TIMESTAMP_STRUCT.
struct KMTIMESTAMP_STRUCT {
    int16_t year;
    uint16_t month;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint32_t fraction;
    KMTIMESTAMP_STRUCT() { std::memset(this, 0, sizeof *this); }
};

class KMDBDataTypeBase {
public:
    KMDBDataTypeBase() = default;
    virtual int setData(const char* src, int offset, int length, bool) = 0;
    virtual void clearMemoryOnNULL() {}
    virtual void setString() const = 0;
    virtual const std::string& getStr() const { return m_text; }
    virtual ~KMDBDataTypeBase() = default;
    virtual int getDataType() const = 0;
    // The value as SQL literal text (quoted for texts, NULL when null).
    virtual std::string toString(int) const;

    void setInternalNull(bool n)
    {
        if (n == m_isNull)
            return;
        m_textValid = false;
        m_isNull = n;
        if (n)
            clearMemoryOnNULL();
    }
    void setUpdated(UpdatedStatus s) { m_updated = s; }

    bool m_isNull = true;
    UpdatedStatus m_updated = KMDB_NOT_UPDATED;
    bool m_auxFlag = false;
    mutable std::string m_text;
    std::string m_auxText;
    bool m_textValid = false;
    int64_t m_auxValue = 0;
};

template <class T, const char* Format, int Code>
class KMDBPrimitiveType : public KMDBDataTypeBase {
public:
    KMDBPrimitiveType() : m_value()
    {
        setInternalNull(true);
        setUpdated(KMDB_NOT_UPDATED);
    }
    explicit KMDBPrimitiveType(T v) : m_value(v)
    {
        setInternalNull(false);
        setUpdated(KMDB_UPDATED);
    }

    int setData(const char* src, int offset, int length, bool) override
    {
        std::memcpy(reinterpret_cast<char*>(&m_value) + offset, src, static_cast<size_t>(length));
        m_textValid = false;
        return 1;
    }
    void setString() const override
    {
        char buf[100];
        // Cut at 99 characters, as snprintf does.
        if constexpr (std::is_same_v<T, float>)
            kmdbFormatValue(buf, sizeof buf, Format, static_cast<double>(m_value));
        else
            kmdbFormatValue(buf, sizeof buf, Format, m_value);
        m_text = buf;
    }
    int getDataType() const override { return Code; }
    static const char* getFormatString() { return Format; }

    T m_value;
};

using KMDB_int = KMDBPrimitiveType<int, KMDB_int_format, 1>;
using KMDB_float = KMDBPrimitiveType<float, KMDB_float_format, 2>;
using KMDB_int64 = KMDBPrimitiveType<long long, KMDB___int64_format, 4>;

template <class T, int Code>
class KMDBCompositeType : public KMDBDataTypeBase {
public:
    KMDBCompositeType() : m_value()
    {
        setInternalNull(true);
        setUpdated(KMDB_NOT_UPDATED);
    }
    explicit KMDBCompositeType(const T& v) : m_value(v)
    {
        setInternalNull(false);
        setUpdated(KMDB_UPDATED);
    }
    const std::string& getStr() const override { return m_text; }
    int getDataType() const override { return Code; }

    T m_value;
};

class KMDB_string : public KMDBCompositeType<std::string, 6> {
public:
    KMDB_string() = default;
    explicit KMDB_string(const char* s) : KMDBCompositeType(std::string(s)) {}
    explicit KMDB_string(const std::string& s) : KMDBCompositeType(s) {}

    void clearMemoryOnNULL() override { m_value.clear(); }
    // Stores raw text bytes at offset; the text ends at offset + length.
    int setData(const char* src, int offset, int length, bool) override;
    void setString() const override;
    std::string toString(int) const override;
};

// "YYYY-MM-DD hh:mm:ss.fff": how the database stores a datetime.
std::string kmdbDatetimeText(const KMTIMESTAMP_STRUCT& t);

class KMDB_datetime : public KMDBCompositeType<KMTIMESTAMP_STRUCT, 5> {
public:
    KMDB_datetime() = default;
    int setData(const char* src, int offset, int length, bool) override;
    // "YYYY-MM-DD hh:mm:ss.fff", the form the database stores.
    void setString() const override;
};

// Datetime member of generated row structs.
struct DB_DATETIME {
    uint16_t year;
    uint16_t month;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint32_t fraction;
    char textForm[40];
    char shortText[4];

    DB_DATETIME() { clear(); }
    ~DB_DATETIME() {}
    void clear()
    {
        year = month = day = hour = minute = second = 0;
        fraction = 0;
        textForm[0] = '\0';
        shortText[0] = '\0';
    }
    bool operator==(const DB_DATETIME& o) const
    {
        return year == o.year && month == o.month && day == o.day && hour == o.hour &&
               minute == o.minute && second == o.second && fraction == o.fraction;
    }
};
