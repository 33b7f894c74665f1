#pragma once
// The values native procedure bodies hand back as their rows.
#include "platform/db/TSqlAdapter.h"

#include <string>

namespace kmnative {

inline kmdb::SqlLiteral integer(long long v)
{
    kmdb::SqlLiteral l;
    l.i = v;
    return l;
}

inline kmdb::SqlLiteral text(const std::string& v)
{
    kmdb::SqlLiteral l;
    l.kind = kmdb::SqlLiteral::Text;
    l.text = v;
    return l;
}

}  // namespace kmnative
