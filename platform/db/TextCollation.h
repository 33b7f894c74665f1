#pragma once
// Text compared as SQL Server's default collation (SQL_Latin1_General_CP1_CI_AS)
// compares it: case folded for every letter, accents kept, trailing blanks
// ignored; accented letters sort beside their base letter and punctuation
// before digits. ICU's root collator at secondary strength does the work, with
// a table of its own weights for plain ASCII. The same code is built into the
// loadable extension (kmdb_collation) that other programs use on the file.
#include <string>

struct sqlite3;

namespace kmdb {

// The collation's name in every text column, the adapter's output and the
// layer's own tables. A program without it cannot use or write an index of
// those columns ("no such collation sequence") rather than do so in another
// order.
constexpr const char* kTextCollation = "TSQL_CI_AS";

// Registers the collation, T-SQL's UPPER and LOWER as tsql_upper and
// tsql_lower (every letter, a character for a character: ICU's simple case
// mapping) and its LIKE as tsql_like (TextLike.h) on db, and turns off the
// Bloom filters of its joins (SQLite 3.40 matches texts of one length only
// there). An SQLite result code: SQLITE_ERROR when ICU cannot open its
// collator.
int registerTextCollation(sqlite3* db);

// The collation's order: <0, 0 or >0. Texts are UTF-8; texts that differ in
// their ill-formed bytes never compare equal (those bytes, in order, decide
// between texts that are otherwise equal).
int compareText(const char* a, int aBytes, const char* b, int bBytes);
// The same through ICU alone, without the ASCII table (for tests).
int compareTextWithIcu(const char* a, int aBytes, const char* b, int bBytes);

// The order's version: ICU's collator's and the revision of the layer's own
// rules around it, as one text. Indexes built under another version may be
// out of the order compareText gives now.
std::string textCollationVersion();

// UPPER and LOWER as SQL Server's: every letter, a character for a
// character (ICU's simple case mapping; 'ß' stays 'ß').
std::string upperText(const std::string& text);
std::string lowerText(const std::string& text);

} // namespace kmdb
