// How a family's values reach the database: the typed inputs of stored
// procedures and the arguments formatted into cursor batches (texts between
// quotes escaped, bare SQL fragments passed as they are).
#pragma once
#include "Db/KMDBDataType.h"
#include "Db/KMDBRowBase.h"
#include "platform/db/DBtable.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

namespace kmdb {

// ---- input binding of procedures ----
struct InInt {
    using type = int;
    static constexpr char code = 'i';
    static int sample() { return -7; }
    using value_type = KMDB_int;
    static size_t reserve(int) { return 14; }
    static int pass(int v) { return v; }
};
struct InInt64 {
    using type = long long;
    static constexpr char code = 'b';
    static long long sample() { return 1LL << 40; }
    using value_type = KMDB_int64;
    static size_t reserve(long long) { return 26; }
    static long long pass(long long v) { return v; }
};
// A text argument with all its bytes: a C string, or a std::string whose NUL
// inside is kept, so that the layer refuses the text rather than cut it there.
struct TextArg {
    TextArg(const char* s) : text(s ? s : ""), size(std::strlen(text)) {}
    TextArg(const std::string& s) : text(s.c_str()), size(s.size()) {}
    std::string str() const { return std::string(text, size); }
    const char* text;
    size_t size;
};

// Text formatted '%s'; quotes inside are doubled so the literal stays whole.
struct EscapedText {
    std::string text;
};
inline const char* unwrap(const EscapedText& t) { return t.text.c_str(); }
inline const char* unwrap(const char* t) { return t; }
inline int unwrap(int v) { return v; }
inline long long unwrap(long long v) { return v; }

struct InText {
    using type = TextArg;
    static constexpr char code = 't';
    static const char* sample() { return "it's"; }
    using value_type = KMDB_string;
    static size_t reserve(TextArg s) { return s.size + 4; }
    static EscapedText pass(TextArg s);
};
// Text formatted N'%s'.
struct InNText {
    using type = TextArg;
    static constexpr char code = 'n';
    static const char* sample() { return "na\xC3\xAFve 'x'"; }
    using value_type = KMDB_string;
    static size_t reserve(TextArg s) { return s.size + 5; }
    static EscapedText pass(TextArg s);
};

template <class In> typename In::value_type* makeInput(typename In::type v)
{
    if constexpr (std::is_same_v<typename In::value_type, KMDB_string>)
        return new KMDB_string(v.str());
    else
        return new typename In::value_type(v);
}

// ---- cursor batch arguments ----
struct CurInt {
    using type = int;
    static constexpr char code = 'i';
    static int sample() { return 3; }
    static size_t reserve(int) { return 12; }
    static int pass(int v) { return v; }
};
struct CurInt64 {
    using type = long long;
    static constexpr char code = 'b';
    static long long sample() { return 1LL << 40; }
    static size_t reserve(long long) { return 22; }
    static long long pass(long long v) { return v; }
};
// Text placed between quotes in the template: escaped.
struct CurText {
    using type = TextArg;
    static constexpr char code = 't';
    static const char* sample() { return "it's"; }
    static size_t reserve(TextArg s) { return s.size; }
    static EscapedText pass(TextArg s);
};
// Text placed bare (a table name, a condition): a statement fragment,
// unchanged, and a statement part of the batch, checked alone.
struct CurSql {
    using type = TextArg;
    static constexpr char code = 's';
    static const char* sample() { return "1 = 1"; }
    static size_t reserve(TextArg s) { return s.size; }
    static const char* pass(TextArg s) { return s.text; }
};
// A whole batch placed bare (a template of "%s" alone): statement text of
// its own, unchecked as a part.
struct CurBatch : CurSql {};

// The argument as a statement part of its cursor's batch, or {} when it is none.
template <class Arg> std::pair<const char*, size_t> pastedPart(typename Arg::type v)
{
    if constexpr (std::is_same_v<Arg, CurSql>)
        return {v.text, v.size};
    else
        return {nullptr, 0};
}

} // namespace kmdb
