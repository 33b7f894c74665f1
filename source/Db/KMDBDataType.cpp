// Typed column values: out-of-line members.
