#pragma once
// Where a statement of an SQL text ends, as SQLite's own parser reads the
// text, without preparing it: for a statement that cannot be prepared before
// those ahead of it have run (an INSERT into a table the text creates).

namespace kmdb {

// The end of the statement that begins at `from` (after blanks, comments
// and empty statements): just past its closing semicolon (for a trigger,
// the one after its body's END), or the end of the text. Bytes are read as
// SQLite's tokenizer reads them: a run of blanks starts with a space, tab,
// newline, form feed or carriage return and goes on over every byte SQLite
// takes for a blank (a vertical tab too); a UTF-8 byte order mark where a
// token would start is a blank; a $name(...) parameter may hold a
// semicolon.
const char* statementEnd(const char* from);

// The first token at or after `from` that is no blank, comment or empty
// statement's semicolon: the start of the next statement, or the end of the
// text when none follows.
const char* statementStart(const char* from);

} // namespace kmdb
