#pragma once
// Kind labels of the cursor and procedure wrappers; one copy per including file.

static const char* const CURSOR = "Cursor";
static const char* const TABLE = "Table";
static const char* const SPROC = "SProcedure";
