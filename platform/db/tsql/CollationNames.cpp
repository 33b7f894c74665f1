// A T-SQL COLLATE names the collation a text compares by. The layer has one
// text collation, so SQL Server's names for it stand for it and any other
// name is refused: comparing in the layer's collation instead would answer
// with another collation's result, without a word.
#include "platform/db/tsql/Rewrite.h"

#include "platform/db/TextCollation.h"

#include <strings.h>

namespace kmdb::tsql {

namespace {

// SQL Server's default collation, the Windows collation that compares its
// texts alike, the database's default, and the name SQLite knows it by.
const char* const kLayerCollationNames[] = {"SQL_Latin1_General_CP1_CI_AS", "Latin1_General_CI_AS", "DATABASE_DEFAULT",
                                            kTextCollation};

bool namesLayerCollation(const Token& x)
{
    if (x.type != Tok::Word && x.type != Tok::QuotedIdent)
        return false;
    for (const char* name : kLayerCollationNames)
        if (strcasecmp(x.text.c_str(), name) == 0)
            return true;
    return false;
}

} // namespace

std::string collationRefusal(const std::vector<Token>& t)
{
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kw != KW_COLLATE)
            continue;
        if (i + 1 == t.size())
            return "Incorrect syntax near 'COLLATE'.";
        const Token& name = t[i + 1];
        if (name.type != Tok::Word && name.type != Tok::QuotedIdent)
            return "Incorrect syntax near '" + name.text + "': COLLATE takes a collation's name.";
        if (!namesLayerCollation(name))
            return "Invalid collation '" + name.text +
                   "': texts compare only in the database's collation, SQL_Latin1_General_CP1_CI_AS (also named "
                   "Latin1_General_CI_AS or DATABASE_DEFAULT).";
    }
    return std::string();
}

bool layerCollations(std::vector<Token>& t, std::string& error)
{
    error = collationRefusal(t);
    if (!error.empty())
        return false;
    for (size_t i = 0; i + 1 < t.size(); ++i)
        if (t[i].kw == KW_COLLATE) {
            Token& name = t[i + 1];
            name.type = Tok::Word;
            name.text = kTextCollation;
            name.kw = KW_NONE;
        }
    return true;
}

} // namespace kmdb::tsql
