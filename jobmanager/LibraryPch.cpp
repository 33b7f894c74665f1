// The unit that owns the library's precompiled header; it has no code.
