#pragma once
// Internal: the temporary table a large read-ahead result goes on into.
#include "platform/db/CursorState.h"

namespace kmdb {

int startSpill(CursorState& c, const RowLayout& layout);
int spillRow(CursorState& c);
void releaseSpill(CursorState& c);

} // namespace kmdb
