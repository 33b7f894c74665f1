// Statement ends found as SQLite's parser finds them. The tokens are cut as
// SQLite's tokenizer cuts them (its classes of bytes, its literals,
// parameters and comments), and the end of a trigger, whose body holds
// semicolons of its own, follows SQLite's grammar: CREATE [TEMP] TRIGGER,
// after EXPLAIN [QUERY PLAN] too, runs to a semicolon, END and a semicolon.
// sqlite3_complete cuts tokens differently (a vertical tab after a space is
// a token to it, a blank to the parser), so it is not used.
#include "platform/db/StatementEnds.h"

#include <sqlite3.h>

#include <cstring>

namespace kmdb {

namespace {

enum class Cut { Blank, Semicolon, Word, Other };

// The bytes SQLite takes for blanks within a run of them: those of
// isspace() in the C locale.
bool blankByte(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// A run of blanks starts with one of these only: a vertical tab where a
// token would start is a token SQLite does not know.
bool opensBlanks(unsigned char c) { return blankByte(c) && c != '\v'; }
bool digitByte(unsigned char c) { return c >= '0' && c <= '9'; }
bool letterByte(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool hexByte(unsigned char c) { return digitByte(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
// What an unquoted name is made of; bytes of multi-byte UTF-8 too.
bool nameByte(unsigned char c) { return c >= 0x80 || c == '_' || c == '$' || digitByte(c) || letterByte(c); }

size_t nameRun(const unsigned char* z, size_t i)
{
    while (nameByte(z[i]))
        ++i;
    return i;
}

// A number, or a name that starts with digits (which SQLite refuses).
size_t numberLength(const unsigned char* z)
{
    if (z[0] == '0' && (z[1] | 0x20) == 'x' && hexByte(z[2])) {
        size_t i = 3;
        while (hexByte(z[i]))
            ++i;
        return i;
    }
    size_t i = 0;
    while (digitByte(z[i]))
        ++i;
    if (z[i] == '.') {
        ++i;
        while (digitByte(z[i]))
            ++i;
    }
    if ((z[i] | 0x20) == 'e') {
        const unsigned char next = z[i + 1];
        if (digitByte(next) || ((next == '+' || next == '-') && digitByte(z[i + 2]))) {
            i += 2;
            while (digitByte(z[i]))
                ++i;
        }
    }
    return nameRun(z, i);
}

// A string, or a name in double quotes or backquotes: a doubled quote is
// one of its bytes. Unclosed, it runs to the end of the text.
size_t quotedLength(const unsigned char* z)
{
    size_t i = 1;
    for (; z[i]; ++i) {
        if (z[i] == z[0]) {
            if (z[i + 1] != z[0])
                return i + 1;
            ++i;
        }
    }
    return i;
}

// A parameter named after $, @, # or :, which may go on with "::" and end
// with a part in parentheses that holds anything but blanks and ")".
size_t parameterLength(const unsigned char* z)
{
    size_t i = 1;
    size_t named = 0;
    for (; z[i]; ++i) {
        if (nameByte(z[i])) {
            ++named;
        } else if (z[i] == '(' && named > 0) {
            do
                ++i;
            while (z[i] && !blankByte(z[i]) && z[i] != ')');
            if (z[i] == ')')
                ++i;
            break;
        } else if (z[i] == ':' && z[i + 1] == ':') {
            ++i;
        } else {
            break;
        }
    }
    return i;
}

// x'...': its hex digits, or up to the next quote when it is no blob.
size_t blobLength(const unsigned char* z)
{
    size_t i = 2;
    while (hexByte(z[i]))
        ++i;
    if (z[i] != '\'' || i % 2) {
        while (z[i] && z[i] != '\'')
            ++i;
    }
    return z[i] ? i + 1 : i;
}

// The token at z (not the text's end): its length and what it is to a
// statement's end.
size_t cutToken(const unsigned char* z, Cut* cut)
{
    const unsigned char c = z[0];
    *cut = Cut::Other;
    if (opensBlanks(c)) {
        size_t i = 1;
        while (blankByte(z[i]))
            ++i;
        *cut = Cut::Blank;
        return i;
    }
    switch (c) {
    case ';':
        *cut = Cut::Semicolon;
        return 1;
    case '-':
        if (z[1] != '-')
            return 1;
        *cut = Cut::Blank; // to the line's end
        return strcspn(reinterpret_cast<const char*>(z), "\n");
    case '/': {
        if (z[1] != '*' || z[2] == 0)
            return 1;
        *cut = Cut::Blank; // to its "*/" or the end of the text
        const char* close = strstr(reinterpret_cast<const char*>(z) + 2, "*/");
        return close ? static_cast<size_t>(close - reinterpret_cast<const char*>(z)) + 2
                     : strlen(reinterpret_cast<const char*>(z));
    }
    case '\'':
    case '"':
    case '`':
        return quotedLength(z);
    case '[': {
        const char* close = strchr(reinterpret_cast<const char*>(z), ']');
        return close ? static_cast<size_t>(close - reinterpret_cast<const char*>(z)) + 1
                     : strlen(reinterpret_cast<const char*>(z));
    }
    case '.':
        return digitByte(z[1]) ? numberLength(z) : 1;
    case '?': {
        size_t i = 1;
        while (digitByte(z[i]))
            ++i;
        return i;
    }
    case '$':
    case '@':
    case '#':
    case ':':
        return parameterLength(z);
    case 0xEF: // a byte order mark is a blank where a token would start
        if (z[1] == 0xBB && z[2] == 0xBF) {
            *cut = Cut::Blank;
            return 3;
        }
        break;
    default:
        break;
    }
    if (digitByte(c))
        return numberLength(z);
    if ((c | 0x20) == 'x' && z[1] == '\'')
        return blobLength(z);
    if (c == '_' || c >= 0x80 || letterByte(c)) {
        *cut = Cut::Word;
        return nameRun(z, 1);
    }
    return 1; // an operator, or a byte SQLite does not know
}

// Where the reading of a statement stands, and the words that move it.
enum class Stage { Start, Normal, Explain, Create, Trigger, BodySemicolon, BodyEnd };
enum class Keyword { None, Explain, Create, Temp, Trigger, End };

Keyword keywordOf(const unsigned char* z, size_t n)
{
    const char* s = reinterpret_cast<const char*>(z);
    const auto is = [s, n](const char* word) { return n == strlen(word) && sqlite3_strnicmp(s, word, n) == 0; };
    if (is("explain"))
        return Keyword::Explain;
    if (is("create"))
        return Keyword::Create;
    if (is("temp") || is("temporary"))
        return Keyword::Temp;
    if (is("trigger"))
        return Keyword::Trigger;
    if (is("end"))
        return Keyword::End;
    return Keyword::None;
}

// The stage after a token other than a blank or a semicolon.
Stage afterToken(Stage stage, Keyword word)
{
    switch (stage) {
    case Stage::Start:
        return word == Keyword::Explain  ? Stage::Explain
               : word == Keyword::Create ? Stage::Create
                                         : Stage::Normal;
    case Stage::Explain: // EXPLAIN QUERY PLAN, then maybe CREATE
        return word == Keyword::None     ? Stage::Explain
               : word == Keyword::Create ? Stage::Create
                                         : Stage::Normal;
    case Stage::Create:
        return word == Keyword::Temp      ? Stage::Create
               : word == Keyword::Trigger ? Stage::Trigger
                                          : Stage::Normal;
    case Stage::BodySemicolon:
        return word == Keyword::End ? Stage::BodyEnd : Stage::Trigger;
    case Stage::Trigger:
    case Stage::BodyEnd:
        return Stage::Trigger;
    case Stage::Normal:
        break;
    }
    return Stage::Normal;
}

} // namespace

const char* statementEnd(const char* from)
{
    const unsigned char* z = reinterpret_cast<const unsigned char*>(from);
    Stage stage = Stage::Start;
    while (*z) {
        Cut cut;
        const size_t n = cutToken(z, &cut);
        if (cut == Cut::Semicolon) {
            if (stage == Stage::Trigger || stage == Stage::BodySemicolon)
                stage = Stage::BodySemicolon; // within the trigger's body
            else if (stage != Stage::Start) // else an empty statement
                return reinterpret_cast<const char*>(z + 1);
        } else if (cut != Cut::Blank) {
            stage = afterToken(stage, cut == Cut::Word ? keywordOf(z, n) : Keyword::None);
        }
        z += n;
    }
    return reinterpret_cast<const char*>(z);
}

const char* statementStart(const char* from)
{
    const unsigned char* z = reinterpret_cast<const unsigned char*>(from);
    while (*z) {
        Cut cut;
        const size_t n = cutToken(z, &cut);
        if (cut != Cut::Blank && cut != Cut::Semicolon)
            break;
        z += n;
    }
    return reinterpret_cast<const char*>(z);
}

} // namespace kmdb
